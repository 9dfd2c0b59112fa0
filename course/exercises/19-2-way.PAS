{ EXAM19.PAS - AN ADDRESS LIST                                         }
{                                                                      }
{ Shows how to read a text file line by line until its end, and how    }
{ the same lines can be sent either to the screen or to the printer.   }
{ The file Address.Dat holds three lines for each person: the name,    }
{ the address and the phone number.                                    }

program addresses;

var
  address_file : text;
  name_line    : string[20];
  address_line : string[60];
  phone_line   : string[20];
  destination  : char;            { S for the screen, P for the printer }
  ready_answer : char;
  lines_read   : integer;

procedure ask_destination;
begin
  clear_screen;
  move_cursor(5, 2);
  write('This program will print the Names, Addresses and Phone Numbers');
  move_cursor(5, 3);
  write('         of people entered into the file ''ADDRESS.DAT''.');
  move_cursor(10, 13);
  write('Do you want the information sent');
  repeat
    move_cursor(10, 14);
    write('to the screen or the printer ?      ');
    move_cursor(10, 16);
    write('''S'' - Screen,    ''P'' - Printer.');
    move_cursor(42, 14);
    readln(destination);            { the first character of the line }
    destination := upper_case(destination);
  until (destination = 'S') or (destination = 'P');
end;

procedure warn_printer;
begin
  set_text_colour(26);              { 16 and over: blinking }
  move_cursor(20, 24);
  write('MAKE SURE THE PRINTER IS TURNED ON !');
  set_text_colour(10);
  move_cursor(20, 22);
  write('    Press ENTER when ready .....');
  readln(ready_answer);
end;

procedure list_records;
begin
  { Begin on the bottom row, so that the records rise up the screen. }
  move_cursor(1, 25);
  while not eof(address_file) do
  begin
    readln(address_file, name_line);
    readln(address_file, address_line);
    readln(address_file, phone_line);
    lines_read := lines_read + 3;
    if destination = 'P' then
    begin
      writeln(printer, ' NAME : ', name_line);
      writeln(printer, ' ADDRESS : ', address_line);
      writeln(printer, ' PHONE : ', phone_line);
      writeln(printer);
    end
    else
    begin
      writeln(' NAME : ', name_line);
      writeln(' ADDRESS : ', address_line);
      writeln(' PHONE : ', phone_line);
      writeln;
    end;
  end;
end;

begin
  open_for_reading(address_file, 'Address.Dat');
  ask_destination;
  if destination = 'P' then
    warn_printer;
  lines_read := 0;
  list_records;
  close_file(address_file);
  writeln;
  write('There are ', lines_read div 3, ' people in the file.');
end.
