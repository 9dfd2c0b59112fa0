{ EXAM25.PAS - Keno: pick eight numbers, then twenty are drawn.

  What it teaches:
  - drawing a board of numbers with write and a field width;
  - random numbers that must all be different: draw again on a repeat;
  - searching an array for a value;
  - DIV and MOD to turn a number into a row and a column;
  - a game that repeats until the player answers N.

  Number n stands right-aligned in columns 11 + 5u to 15 + 5u of row
  4 + 2t, where t = (n - 1) div 10 and u = (n - 1) mod 10; its mark
  covers the last two columns of that field. }

program keno;

var
  picks       : array[1..8] of integer;   { as typed }
  drawn       : array[1..20] of integer;
  draw_index  : integer;
  match_count : integer;
  is_match    : boolean;
  mark_number : integer;  { the number that place_mark places }
  mark_column : integer;  { where the last mark went }
  mark_row    : integer;
  finished    : boolean;
  reply       : char;

procedure draw_title_bar;
begin
  set_background_colour(3);
  clear_screen;
  set_text_colour(11);
  set_background_colour(1);
  move_cursor(4, 1);
  write('        MIRVELAK DEMO GAME OF KENO          ',
        'A Tutorial Example', '           ');
  set_background_colour(3);
  set_text_colour(5);
end;

procedure draw_number_board;
var
  n, y, i : integer;
begin
  draw_title_bar;
  move_cursor(11, 4);
  for n := 1 to 100 do
  begin
    write(n : 5);
    if n mod 10 = 0 then
    begin
      writeln;
      writeln;
      write('          ');
    end;
  end;
  for y := 4 to 22 do
  begin
    move_cursor(10, y);
    write(chr(186));
  end;
  for i := 1 to 51 do
  begin
    move_cursor(i + 10, 23);
    write(chr(205));
  end;
  move_cursor(10, 23);
  write(chr(200));
end;

{ DIV truncates toward zero and MOD takes the sign of n - 1, so a
  number below 1 gives a negative part: out of range, like one above
  9, and that part of the place stays as it was. }
procedure place_mark;
var
  t, u : integer;
begin
  t := (mark_number - 1) div 10;
  u := (mark_number - 1) mod 10;
  if (t >= 0) and (t <= 9) then mark_row := 2 * t + 4;
  if (u >= 0) and (u <= 9) then mark_column := 5 * u + 14;
end;

procedure enter_picks;
var
  k : integer;
begin
  set_text_colour(10);
  for k := 1 to 8 do
  begin
    move_cursor(12, 24);
    write('Enter your 8 numbers .... Number ', k, ' :         ');
    move_cursor(49, 24);
    read(picks[k]);
    readln;
    mark_number := picks[k];
    place_mark;
    move_cursor(mark_column, mark_row);
    write(chr(177), chr(177));
  end;
end;

procedure draw_number;
var
  i, k      : integer;
  is_repeat : boolean;
begin
  repeat
    drawn[draw_index] := random_below(100) + 1;
    is_repeat := false;
    for i := 1 to draw_index - 1 do
      if drawn[i] = drawn[draw_index] then is_repeat := true;
  until not is_repeat;

  is_match := false;
  for k := 1 to 8 do
    if picks[k] = drawn[draw_index] then is_match := true;
  if is_match then
  begin
    match_count := match_count + 1;
    set_text_colour(20);
  end
  else
    set_text_colour(1);
end;

procedure mark_draw;
begin
  mark_number := drawn[draw_index];
  place_mark;
  move_cursor(mark_column, mark_row);
  write(chr(176), chr(176));
end;

procedure show_result;
begin
  set_text_colour(8);
  move_cursor(65, 12);
  write('You got ', match_count);
  move_cursor(65, 14);
  write('Matches');
  move_cursor(65, 16);
  case match_count of
    1..3 : write('Not Bad!');
    4, 5 : write('Well done!');
    6, 7 : write('Excellent!');
    { Wider than the rest of the row: "iant!" wraps onto row 17. }
    8    : write('Absolutely Brilliant!');
  else
  end;
end;

procedure ask_again;
begin
  repeat
    set_text_colour(1);
    move_cursor(5, 24);
    write('               Do you want another game ?            ');
    move_cursor(48, 24);
    read(reply);
    readln;
    reply := upper_case(reply);
  until (reply = 'Y') or (reply = 'N');
  if reply = 'N' then finished := true;
end;

begin
  seed_random_from_clock;
  finished := false;
  { Before any mark the place is that of the number 1. }
  mark_column := 14;
  mark_row := 4;
  while not finished do
  begin
    draw_number_board;
    enter_picks;
    match_count := 0;
    for draw_index := 1 to 20 do
    begin
      draw_number;
      mark_draw;
    end;
    show_result;
    ask_again;
  end;
end.
