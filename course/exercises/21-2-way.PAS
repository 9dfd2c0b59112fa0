{ EXAM21.PAS - A MENU OF INSULTS, COMPLIMENTS AND PRAISE               }
{                                                                      }
{ Shows one kind of menu system: a screen of four numbered choices and }
{ a selection typed as a line and tested.  Three of the choices clear  }
{ the screen and show a message picked at random from a list; the      }
{ fourth ends the program.                                             }
{                                                                      }
{ It shows lists of constant strings, procedures without parameters,   }
{ a REPEAT loop that asks again until the selection is right, a CASE   }
{ statement, and RANDOM_BELOW picking a message: RANDOM_BELOW(11)      }
{ gives a number from 0 to 10, so every one of the eleven messages     }
{ can come up.                                                         }

program insults;

const
  insult_messages : array[0..10] of string[47] = (
    'You''re a Goanna !',
    'You''re a Pig !',
    'You smell !',
    'You''re a Goose !',
    'You great git !',
    'Get your big foot out of your mouth !',
    'You wear orthopedic gumboots !',
    'If you had a brain, you''d be dangerous !',
    'If I insulted you, you wouldn''t get it anyway !',
    'Man or Mouse ? ....squeak up !',
    'You always looked good in those clothes !');

  compliment_messages : array[0..10] of string[47] = (
    'You have such skillful hands !',
    'What a wonderful person !',
    'I like you''re hair !',
    'I like you''re taste in clothes !',
    'You smell like a sweet rose !',
    'Your intelligence is astounding !',
    'What can I say...you''re excellent !',
    'What a brilliant sense of humour !',
    'You''re so kind !',
    'You have very good people skills !',
    'You''re programming skill is noteworthy !');

  praise_messages : array[0..5] of string[47] = (
    'A perfect gift!  Thank you !',
    'Well done !',
    'Excellent work !',
    'Thank you for your concern !',
    'An excellent job !',
    'A job well done !');

var
  selection      : char;
  quit_chosen    : boolean;
  message_number : integer;
  pause_key      : char;

function sure : boolean;
var
  answer : char;
begin
  move_cursor(15, 22);
  write('Are you sure (Y/N) ? ');
  read(answer);
  readln;
  sure := (answer = 'Y') or (answer = 'y');
end;

procedure show_menu;
begin
  clear_screen;
  move_cursor(5, 2);
  write('This is a demo program to illustrate one type of menu system !');
  move_cursor(20, 8);
  write('1...Compute an Insult');
  move_cursor(20, 10);
  write('2...Compute a Complement');
  move_cursor(20, 12);
  write('3...Compute Praise');
  move_cursor(20, 14);
  write('4...Quit Program');
  repeat
    move_cursor(15, 20);
    write('Make your selection and press ENTER...      ');
    move_cursor(55, 20);
    read(selection);
    readln;
  until (selection >= '1') and (selection <= '4');
end;

procedure show_insult;
begin
  clear_screen;
  move_cursor(20, 12);
  message_number := random_below(11);
  write(insult_messages[message_number]);
  move_cursor(50, 24);
  write('Hit any key....');
  pause_key := read_key;
end;

procedure show_compliment;
begin
  clear_screen;
  move_cursor(20, 12);
  message_number := random_below(11);
  write(compliment_messages[message_number]);
  move_cursor(50, 24);
  write('Hit any key....');
  pause_key := read_key;
end;

procedure show_praise;
begin
  clear_screen;
  move_cursor(20, 12);
  message_number := random_below(6);
  write(praise_messages[message_number]);
  move_cursor(50, 24);
  write('Hit any key....');
  pause_key := read_key;
end;

begin
  seed_random_from_clock;
  set_text_colour(10);
  quit_chosen := false;
  while not quit_chosen do
  begin
    show_menu;
    case selection of
      '1': show_insult;
      '2': show_compliment;
      '3': show_praise;
      '4': if sure then quit_chosen := true;
    end;
  end;
end.
