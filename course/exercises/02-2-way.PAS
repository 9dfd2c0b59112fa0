{ EXAM02.PAS - THE SUM OF 1 TO 100                                     }
{                                                                      }
{ Shows a FOR loop that adds up the numbers from 1 to 100, and how     }
{ the answer is written.                                               }

program sumto100;

var
  counter    : integer;
  sum_so_far : integer;

begin
  sum_so_far := 0;
  writeln('This program adds all the numbers from 1 to 100.');
  for counter := 1 to 50 do
    sum_so_far := sum_so_far + 2 * counter;
  writeln;
  writeln('The Answer is : ', sum_so_far);
end.
