{ EXAM14.PAS - THE RANDOM FUNCTION                                     }
{                                                                      }
{ Writes a line ten times, each time at a place and in a colour chosen }
{ by one random number from 0 to 24.  The number is the colour and the }
{ row, and doubled plus 5 it is the column, so every line lands on     }
{ the same slanting track.                                             }
{                                                                      }
{ SEED_RANDOM_FROM_CLOCK starts the random numbers from the time of    }
{ day, so every run is different.  A number of 0 asks for row 0, which }
{ is off the screen: the cursor stays where it is and the line is      }
{ written there instead, in black.                                     }

program randomspots;

var
  pass_number : integer;
  spot_number : integer;

begin
  seed_random_from_clock;
  clear_screen;
  for pass_number := 1 to 10 do
  begin
    spot_number := random_below(24) + 1;
    set_text_colour(spot_number);
    move_cursor(2 * spot_number + 5, spot_number);
    writeln('The Random Function');
  end;
end.
