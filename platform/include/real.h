// The 6-byte real: the programs' floating-point type.
//
// Layout, as stored: byte 0 is the exponent e (0 means the value zero), bytes 1-5 the mantissa
// from its lowest byte to its highest; the top bit of byte 5 is the sign, and with a 1 put in
// its place the 40 mantissa bits m give the magnitude m / 2^40 * 2^(e - 128).
// Every result is rounded to nearest (ties to even); a result too large for the type is
// run-time error 205, one too small becomes 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class Real {
  public:
    constexpr Real() = default;
    Real(int value);  // exact for every 32-bit integer that fits 40 bits
    // The value nearest to a double (for constants such as 6.283); an infinity or NaN counts as
    // too large (205).
    explicit Real(double value);

    static Real from_bytes(const std::array<uint8_t, 6>& bytes);
    // magnitude x 2^binary_exponent with the sign, rounded to the type.
    static Real from_parts(bool negative, uint64_t magnitude, int binary_exponent);
    std::array<uint8_t, 6> bytes() const { return bytes_; }
    double to_double() const;  // exact: every Real is a double

    bool is_zero() const { return bytes_[0] == 0; }
    bool is_negative() const { return bytes_[0] != 0 && (bytes_[5] & 0x80) != 0; }

    friend Real operator+(Real a, Real b);
    friend Real operator-(Real a, Real b);
    friend Real operator*(Real a, Real b);
    friend Real operator/(Real a, Real b);  // division by zero is run-time error 200
    friend Real operator-(Real a);
    Real& operator+=(Real b) { return *this = *this + b; }
    Real& operator-=(Real b) { return *this = *this - b; }
    Real& operator*=(Real b) { return *this = *this * b; }
    Real& operator/=(Real b) { return *this = *this / b; }

    friend bool operator==(Real a, Real b);
    friend bool operator<(Real a, Real b);
    friend bool operator>(Real a, Real b) { return b < a; }
    friend bool operator<=(Real a, Real b) { return !(b < a); }
    friend bool operator>=(Real a, Real b) { return !(a < b); }

  private:
    std::array<uint8_t, 6> bytes_{};
};
static_assert(sizeof(Real) == 6);

Real real_abs(Real x);
Real real_sine(Real x);  // sine of x radians

// Text forms. Both go through the value's exact decimal expansion rounded half up to 12
// significant digits, then rounded half up again to the digits shown. Text longer than the
// width is never cut; the width only adds blanks on the left. Neither keeps any state.
// Fixed: "-" for any negative value, the integer digits ("0" below 1), then for decimals > 0 a
// point and that many digits; at most 11 significant digits are used and places beyond them
// show 0. Negative decimals count as 0.
std::string real_fixed_text(Real value, int width, int decimals);
// Scientific: width - 6 significant digits (2 to 11): blank or "-", a digit, ".", the other
// digits, "E", the exponent's sign and two digits. Width 17 gives ten digits after the point.
std::string real_scientific_text(Real value, int width);

// A number token: [+ or -] digits [. digits] [E or e [sign] digits], converted to the nearest
// value of the type (ties to even) from its exact decimal value. A point needs digits on both
// sides; the exponent as written must lie in -63 to 63; a value too large for the type is
// invalid, one too small gives 0. Invalid leaves value 0. The empty token is invalid here: the
// readers that give 0 for it decide that themselves. Keeps no state.
enum class RealParse { ok, invalid };
RealParse real_from_text(std::string_view token, Real& value);
