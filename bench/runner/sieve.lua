-- sieve.lua - the work of SIEVE.PAS: the primes below 16000 found forty times over.
local limit = 16000
local is_prime = {}
local count = 0
for round = 1, 40 do
  for n = 2, limit do
    is_prime[n] = true
  end
  count = 0
  for n = 2, limit do
    if is_prime[n] then
      count = count + 1
      local multiple = n + n
      while multiple <= limit do
        is_prime[multiple] = false
        multiple = multiple + n
      end
    end
  end
end
print(count .. " primes below " .. limit)
