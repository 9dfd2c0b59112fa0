-- strings.lua - the work of STRINGS.PAS: building and searching strings, 20000 times over.
local found, es, total = 0, 0, 0
for round = 1, 20000 do
  local text = ""
  for i = 1, 60 do
    text = text .. string.char(string.byte("a") + (i * (round % 97)) % 26)
  end
  if (string.find(text, "abc", 1, true) or 0) > 0 then
    found = found + 1
  end
  local piece = string.sub(text, 30, 32)
  total = (total + (string.find(text, piece, 1, true) or 0) + #text) % 10007
  for i = 1, #text do
    if string.sub(text, i, i) == "e" then
      es = (es + 1) % 30000
    end
  end
end
print(found .. " " .. es .. " " .. total)
