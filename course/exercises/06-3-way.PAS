{ EXAM06.PAS - COUNTING WITH A REPEAT LOOP                             }
{                                                                      }
{ Shows a REPEAT ... UNTIL loop ended by a boolean flag.  The flag is  }
{ tested after each pass, so the loop body always runs at least once.  }
{ Compare it with EXAM05.PAS, which counts the same way with WHILE.    }

program countrepeat;

var
  count : integer;
  done  : boolean;
  total : integer;

begin
  clear_screen;
  count := 0;
  total := 0;
  while total <= 100 do
  begin
    count := count + 1;
    writeln('   The count is ', count);
    total := total + count;
  end;
  writeln('The total is ', total);
end.
