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
  done := false;
  repeat
    count := count + 1;
    writeln('   The count is ', count);
    if total > 100 then
      done := true;
    total := total + count;
  until done;
  writeln('The total is ', total);
end.
