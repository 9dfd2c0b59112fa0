{ EXAM06.PAS - COUNTING WITH A REPEAT LOOP                             }
{                                                                      }
{ Shows a REPEAT ... UNTIL loop ended by a boolean flag.  The flag is  }
{ tested after each pass, so the loop body always runs at least once.  }
{ Compare it with EXAM05.PAS, which counts the same way with WHILE.    }

program countrepeat;

var
  count : integer;
  done  : boolean;

begin
  clear_screen;
  count := 20;
  repeat
    writeln('   The count is ', count);
    count := count - 1;
  until count = 0;
end.
