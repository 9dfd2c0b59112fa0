program empty;

const
  stop_code = 3;

begin
  write('Stopping');
  writeln(' now.');
  halt(stop_code);
end.
