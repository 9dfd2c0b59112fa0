// sine: asks for an angle in degrees and writes its sine in scientific form.
//
// One straight sequence of statements. The angle is turned into radians with the factor 6.283
// (not 2 pi) as the real type holds it, so the results show the factor's error: 30 degrees
// gives 4.9998662655E-01, not 0.5.
#include "real.h"
#include "screen.h"
#include "text.h"

Real angle;
Real sine_of_angle;

// 6.283 as the 6-byte real holds it: the value nearest below 6.283, built from its bytes
// (exponent, then the mantissa from its lowest byte) so that no decimal conversion can move it.
const Real angle_factor = Real::from_bytes({0x83, 0x18, 0x04, 0x56, 0x0E, 0x49});

int main() {
    clear_screen();
    write_text("This program calculates the sine of an angle.");
    write_line_end();
    write_line_end();
    write_text("Enter the Angle (in degrees): ");
    angle = read_real();
    skip_line();
    // The product first, then the division: each is one rounded real operation.
    angle = angle * angle_factor;
    angle = angle / Real(360);
    sine_of_angle = real_sine(angle);
    write_line_end();
    write_text("The Sine of this angle is : ");
    write_real(sine_of_angle, 17);
    write_line_end();
    return 0;
}
