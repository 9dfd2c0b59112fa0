{ EXAM09.PAS - YOUR NAME ON A DIAGONAL TO THE RIGHT                    }
{                                                                      }
{ Asks for your name, then writes it once on each of rows 1 to 23,     }
{ one column further right on each row, in the colour of the row.      }
{                                                                      }
{ It shows a FOR loop whose counter serves as the colour, the column   }
{ and the row at once.  Colour numbers of 16 and more give the colour  }
{ of their low four bits, blinking; colour 16 is black, so the name    }
{ cannot be seen on row 16.                                            }

program namediagright;

var
  user_name  : string[10];
  row_number : integer;
  column     : integer;

begin
  clear_screen;
  move_cursor(10, 10);
  write('What is your name ? ');
  readln(user_name);

  clear_screen;
  column := 0;
  for row_number := 1 to 23 do
  begin
    column := column + 2;
    set_text_colour(row_number);
    move_cursor(column, row_number);
    write(user_name);
  end;
end.
