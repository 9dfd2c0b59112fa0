-- loops.lua - the work of LOOPS.PAS: nested loops over integers kept in 16-bit range.
local hits, check = 0, 0
for i = 1, 2000 do
  for j = 1, 2000 do
    local k = (i * 3 + j * 5) % 17
    if k == 0 then
      hits = (hits + 1) % 30000
    end
    check = (check + k) % 10007
  end
end
print(hits .. " " .. check)
