{ EXAM08.PAS - YOUR NAME IN PATTERNS, WITH PROCEDURES                  }
{                                                                      }
{ Asks for your name, then writes it over the screen in three coloured }
{ patterns, with a pause between them.  Each pattern is a procedure of }
{ its own, with its pause or closing words, and the main program only  }
{ calls them in turn.  EXAM07.PAS does the same without procedures.    }
{                                                                      }
{ It shows procedures without parameters working on global variables,  }
{ and the three loops: FOR, REPEAT ... UNTIL and WHILE.  Colour        }
{ numbers of 16 and more give the colour of their low four bits,       }
{ blinking; colour 16 is black, so the name cannot be seen there.      }

program namesproc;

var
  user_name    : string[10];
  row_number   : integer;
  copy_number  : integer;
  pause_answer : char;

procedure diagonal_right_pattern;
begin
  clear_screen;
  for row_number := 1 to 23 do
  begin
    set_text_colour(row_number);
    move_cursor(row_number, row_number);
    write(user_name);
  end;
  set_text_colour(10);
  move_cursor(2, 25);
  write('Hit ENTER for next... ');
  read(pause_answer);
  readln;
end;

procedure diagonal_left_pattern;
begin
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
end;

procedure straight_down_pattern;
var
  line_row : integer;
begin
  clear_screen;
  line_row := 0;
  repeat
    line_row := line_row + 1;
    set_text_colour(line_row);
    move_cursor(35, line_row);
    write(user_name);
  until line_row = 23;
  set_text_colour(10);
  move_cursor(2, 25);
  write('Hit ENTER for next... ');
  read(pause_answer);
  readln;
end;

procedure grid_pattern;
begin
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
end;

begin
  clear_screen;
  move_cursor(10, 10);
  write('What is your name ? ');
  readln(user_name);
  diagonal_right_pattern;
  diagonal_left_pattern;
  straight_down_pattern;
  grid_pattern;
end.
