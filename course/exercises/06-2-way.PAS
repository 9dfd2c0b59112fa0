{ EXAM06.PAS - COUNTING WITH A REPEAT LOOP                             }
{                                                                      }
{ Shows a REPEAT ... UNTIL loop ended by a boolean flag.  The flag is  }
{ tested after each pass, so the loop body always runs at least once.  }
{ Compare it with EXAM05.PAS, which counts the same way with WHILE.    }

program countrepeat;

var
  count : integer;
  done  : boolean;
  limit : integer;

begin
  clear_screen;
  write('How far shall I count ? ');
  readln(limit);
  if limit < 1 then
    writeln('Nothing to count.');
  count := 0;
  while count < limit do
  begin
    count := count + 1;
    writeln('   The count is ', count);
  end;
end.
