{ A countdown with a REPEAT loop. }

program empty;

var
  seconds_left : integer;

begin
  seconds_left := 3;
  repeat
    writeln(seconds_left);
    seconds_left := seconds_left - 1;
  until seconds_left = 0;
  writeln('Go!');
end.
