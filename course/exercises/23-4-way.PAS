{ EXAM23.PAS - Noughts and crosses for two players.

  What it teaches:
  - global variables that a set of procedures without parameters share;
  - an array indexed by the cell numbers 1 to 9;
  - REPEAT ... UNTIL loops that ask again until an answer is accepted;
  - drawing a screen with move_cursor, characters and colours;
  - reading one character and skipping the rest of the line. }

program noughts;

const
  beep = 7;
  blank = ' ';

var
  colour_screen : boolean;
  player1_name  : string[10];
  player2_name  : string[10];
  year          : integer;
  cells         : array[1..9] of char;
  move_count    : integer;
  position      : char;     { N after a refused answer, Q ends }
  no_more_games : boolean;
  reply         : char;
  colour_answer : char;
  enter_answer  : char;     { read only to wait for the line }
  cell          : integer;
  wins1, wins2  : integer;
  winner        : char;     { the mark of the game's winner, or a blank }

{ The screen place of a cell: where its digit and later its mark go. }
function cell_column(cell : integer) : integer;
begin
  cell_column := 11 + 14 * ((cell - 1) mod 3);
end;

function cell_row(cell : integer) : integer;
begin
  cell_row := 5 + 6 * ((cell - 1) div 3);
end;

function is_cell_number(c : char) : boolean;
begin
  is_cell_number := (c >= '1') and (c <= '9');
end;

procedure title_screen;
begin
  clear_screen;
  colour_screen := false;
  repeat
    move_cursor(10, 5);
    write('Do you have a colour monitor ? (y/n) ');
    read(colour_answer);
    readln;
    colour_answer := upper_case(colour_answer);
    if colour_answer = 'Y' then colour_screen := true;
  until (colour_answer = 'Y') or (colour_answer = 'N');

  if colour_screen then set_text_colour(10);
  move_cursor(10, 10);
  write('What is the first player''s name ? ');
  read(player1_name);
  readln;
  move_cursor(10, 15);
  write('What is the second player''s name ? ');
  read(player2_name);
  readln;
  move_cursor(10, 20);
  write('What is the year ? ');
  read(year);
  readln;

  if colour_screen then set_background_colour(15);
  clear_screen;
  if colour_screen then set_text_colour(9);
  move_cursor(4, 5);
  write('         OO       **                       ',
        '  XX       XX    **          ');
  move_cursor(4, 6);
  write('       OO  OO     ***              ++      ',
        '   XX     XX     ***         ');
  move_cursor(4, 7);
  write('     OO      OO     *              ++      ',
        '    XX   XX        *         ');
  move_cursor(4, 8);
  write('    OO        OO   *           ++++++++++  ',
        '     XX XX        *          ');
  move_cursor(4, 9);
  write('    OO        OO       SSSSS   ++++++++++  ',
        '      XXX              SSSSS ');
  move_cursor(4, 10);
  write('    OO        OO       SS          ++      ',
        '     XX  XX            SS    ');
  move_cursor(4, 11);
  write('     OO      OO        SSSSS       ++      ',
        '    XX    XX           SSSSS ');
  move_cursor(4, 12);
  write('       OO  OO             SS               ',
        '   XX      XX             SS ');
  move_cursor(4, 13);
  write('         OO            SSSSS               ',
        '  XX        XX         SSSSS ');

  if colour_screen then set_text_colour(13);
  move_cursor(30, 18);
  write('** NOUGHTS AND CROSSES **');
  move_cursor(25, 20);
  write(player1_name, ' and ', player2_name,
        ' Productions Incorporated.');
  move_cursor(25, 22);
  write('CopyRight  (c)  ', year);

  if colour_screen then set_text_colour(26);
  move_cursor(60, 24);
  write('HIT ENTER!');
  read(enter_answer);
  readln;
  if colour_screen then set_text_colour(9);
end;

procedure draw_board;
var
  i : integer;
begin
  if colour_screen then set_background_colour(3);
  clear_screen;
  if colour_screen then set_text_colour(9);
  for i := 5 to 45 do
  begin
    move_cursor(i, 8);
    write(chr(205));
    move_cursor(i, 14);
    write(chr(205));
  end;
  { The vertical lines come last, so the crossings show them. }
  for i := 2 to 20 do
  begin
    move_cursor(18, i);
    write(chr(186));
    move_cursor(32, i);
    write(chr(186));
  end;
  if colour_screen then set_text_colour(4);
  for i := 1 to 9 do
  begin
    move_cursor(cell_column(i), cell_row(i));
    write(i);
  end;
  move_cursor(10, 24);
  write('Press ''Q'' to quit....');
end;

{ One turn: asks until the answer is a free cell or Q, then places
  the mark. Only a taken cell beeps; other answers are asked again. }
procedure ask_position_and_mark(mark : char);
begin
  if colour_screen then set_text_colour(5);
  move_cursor(60, 5);
  if mark = 'X' then
    write('Player 1''s move...      ')
  else
    write('Player 2''s move...      ');
  repeat
    move_cursor(60, 8);
    write('Position ?           ');
    move_cursor(72, 8);
    read(position);
    readln;
    if position = 'q' then position := 'Q';
    if is_cell_number(position) then
      if cells[ord(position) - ord('0')] <> blank then
      begin
        write(chr(beep));
        position := 'N';
      end;
  until is_cell_number(position) or (position = 'Q');

  if is_cell_number(position) then
    move_cursor(cell_column(ord(position) - ord('0')),
                cell_row(ord(position) - ord('0')));
  if colour_screen then set_text_colour(8);
  if is_cell_number(position) then
  begin
    write(mark);
    cells[ord(position) - ord('0')] := mark;
  end;
end;

procedure player1_move;
begin
  ask_position_and_mark('X');
end;

procedure player2_move;
begin
  ask_position_and_mark('O');
end;

{ One line of three: when all its cells hold the mark, the line
  blinks and the player wins. }
procedure test_line(mark : char; a, b, c : integer);
begin
  if (cells[a] = mark) and (cells[b] = mark) and (cells[c] = mark) then
  begin
    if colour_screen then set_text_colour(25);
    move_cursor(cell_column(a), cell_row(a));
    write(mark);
    move_cursor(cell_column(b), cell_row(b));
    write(mark);
    move_cursor(cell_column(c), cell_row(c));
    write(mark);
    { The winning colour is set in monochrome mode too. }
    set_text_colour(10);
    move_cursor(60, 15);
    if mark = 'X' then
      write('Player 1 wins')
    else
      write('Player 2 wins');
    position := 'Q';
    winner := mark;
  end;
end;

{ Every line is tested for both marks, with no early exit, so a move
  that completes two lines makes both blink. }
procedure check_lines;
var
  m    : integer;
  mark : char;
begin
  for m := 1 to 2 do
  begin
    if m = 1 then mark := 'X' else mark := 'O';
    test_line(mark, 1, 2, 3);
    test_line(mark, 4, 5, 6);
    test_line(mark, 7, 8, 9);
    test_line(mark, 1, 4, 7);
    test_line(mark, 2, 5, 8);
    test_line(mark, 3, 6, 9);
    test_line(mark, 1, 5, 9);
    test_line(mark, 3, 5, 7);
  end;
end;

begin
  no_more_games := false;
  clear_screen;
  title_screen;
  wins1 := 0;
  wins2 := 0;
  while not no_more_games do
  begin
    move_count := 0;
    draw_board;
    for cell := 1 to 9 do cells[cell] := blank;
    winner := blank;
    repeat
      move_count := move_count + 1;
      if odd(move_count) then
        player1_move
      else
        player2_move;
      check_lines;
    until position = 'Q';
    if winner = 'X' then wins1 := wins1 + 1;
    if winner = 'O' then wins2 := wins2 + 1;
      { the score }
      move_cursor(45, 21);
      write(player1_name, ' ', wins1, ' - ', player2_name, ' ', wins2);
    repeat
      move_cursor(45, 23);
      write('Do you want another game ? ');
      read(reply);
      readln;
      reply := upper_case(reply);
      if reply = 'N' then no_more_games := true;
    until (reply = 'Y') or (reply = 'N');
  end;
  clear_screen;
  move_cursor(20, 20);
  write('Thank you for playing....');
end.
