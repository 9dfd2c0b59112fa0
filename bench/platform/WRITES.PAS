{ WRITES.PAS - 50000 lines written to the text file named on standard input, or to standard
  output when the name is empty: text, a number and a line end each. }

program writes;

var
  f    : text;
  name : string;
  i, j : integer;

begin
  readln(name);
  open_for_writing(f, name);
  for j := 1 to 5 do
    for i := 1 to 10000 do
      writeln(f, 'Line ', i, ' of part ', j, ' of the file.');
  close_file(f);
end.
