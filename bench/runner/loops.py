# loops.py - the work of LOOPS.PAS: nested loops over integers kept in 16-bit range.
hits = 0
check = 0
for i in range(1, 2001):
    for j in range(1, 2001):
        k = (i * 3 + j * 5) % 17
        if k == 0:
            hits = (hits + 1) % 30000
        check = (check + k) % 10007
print(hits, check)
