# strings.py - the work of STRINGS.PAS: building and searching strings, 20000 times over.
found = 0
es = 0
total = 0
for round in range(1, 20001):
    text = ""
    for i in range(1, 61):
        text = text + chr(ord("a") + (i * (round % 97)) % 26)
    if text.find("abc") + 1 > 0:
        found = found + 1
    piece = text[29:32]
    total = (total + text.find(piece) + 1 + len(text)) % 10007
    for i in range(1, len(text) + 1):
        if text[i - 1] == "e":
            es = (es + 1) % 30000
print(found, es, total)
