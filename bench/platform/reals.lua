-- reals.lua: as REALS.PAS, in the host's doubles.
local s = 0.0
for j = 1, 20 do
  local x = 0.0
  for i = 1, 30000 do
    x = x + 0.001
    s = s + math.sqrt(x) + math.sin(x) * 0.5 - x / 3.0
  end
end
print(string.format("%12.4f", s))
