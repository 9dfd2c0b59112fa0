// The sine of a real: apart from the rest of the type, so that only a program that takes a sine
// loads the maths library.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "real.h"

Real real_sine(Real x) {
    // The double's sine is within a unit of its last place; rounded to the type's 40 bits it
    // gives the same as the long double's unless it lies within a few units of a halfway point
    // of the type, where only the closer result can tell.
    const double quick = std::sin(x.to_double());
    uint64_t bits;
    std::memcpy(&bits, &quick, sizeof bits);
    constexpr uint64_t dropped_mask = (uint64_t(1) << 13) - 1, half = uint64_t(1) << 12;
    const uint64_t rest = bits & dropped_mask;
    // Outside [half - 4, half + 4], in one unsigned comparison: which side of half the rest
    // falls is as good as random, and a branch on it is mispredicted every other time.
    if (rest - (half - 4) > 8) return Real(quick);
    // The long double result is far closer than the type's last bit; rounding it once more
    // only matters within 2^-64 of a halfway point.
    const long double s = std::sin(static_cast<long double>(x.to_double()));
    if (s == 0) return Real();
    int exponent = 0;
    const long double fraction = std::frexp(std::fabs(s), &exponent);
    const auto magnitude = uint64_t(std::ldexp(fraction, 64));
    return Real::from_parts(s < 0, magnitude, exponent - 64);
}
