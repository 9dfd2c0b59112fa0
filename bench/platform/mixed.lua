-- The same loop as MIXED.PAS: a harmonic sum and a sum of square roots and sines over integers.
local s, t = 0.0, 0.0
for j = 1, 10 do
  for i = 1, 30000 do
    s = s + 1 / i
    t = t + math.sqrt(i) * math.sin(i) / (1 + i)
  end
end
io.write(string.format("%14.6f%14.6f\r\n", s, t))
