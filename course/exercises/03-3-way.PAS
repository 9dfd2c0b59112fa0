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

{ Reads a whole number into n; false when what was typed is not one. }
function read_number(var n : integer) : boolean;
begin
  readln(n);
  read_number := last_io_result = 0;
end;

begin
  set_io_checking(false);
  writeln('This program will multiply two numbers that you enter.');
  writeln;
  write('What is your first number ? ');
  if not read_number(first_number) then
  begin
    writeln;
    writeln('That is not a number.');
    halt;
  end;
  writeln;
  write('What is your second number ? ');
  if not read_number(second_number) then
  begin
    writeln;
    writeln('That is not a number.');
    exit;
  end;
  product := first_number * second_number;
  writeln;
  writeln('The Answer is : ', product);
end.
