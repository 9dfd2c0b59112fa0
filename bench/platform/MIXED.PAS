{ MIXED.PAS - reals and integers in one loop: a harmonic sum and a sum of square roots and
  sines over integers, 300000 terms of each. }

program mixed;

var
  i, j : integer;
  s, t : real;

begin
  s := 0;
  t := 0;
  for j := 1 to 10 do
    for i := 1 to 30000 do
    begin
      s := s + 1 / i;
      t := t + sqrt(i) * sin(i) / (1 + i);
    end;
  writeln(s:14:6, t:14:6);
end.
