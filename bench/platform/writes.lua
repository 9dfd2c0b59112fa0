-- writes.lua: as WRITES.PAS, 50000 lines to the file named on standard input, or to standard
-- output when the name is empty, with the same CR LF line ends.
local name = io.read("l") or ""
local f = name == "" and io.stdout or assert(io.open(name, "wb"))
for j = 1, 5 do
  for i = 1, 10000 do
    f:write("Line ", i, " of part ", j, " of the file.\r\n")
  end
end
if f ~= io.stdout then f:close() end
