{ STRINGS.PAS - building and searching strings: a string of 60 letters built a letter at a
  time, then searched with POS for a fixed word and for a piece of itself, and letter by
  letter for the letter e; 20000 times over, each time with other letters. }

program strings;

var
  text                        : string[255];
  piece                       : string[3];
  round, i, found, es, total  : integer;

begin
  found := 0;
  es := 0;
  total := 0;
  for round := 1 to 20000 do
  begin
    text := '';
    for i := 1 to 60 do
      text := concat(text, chr(ord('a') + (i * (round mod 97)) mod 26));
    if pos('abc', text) > 0 then
      found := found + 1;
    piece := copy(text, 30, 3);
    total := (total + pos(piece, text) + length(text)) mod 10007;
    for i := 1 to length(text) do
      if text[i] = 'e' then
        es := (es + 1) mod 30000;
  end;
  writeln(found, ' ', es, ' ', total);
end.
