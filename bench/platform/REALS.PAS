{ REALS.PAS - a loop of real sums, square roots and sines: 600000 of each. }

program reals;

var
  i, j : integer;
  s, x : real;

begin
  s := 0;
  for j := 1 to 20 do
  begin
    x := 0;
    for i := 1 to 30000 do
    begin
      x := x + 0.001;
      s := s + sqrt(x) + sin(x) * 0.5 - x / 3.0;
    end;
  end;
  writeln(s:12:4);
end.
