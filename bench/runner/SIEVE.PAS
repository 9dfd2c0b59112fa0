{ SIEVE.PAS - a sieve over an array: the primes below 16000 found forty times over, by
  crossing out the multiples of each prime in an array of booleans. The limit keeps
  every multiple within 16-bit integers. }

program sieve;

const
  limit = 16000;

var
  is_prime : array[2..limit] of boolean;
  round, n, multiple, count : integer;

begin
  for round := 1 to 40 do
  begin
    for n := 2 to limit do
      is_prime[n] := true;
    count := 0;
    for n := 2 to limit do
      if is_prime[n] then
      begin
        count := count + 1;
        multiple := n + n;
        while multiple <= limit do
        begin
          is_prime[multiple] := false;
          multiple := multiple + n;
        end;
      end;
  end;
  writeln(count, ' primes below ', limit);
end.
