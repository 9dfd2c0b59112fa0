{ EXAM24.PAS - Battleships: find four ships hidden in a 10 x 10 grid.

  What it teaches:
  - random numbers: seed_random_from_clock and random_below;
  - arrays that hold the column and the row of each ship cell;
  - a two-dimensional array of booleans that remembers what was found;
  - reading numbers with read and readln;
  - a WHILE loop that runs until a flag is set.

  Grid columns and rows are 0 to 9 inside the program: the typed
  number minus 1. Grid column c stands at screen column 5c + 8, grid
  row r at screen row 2r + 4. Ship cells 1-3 are the first ship, 4-6
  the second, 7-9 the third and 10-12 the fourth. }

program battleships;

var
  ship_column     : array[1..12] of integer;  { all in 1 to 9 }
  ship_row        : array[1..12] of integer;
  guess_column    : integer;
  guess_row       : integer;
  mark_column     : integer;  { where the marks of a guess go }
  mark_row        : integer;
  guess_count     : integer;
  hit_count       : integer;  { different ship cells found }
  ship_cell_count : integer;  { fewer than 12 where ships cross }
  cell_found      : array[0..9, 0..9] of boolean;
  game_over       : boolean;
  c, r            : integer;

procedure draw_title_bar;
begin
  set_background_colour(3);
  clear_screen;
  set_text_colour(11);
  set_background_colour(1);
  move_cursor(4, 1);
  write('     MIRVELAK DEMO GAME OF BATTLE SHIPS     ',
        'A Tutorial Example', '           ');
  set_background_colour(3);
  set_text_colour(5);
end;

procedure draw_grid;
var
  k : integer;
begin
  move_cursor(4, 4);
  for k := 1 to 100 do
  begin
    write('+' : 5);
    if k mod 10 = 0 then
    begin
      writeln;
      writeln;
      write('   ');
    end;
  end;
  move_cursor(8, 24);
  write('1    2    3    4    5    6    7    8    9   10');
end;

{ The row numbers and the double line over the left margin of the grid. }
procedure draw_frame;
var
  y, i : integer;
begin
  for y := 4 to 22 do
  begin
    move_cursor(1, y);
    if not odd(y) then
      write((y - 2) div 2 : 2, chr(186) : 2)
    else
      write('   ', chr(186));
  end;
  for i := 1 to 51 do
  begin
    move_cursor(i + 4, 23);
    write(chr(205));
  end;
  move_cursor(4, 23);
  write(chr(200));
end;

procedure set_up_screen;
begin
  draw_title_bar;
  draw_grid;
  draw_frame;
  set_text_colour(10);
  move_cursor(60, 4);
  write('I have 4 hidden');
  move_cursor(60, 5);
  write('battleships in these');
  move_cursor(60, 6);
  write('waters. Each is of');
  move_cursor(60, 7);
  write('length 3. You have as');
  move_cursor(60, 8);
  write('many guesses as you');
  move_cursor(60, 9);
  write('want..... Good Luck!');
  move_cursor(57, 25);
  write('ENTER ', 0, ' to escape....');
end;

procedure place_ships;
var
  a, b, c, d, e, f, g, h, i, col, row, count : integer;
  is_ship_cell : array[1..9, 1..9] of boolean;
begin
  seed_random_from_clock;
  a := random_below(7) + 1;
  for i := 0 to 2 do ship_column[1 + i] := a + i;
  b := random_below(9) + 1;
  for i := 0 to 2 do ship_row[1 + i] := b;
  c := random_below(9) + 1;
  for i := 0 to 2 do ship_column[4 + i] := c;
  d := random_below(7) + 1;
  for i := 0 to 2 do ship_row[4 + i] := d + i;
  e := random_below(7) + 1;
  for i := 0 to 2 do ship_column[7 + i] := e + i;
  f := random_below(7) + 1;
  for i := 0 to 2 do ship_row[7 + i] := f + i;
  g := random_below(7) + 1;
  for i := 0 to 2 do ship_column[10 + i] := g + i;
  h := random_below(7) + 1;
  for i := 0 to 2 do ship_row[10 + i] := h + i;

  { Ships may cross and share cells: the game is won when every
    different cell is found. }
  for col := 1 to 9 do
    for row := 1 to 9 do is_ship_cell[col, row] := false;
  count := 0;
  for i := 1 to 12 do
    if not is_ship_cell[ship_column[i], ship_row[i]] then
    begin
      is_ship_cell[ship_column[i], ship_row[i]] := true;
      count := count + 1;
    end;
  ship_cell_count := count;
end;

{ -1 ends the game at once, on a black screen. }
procedure end_on_escape;
begin
  set_background_colour(0);
  clear_screen;
  halt(0);
end;

procedure place_mark;
begin
  if (guess_row >= 0) and (guess_row <= 9) then
    mark_row := 2 * guess_row + 4;
  if (guess_column >= 0) and (guess_column <= 9) then
    mark_column := 5 * guess_column + 8;
end;

procedure read_guess;
var
  x, y : integer;
begin
  set_text_colour(8);
  move_cursor(60, 12);
  write('X-coord :     ');
  move_cursor(71, 12);
  read(x);
  readln;
  if x = 0 then
    end_on_escape;
  guess_column := x - 1;

  move_cursor(60, 14);
  write('Y-coord :     ');
  move_cursor(71, 14);
  read(y);
  readln;
  if y = 0 then
    end_on_escape;
  guess_row := y - 1;

  place_mark;
  move_cursor(mark_column, mark_row);
  write(chr(176), chr(176));
  move_cursor(60, 20);
  write('              ');
end;

{ A hit shows every time, a repeated one too; only a cell not found
  before counts towards the win. }
procedure test_hits;
var
  i      : integer;
  is_hit : boolean;
begin
  is_hit := false;
  for i := 1 to 12 do
    if (guess_column = ship_column[i]) and (guess_row = ship_row[i]) then
    begin
      set_text_colour(26);
      move_cursor(mark_column, mark_row);
      write(chr(177), chr(177));
      move_cursor(60, 20);
      write('Hit....');
      is_hit := true;
    end;
  { A hit lies on a ship cell, so both coordinates are in 1 to 9. }
  if is_hit then
    if not cell_found[guess_column, guess_row] then
    begin
      cell_found[guess_column, guess_row] := true;
      hit_count := hit_count + 1;
    end;
end;

procedure announce_win;
begin
  set_text_colour(1);
  move_cursor(60, 18);
  write('You got all');
  move_cursor(60, 19);
  write('the ships !');
  move_cursor(60, 22);
  write('Well done!');
  move_cursor(60, 20);
  write(guess_count, ' Guesses');
  game_over := true;
end;

begin
  guess_count := 0;
  hit_count := 0;
  game_over := false;
  { Before a guess in range the marks go to the first column and row. }
  mark_column := 8;
  mark_row := 4;
  for c := 0 to 9 do
    for r := 0 to 9 do cell_found[c, r] := false;
  set_up_screen;
  place_ships;
  while not game_over do
  begin
    read_guess;
    guess_count := guess_count + 1;
    test_hits;
    if hit_count = ship_cell_count then announce_win;
  end;
end.
