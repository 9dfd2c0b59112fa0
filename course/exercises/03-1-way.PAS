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
  product       : integer;

begin
  writeln('This program will add two numbers that you enter.');
  writeln;
  write('What is your first number ? ');
  readln(first_number);
  writeln;
  write('What is your second number ? ');
  readln(second_number);
  writeln;
  writeln('The Answer is : ', second_number + first_number);
end.
