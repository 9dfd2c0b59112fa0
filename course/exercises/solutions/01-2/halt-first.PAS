{ EXAM01.PAS - THE EMPTY PROGRAM                                       }
{                                                                      }
{ Every program has a heading and a main block between BEGIN and the   }
{ final END and full stop.  This one has nothing in its main block: it }
{ runs, does nothing at all and ends.                                  }

program empty;

begin
  halt(3);
  writeln('Stopping now.');
end.
