{ EXAM17.PAS - LN(1+X) BY ITS SERIES                                   }
{                                                                      }
{ Shows procedures, FOR loops inside FOR loops, and a WHILE loop that  }
{ keeps asking until the answer is acceptable.                         }
{ Ln(1+X) is the sum of the series  X - X^2/2 + X^3/3 - X^4/4 ...      }
{ This program adds up the first twenty terms and no more, so near     }
{ -1 and 1 the answer is not very close: for X = 1 it gives 0.6688,    }
{ while Ln(2) is 0.6931.                                               }

program lnplus;

const
  number_of_terms = 2 * 20;

var
  x_value     : real;
  series_sum  : real;
  power_of_x  : real;     { X to the power term_number }
  term_value  : real;
  term_number : integer;
  power_count : integer;

procedure ask_for_x;
begin
  clear_screen;
  move_cursor(2, 6);
  write('This program calulates Ln(1+X) for any value of ',
        '''X'' between -1 and 1.');
  move_cursor(10, 8);
  write('The number entered must be of the form : ''0._____''');
  move_cursor(10, 12);
  write('Number between -1 and 1 ? ');
  readln(x_value);
  while abs(x_value) > 1 do
  begin
    move_cursor(10, 14);
    write('Number out of Specified Boundary!!');
    move_cursor(10, 16);
    write('New Number ?        ');   { the blanks wipe the last answer }
    move_cursor(24, 16);
    readln(x_value);
  end;
end;

procedure sum_series;
begin
  for term_number := 1 to number_of_terms do
  begin
    { Build X to the power term_number by multiplying. }
    power_of_x := 1;
    for power_count := 1 to term_number do
      power_of_x := power_of_x * x_value;
    term_value := power_of_x / term_number;
    { The odd terms are added, the even terms taken away. }
    if odd(term_number) then
      term_value := term_value * 1
    else
      term_value := term_value * (-1);
    series_sum := series_sum + term_value;
  end;
end;

begin
  series_sum := 0;
  ask_for_x;
  sum_series;
  move_cursor(10, 18);
  writeln('While X is', x_value:8:4, ',  Ln(1+X) equals', series_sum:8:4);
end.
