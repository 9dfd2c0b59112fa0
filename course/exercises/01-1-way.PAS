{ Hello! in two parts: WRITE leaves the line open, WRITELN ends it. }

program empty;

begin
  write('Hel');
  writeln('lo!');
end.
