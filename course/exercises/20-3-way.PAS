{ EXAM20.PAS - PRINTING A FILE                                         }
{                                                                      }
{ Shows how to read a text file one character at a time, and how to    }
{ send what is read to the printer.                                    }
{ Press ENTER alone for the name to print what you type instead, line  }
{ by line, until a line holding Control-Z.                             }

program printfile;

var
  file_name         : string[20];
  source_file       : text;
  current_character : char;
  open_result       : integer;

begin
  clear_screen;
  set_text_colour(3);
  move_cursor(10, 12);
  write('This program will print out the file you ENTER here...');
  move_cursor(20, 15);
  write('FILENAME..... ');
  readln(file_name);
  set_io_checking(false);
  open_for_reading(source_file, file_name);
  open_result := last_io_result;
  set_io_checking(true);
  if open_result <> 0 then
  begin
    clear_screen;
    move_cursor(10, 12);
    write('I cannot find that file.');
    exit;
  end;
  clear_screen;
  move_cursor(15, 12);
  write('PRINTING in PROGRESS..... ');
  move_cursor(15, 15);
  write('CONTROL-C to terminate.');
  while not eof(source_file) do
  begin
    while not eoln(source_file) do
    begin
      read(source_file, current_character);
      write(printer, current_character);
    end;
    readln(source_file);            { past the end of the line }
    writeln(printer);
  end;
  clear_screen;
  close_file(source_file);
end.
