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
  biggest         : integer;
  smallest        : integer;

begin
  open_for_reading(numbers_file, 'Numbers.dat');
  running_total := 0;
  numbers_counted := 0;
  clear_screen;
  move_cursor(10, 2);
  write('I am adding the following numbers :');
  move_cursor(1, 5);
  while not eof(numbers_file) do
  begin
    numbers_counted := numbers_counted + 1;
    readln(numbers_file, number_read);
    write(number_read:3);            { three columns, more if needed }
    if numbers_counted mod 10 = 0 then
      writeln;
    { A short pause, so that the numbers appear one by one. }
    for pause_counter := 1 to 1000 do
      pause_remainder := pause_counter mod 5;
    running_total := running_total + number_read;
    if numbers_counted = 1 then
    begin
      biggest := number_read;
      smallest := number_read;
    end
    else
    begin
      if number_read > biggest then biggest := number_read;
      if number_read < smallest then smallest := number_read;
    end;
  end;
  writeln;
  writeln;
  writeln('    The Total is ', running_total);
  writeln('    The Largest is ', biggest);
  write('    The Smallest is ', smallest);
  close_file(numbers_file);
end.
