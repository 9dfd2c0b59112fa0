// The sine of a real: apart from the rest of the type, so that only a program that takes a sine
// loads the maths library.
#include <cmath>

#include "real.h"

Real real_sine(Real x) {
    // The long double result is far closer than the type's last bit; rounding it once more
    // only matters within 2^-64 of a halfway point.
    const long double s = std::sin(static_cast<long double>(x.to_double()));
    if (s == 0) return Real();
    int exponent = 0;
    const long double fraction = std::frexp(std::fabs(s), &exponent);
    const auto magnitude = uint64_t(std::ldexp(fraction, 64));
    return Real::from_parts(s < 0, magnitude, exponent - 64);
}
