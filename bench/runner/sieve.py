# sieve.py - the work of SIEVE.PAS: the primes below 16000 found forty times over.
limit = 16000
is_prime = [False] * (limit + 1)
for round in range(1, 41):
    for n in range(2, limit + 1):
        is_prime[n] = True
    count = 0
    for n in range(2, limit + 1):
        if is_prime[n]:
            count = count + 1
            multiple = n + n
            while multiple <= limit:
                is_prime[multiple] = False
                multiple = multiple + n
print(count, "primes below", limit)
