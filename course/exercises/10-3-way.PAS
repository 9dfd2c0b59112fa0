{ EXAM10.PAS - YOUR NAME ON A DIAGONAL TO THE LEFT                     }
{                                                                      }
{ Asks for your name, then writes it once on each of rows 1 to 23,     }
{ one column further left on each row, in the colour of the row.       }
{                                                                      }
{ It shows a REPEAT ... UNTIL loop, tested after each pass, counting   }
{ with a variable of its own.  Colour numbers of 16 and more give the  }
{ colour of their low four bits, blinking; colour 16 is black, so the  }
{ name cannot be seen on row 16.                                       }

program namediagleft;

var
  user_name  : string[10];
  row_number : integer;
  backwards  : string[10];
  letter     : integer;

begin
  clear_screen;
  move_cursor(10, 10);
  write('What is your name ? ');
  readln(user_name);

  backwards := '';
  for letter := 1 to length(user_name) do
    backwards := user_name[letter] + backwards;

  clear_screen;
  row_number := 0;
  repeat
    row_number := row_number + 1;
    set_text_colour(row_number);
    move_cursor(70 - row_number, row_number);
    write(backwards);
  until row_number = 23;
end.
