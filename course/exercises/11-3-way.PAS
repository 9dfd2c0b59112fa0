{ EXAM11.PAS - A GRID OF YOUR NAME                                     }
{                                                                      }
{ Asks for your name, then writes 23 rows of eight copies of it, each  }
{ copy in a colour of its own.                                         }
{                                                                      }
{ It shows a FOR loop inside a WHILE loop, and WRITELN ending each     }
{ row.  The copies follow each other with no gap: a name of ten        }
{ letters fills the whole row, so the cursor goes on to the next row   }
{ by itself and WRITELN then leaves an empty row below.                }

program namegrid;

var
  user_name   : string[10];
  second_name : string[10];
  row_name    : string[10];
  row_number  : integer;
  copy_number : integer;

begin
  clear_screen;
  move_cursor(10, 10);
  write('What is your name ? ');
  readln(user_name);
  move_cursor(10, 12);
  write('What is the second name ? ');
  readln(second_name);

  clear_screen;
  row_number := 0;
  while row_number < 23 do
  begin
    row_number := row_number + 1;
    if row_number mod 2 = 0 then
      row_name := second_name
    else
      row_name := user_name;
    for copy_number := 1 to 8 do
    begin
      set_text_colour(row_number + copy_number);
      write(row_name);
    end;
    writeln;
  end;
end.
