{ EXAM18.PAS - ADDING THE NUMBERS OF A FILE                            }
{                                                                      }
{ Shows how to read numbers from a text file until its end, keep a     }
{ running total, and write numbers in columns, ten to a row.           }
{ The file Numbers.dat holds one whole number at the start of each     }
{ line.                                                                }

program addnumbers;

var
  numbers_file    : text;
  number_read     : integer;
  running_total   : integer;
  numbers_counted : integer;
  pause_counter   : integer;
  pause_remainder : integer;
  on_this_row     : integer;

begin
  open_for_reading(numbers_file, 'Numbers.dat');
  running_total := 0;
  numbers_counted := 0;
  on_this_row := 0;
  clear_screen;
  move_cursor(10, 2);
  write('I am adding the following numbers :');
  move_cursor(1, 5);
  while not eof(numbers_file) do
  begin
    numbers_counted := numbers_counted + 1;
    readln(numbers_file, number_read);
    write(number_read:3);            { three columns, more if needed }
    on_this_row := on_this_row + 1;
    if on_this_row = 5 then
    begin
      writeln;
      on_this_row := 0;
    end;
    { A short pause, so that the numbers appear one by one. }
    for pause_counter := 1 to 1000 do
      pause_remainder := pause_counter mod 5;
    running_total := running_total + number_read;
  end;
  writeln;
  writeln;
  write('    The Total is ', running_total);
  close_file(numbers_file);
end.
