{ EXAM04.PAS - TIMES TABLES                                            }
{                                                                      }
{ Shows a FOR loop that counts from 1 to 12, and how numbers are       }
{ written one after another on a line.                                 }
{ An integer holds -32768 to 32767: a product beyond that wraps round, }
{ so the 3000 times table gives 3000 x 11 = -32536.                    }

program timestables;

var
  table_number : integer;
  multiplier   : integer;

begin
  clear_screen;
  move_cursor(30, 3);
  writeln('TIMES TABLES.');
  move_cursor(2, 5);
  write('Which times tables do you want ? ');
  readln(table_number);
  move_cursor(1, 8);
  multiplier := 1;
  while multiplier <= 10 do
  begin
    writeln(table_number, ' x ', multiplier, ' = ', table_number * multiplier);
    multiplier := multiplier + 1;
  end;
end.
