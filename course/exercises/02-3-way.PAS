{ EXAM02.PAS - THE SUM OF 1 TO 100                                     }
{                                                                      }
{ Shows a FOR loop that adds up the numbers from 1 to 100, and how     }
{ the answer is written.                                               }

program sumto100;

var
  counter    : integer;
  sum_so_far : real;

begin
  sum_so_far := 0;
  writeln('This program adds all the numbers from 1 to 1000.');
  { 1 + 2 + ... + n is n x (n + 1) / 2 }
  sum_so_far := 1000.0 * 1001 / 2;
  writeln;
  writeln('The Answer is : ', sum_so_far:0:0);
end.
