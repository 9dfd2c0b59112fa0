{ EXAM12.PAS - A BORDER ROUND THE SCREEN                               }
{                                                                      }
{ Draws a double-line frame round the screen, one character at a time, }
{ by moving the cursor before each one.  The frame characters come     }
{ from the PC character set and are written with CHR and their codes:  }
{ 205 and 186 for the edges, 201, 187, 200 and 188 for the corners.    }
{                                                                      }
{ Nothing is written in column 80, so the cursor never runs off the    }
{ right-hand edge and the screen never scrolls.                        }

program border;

var
  step         : integer;
  typed_answer : char;
  words        : string[30];

procedure write_in_middle(row : integer);
begin
  move_cursor((83 - length(words)) div 2, row);
  write(words);
end;

begin
  clear_screen;
  write('What shall I write ? ');
  readln(words);
  clear_screen;
  set_text_colour(10);
  set_background_colour(8);

  { Top and bottom edges, column by column from the left }
  for step := 1 to 76 do
  begin
    move_cursor(step + 2, 1);
    write(chr(205));
    move_cursor(step + 2, 25);
    write(chr(205));
  end;

  { The two sides, row by row from the top }
  for step := 1 to 23 do
  begin
    move_cursor(2, step + 1);
    write(chr(186));
    move_cursor(79, step + 1);
    write(chr(186));
  end;

  { The four corners }
  move_cursor(2, 1);
  write(chr(201));
  move_cursor(2, 25);
  write(chr(200));
  move_cursor(79, 1);
  write(chr(187));
  move_cursor(79, 25);
  write(chr(188));

  write_in_middle(14);
  move_cursor(57, 14);
  read(typed_answer);
  readln;
end.
