{ EXAM22.PAS - Guess the number the computer thinks of.

  What it teaches:
  - a random number from 1 to 100 with random_below;
  - IF tests that compare two numbers;
  - a WHILE loop that ends when a flag is set;
  - placing output on the screen row given by a count;
  - the beep: writing character 7. }

program guess;

const
  beep = 7;
  red  = 4;

var
  secret_number : integer;
  guess_value   : integer;
  guess_count   : integer;
  guessed       : boolean;

procedure draw_guess_screen;
begin
  set_background_colour(15);
  clear_screen;
  set_text_colour(1);
  move_cursor(3, 2);
  write('TOO LOW');
  move_cursor(3, 3);
  write('-------');
  move_cursor(68, 2);
  write('TOO HIGH');
  move_cursor(68, 3);
  write('--------');
  move_cursor(20, 5);
  write('I''ve thought of a number between 1 and 100');
end;

procedure ask_guess;
begin
  move_cursor(20, 10);
  write('                                  ');
  move_cursor(20, 10);
  write('What is your guess .......');
  read(guess_value);
  readln;
end;

{ From the 23rd guess on the list row lies below the screen: the move
  is refused and the number follows the verdict on row 15. }
procedure judge_guess;
begin
  if guess_value = secret_number then
  begin
    guessed := true;
    set_text_colour(26);
    move_cursor(30, 15);
    write('Spot On!           ');
    move_cursor(30, 20);
    if guess_count <= 10 then
      write('WELL DONE!')
    else
      write('Took you damn long enough!!!');
  end;
  if guess_value < secret_number then
  begin
    write(chr(beep));
    set_text_colour(red);
    move_cursor(30, 15);
    write('Too low !      ');
    move_cursor(6, guess_count + 3);
    set_text_colour(1);
    write(guess_value);
  end;
  if guess_value > secret_number then
  begin
    write(chr(beep));
    set_text_colour(red);
    move_cursor(30, 15);
    write('Too high !      ');
    move_cursor(71, guess_count + 3);
    set_text_colour(1);
    write(guess_value);
  end;
end;

begin
  seed_random_from_clock;
  guess_count := 0;
  guessed := false;
  secret_number := random_below(100) + 1;
  draw_guess_screen;
  while not guessed do
  begin
    guess_count := guess_count + 1;
    ask_guess;
    judge_guess;
  end;
end.
