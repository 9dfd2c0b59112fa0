{ EXAM16.PAS - THE SINE OF AN ANGLE                                    }
{                                                                      }
{ Shows how to read a real number from the keyboard, calculate with    }
{ reals, and write a real number in scientific notation.               }
{ The angle is turned into radians with the factor 6.283 / 360, where  }
{ 6.283 stands for 2 x Pi. The factor is not exact, so 30 degrees      }
{ gives 4.9998662655E-01 and not 0.5.                                  }

program sine;

var
  angle         : real;   { first in degrees, then in radians }
  sine_of_angle : real;

begin
  clear_screen;
  writeln('This program calculates the sine of an angle.');
  writeln;
  write('Enter the Angle (in degrees): ');
  readln(angle);                  { the first number on the line }
  while (angle < 0) or (angle > 360) do
  begin
    move_cursor(1, 4);
    write('Between 0 and 360, please.');
    move_cursor(1, 3);
    write('Enter the Angle (in degrees):           ');
    move_cursor(31, 3);
    readln(angle);
  end;

  { The product is formed first, and then divided by 360. }
  angle := angle * 6.283;
  angle := angle / 360;
  sine_of_angle := sin(angle);

  writeln;
  { A real written with a width and no decimals is written in  }
  { scientific notation: 17 characters, ten digits after the point. }
  writeln('The Sine of this angle is : ', sine_of_angle:17);
end.
