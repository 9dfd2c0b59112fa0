{ EXAM07.PAS - YOUR NAME IN PATTERNS, ALL IN THE MAIN PROGRAM          }
{                                                                      }
{ Asks for your name, then writes it over the screen in three coloured }
{ patterns, with a pause between them.  Every step is written out one  }
{ after another in the main program; EXAM08.PAS does the same with     }
{ procedures.                                                          }
{                                                                      }
{ It shows the three loops: FOR counts a fixed number of passes,       }
{ REPEAT tests after each pass, WHILE tests before each pass.  Colour  }
{ numbers of 16 and more give the colour of their low four bits,       }
{ blinking; colour 16 is black, so the name cannot be seen there.      }

program namesinline;

var
  user_name    : string[10];
  row_number   : integer;
  copy_number  : integer;
  pause_answer : char;

begin
  clear_screen;
  move_cursor(10, 10);
  write('What is your name ? ');
  readln(user_name);

  { The name stepping right, one row at a time }
  clear_screen;
  row_number := 1;
  while row_number <= 12 do
  begin
    set_text_colour(row_number);
    move_cursor(row_number, row_number);
    write(user_name);
    row_number := row_number + 1;
  end;
  set_text_colour(10);
  move_cursor(2, 25);
  write('Hit ENTER for next... ');
  read(pause_answer);
  readln;

  { The name stepping left, the loop tested after each pass }
  clear_screen;
  row_number := 0;
  repeat
    row_number := row_number + 1;
    set_text_colour(row_number);
    move_cursor(70 - row_number, row_number);
    write(user_name);
  until row_number = 23;
  set_text_colour(10);
  move_cursor(2, 25);
  write('Hit ENTER for next... ');
  read(pause_answer);
  readln;

  { Eight copies of the name on each row, with no gap between them }
  clear_screen;
  row_number := 0;
  while row_number < 23 do
  begin
    row_number := row_number + 1;
    for copy_number := 1 to 8 do
    begin
      set_text_colour(row_number + copy_number);
      write(user_name);
    end;
    writeln;
  end;
  set_text_colour(10);
  move_cursor(2, 25);
  write('FINISHED...... ');
end.
