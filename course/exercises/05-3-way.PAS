{ EXAM05.PAS - COUNTING WITH A WHILE LOOP                              }
{                                                                      }
{ Shows a WHILE loop ended by a boolean flag.  The flag is tested      }
{ before each pass, so the loop body runs only while DONE is false.    }
{ Compare it with EXAM06.PAS, which counts the same way with REPEAT.   }

program countwhile;

var
  count : integer;
  done  : boolean;

begin
  clear_screen;
  count := 0;
  done := false;
  while not done do
  begin
    count := count + 1;
    if count = 13 then
      count := 14;
    writeln('   The count is ', count);
    if count = 20 then
      done := true;
  end;
end.
