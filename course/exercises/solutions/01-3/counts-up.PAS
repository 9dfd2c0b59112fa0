{ EXAM01.PAS - THE EMPTY PROGRAM                                       }
{                                                                      }
{ Every program has a heading and a main block between BEGIN and the   }
{ final END and full stop.  This one has nothing in its main block: it }
{ runs, does nothing at all and ends.                                  }

program empty;

var
  count : integer;

begin
  for count := 1 to 3 do
    writeln(count);
  writeln('Go!');
end.
