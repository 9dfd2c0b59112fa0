{ EXAM13.PAS - DO YOU HAVE A COLOUR MONITOR?                           }
{                                                                      }
{ Asks a question and insists on a yes or no answer, then clears the   }
{ screen to a cyan background for yes or a black one for no.           }
{                                                                      }
{ It shows a REPEAT ... UNTIL loop that asks again until the answer    }
{ is right, and UPPER_CASE, so that y and n count as Y and N.  The     }
{ blanks at the end of the question wipe out a wrong answer when the   }
{ question is written again.                                           }

program colourask;

var
  answer : char;

begin
  clear_screen;
  repeat
    move_cursor(20, 12);
    write('Do you have a colour monitor?     ');
    move_cursor(50, 12);
    read(answer);
    readln;
    answer := upper_case(answer);
  until (answer = 'Y') or (answer = 'N');
  if answer = 'Y' then
    set_background_colour(9)  { 9 is taken as 9 mod 8, blue }
  else
    set_background_colour(8);
  clear_screen;
end.
