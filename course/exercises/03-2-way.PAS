{ EXAM03.PAS - MULTIPLYING TWO NUMBERS                                 }
{                                                                      }
{ Shows how to read numbers typed at the keyboard into variables,      }
{ calculate with them, and write the answer.                           }
{ An integer holds -32768 to 32767: a product beyond that wraps round, }
{ so 200 times 200 gives -25536.                                       }

program multiply;

var
  first_number  : integer;
  second_number : integer;
  answer        : integer;
  left_over     : integer;

begin
  writeln('This program will multiply two numbers that you enter.');
  writeln;
  write('What is your first number ? ');
  readln(first_number);
  writeln;
  write('What is your second number ? ');
  readln(second_number);
  writeln;
  if second_number = 0 then
    writeln('I cannot divide by nought.')
  else
  begin
    answer := first_number div second_number;
    left_over := first_number - answer * second_number;
    writeln('The Answer is : ', answer, ' remainder ', left_over);
  end;
end.
