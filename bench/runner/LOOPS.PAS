{ LOOPS.PAS - nested loops over 16-bit integers: for every pair i, j of 1 to 2000, a sum of
  multiples taken mod 17, counted (mod 30000) when it is 0, and a checksum kept below 10007. }

program loops;

var
  i, j, k      : integer;
  hits, check  : integer;

begin
  hits := 0;
  check := 0;
  for i := 1 to 2000 do
    for j := 1 to 2000 do
    begin
      k := (i * 3 + j * 5) mod 17;
      if k = 0 then
        hits := (hits + 1) mod 30000;
      check := (check + k) mod 10007;
    end;
  writeln(hits, ' ', check);
end.
