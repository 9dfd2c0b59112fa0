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
#include <cstring>
#include <string>
#include <string_view>

class Real {
  public:
    constexpr Real() = default;
    inline Real(int value);  // exact: every 32-bit integer fits the 40 bits
    // The value nearest to a double (for constants such as 6.283); an infinity or NaN counts as
    // too large (205).
    inline explicit Real(double value);

    static Real from_bytes(const std::array<uint8_t, 6>& bytes);
    // magnitude x 2^binary_exponent with the sign, rounded to the type.
    static Real from_parts(bool negative, uint64_t magnitude, int binary_exponent);
    std::array<uint8_t, 6> bytes() const { return bytes_; }
    inline double to_double() const;  // exact: every Real is a double

    bool is_zero() const { return bytes_[0] == 0; }
    bool is_negative() const { return bytes_[0] != 0 && (bytes_[5] & 0x80) != 0; }

    friend Real operator+(Real a, Real b);
    friend Real operator-(Real a, Real b);
    friend Real operator*(Real a, Real b);
    friend Real operator/(Real a, Real b);  // division by zero is run-time error 200
    inline friend Real operator-(Real a);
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
    friend struct RealWord;  // the arithmetic's word view of the layout
    std::array<uint8_t, 6> bytes_{};
};
static_assert(sizeof(Real) == 6);

// ---- The arithmetic, inline so that a caller's loop pays no call for it ----
// Every value of the type is a double (40 bits of mantissa, exponents well inside the double's),
// and the layout converts to one by shifts. A sum, product or quotient of two doubles is the
// exact result rounded to the double's 53 bits; rounding that once more to 40 bits gives the
// exactly rounded result unless the 13 bits dropped are exactly one half: only then does the
// side of the exact result matter, and the exact integer routines of real.cpp decide it.

// The layout as the low 48 bits of a word, and back.
struct RealWord {
    static uint64_t get(const Real& value) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        uint32_t low;
        uint16_t high;
        std::memcpy(&low, value.bytes_.data(), 4);
        std::memcpy(&high, value.bytes_.data() + 4, 2);
        return uint64_t(high) << 32 | low;
#else
        uint64_t w = 0;
        for (int i = 0; i < 6; ++i) w |= uint64_t(value.bytes_[size_t(i)]) << (8 * i);
        return w;
#endif
    }
    static Real make(uint64_t w) {
        Real r;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        const auto low = uint32_t(w);
        const auto high = uint16_t(w >> 32);
        std::memcpy(r.bytes_.data(), &low, 4);
        std::memcpy(r.bytes_.data() + 4, &high, 2);
#else
        for (int i = 0; i < 6; ++i) r.bytes_[size_t(i)] = uint8_t(w >> (8 * i));
#endif
        return r;
    }
};

namespace real_fast {
inline constexpr int mantissa_bits = 40;
inline constexpr uint64_t fraction_mask = (uint64_t(1) << (mantissa_bits - 1)) - 1;
// A double's biased exponent for the type's exponent byte e: e + 894.
inline constexpr uint64_t double_exponent_offset = 1023 - 129;
inline constexpr int dropped_bits = 52 - (mantissa_bits - 1);  // 13
inline constexpr uint64_t dropped_mask = (uint64_t(1) << dropped_bits) - 1;
inline constexpr uint64_t dropped_half = uint64_t(1) << (dropped_bits - 1);

[[noreturn]] void overflow();          // run-time error 205
[[noreturn]] void division_by_zero();  // run-time error 200
// The slow and exact way, from the exact integer result of the mantissas.
Real exact_sum(Real a, Real b);
Real exact_product(Real a, Real b);
Real exact_quotient(Real a, Real b);  // b is not zero
// A double that is not a normal one (zero, tiny, infinite, not a number) as the type's value.
Real from_unusual_double(double value);
// An integer's value by the exact integer routines (what the inline conversion must give).
Real exact_from_int(int value);

inline uint64_t bits_of(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// The layout's word (RealWord: the low 48 bits; the bits above are not looked at) as a double.
inline double double_of_word(uint64_t w) {
    const uint64_t e = w & 0xFF;
    if (e == 0) return 0.0;
    const uint64_t bits = ((w >> 47) & 1) << 63 | (e + double_exponent_offset) << 52 |
                          ((w >> 8) & fraction_mask) << dropped_bits;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

inline double double_of(Real value) {
    return double_of_word(RealWord::get(value));
}

// What rounded_word gives for a result beyond the type's range, and quick_word too where the
// double cannot decide alone. No word of the type has all bits set.
inline constexpr uint64_t unsure_word = ~uint64_t(0);

// Rounds the bits of a double to the type's word: up when more than half is dropped (and,
// with tie_up, at exactly half), then the range: too large is unsure_word, too small 0.
inline uint64_t rounded_word(uint64_t bits, bool tie_up) {
    const uint64_t rest = bits & dropped_mask;
    bits &= ~dropped_mask;
    // Sign and magnitude: adding to the magnitude carries into the exponent as it should.
    // Without a branch: which way a result rounds is as good as random, and a branch on it is
    // mispredicted every other time.
    bits += (uint64_t(rest > dropped_half) | (uint64_t(rest == dropped_half) & uint64_t(tie_up)))
            << dropped_bits;
    const uint64_t biased = (bits >> 52) & 0x7FF;
    if (biased > 255 + double_exponent_offset) return unsure_word;
    if (biased < 1 + double_exponent_offset) return 0;
    return (biased - double_exponent_offset) | ((bits >> dropped_bits) & fraction_mask) << 8 |
           (bits >> 63) << 47;
}

// The same, a result too large being run-time error 205.
inline uint64_t word_of_bits(uint64_t bits, bool tie_up) {
    const uint64_t w = rounded_word(bits, tie_up);
    if (w == unsure_word) overflow();
    return w;
}

inline Real round_bits(uint64_t bits, bool tie_up) {
    return RealWord::make(word_of_bits(bits, tie_up));
}

}  // namespace real_fast

// The arithmetic on words, for an interpreter that keeps reals in 64-bit slots: the same
// results as the operators below (which are these, on Reals).
namespace real_fast {
// The word of a sum's, product's or quotient's double when that decides it, without a call:
// unsure_word at a tie of the second rounding (the exact routine decides) or beyond the range.
// An interpreter then saves its state for an error only on the rare way that can have one.
inline uint64_t quick_word(double rounded) {
    const uint64_t bits = bits_of(rounded);
    if ((bits & dropped_mask) == dropped_half) return unsure_word;
    return rounded_word(bits, false);
}
inline uint64_t sum_words(uint64_t a, uint64_t b) {
    const uint64_t w = quick_word(double_of_word(a) + double_of_word(b));
    if (w != unsure_word) return w;
    return RealWord::get(exact_sum(RealWord::make(a), RealWord::make(b)));
}
inline uint64_t negated_word(uint64_t a) {
    return (a & 0xFF) == 0 ? 0 : (a ^ (uint64_t(1) << 47)) & ((uint64_t(1) << 48) - 1);
}
inline uint64_t product_words(uint64_t a, uint64_t b) {
    const uint64_t w = quick_word(double_of_word(a) * double_of_word(b));
    if (w != unsure_word) return w;
    return RealWord::get(exact_product(RealWord::make(a), RealWord::make(b)));
}
inline uint64_t quotient_words(uint64_t a, uint64_t b) {
    if ((b & 0xFF) == 0) division_by_zero();
    const uint64_t w = quick_word(double_of_word(a) / double_of_word(b));
    if (w != unsure_word) return w;
    return RealWord::get(exact_quotient(RealWord::make(a), RealWord::make(b)));
}
// An integer is exact as a double and its 32 bits fit the type's 40: no rounding.
inline uint64_t word_of_int(int value) {
    return value == 0 ? 0 : word_of_bits(bits_of(double(value)), false);
}
}  // namespace real_fast

inline Real::Real(double value) {
    const uint64_t bits = real_fast::bits_of(value);
    const uint64_t biased = (bits >> 52) & 0x7FF;
    if (biased == 0 || biased == 0x7FF) {
        *this = real_fast::from_unusual_double(value);
        return;
    }
    // A normal double is exact: a tie goes to the even neighbour.
    *this = real_fast::round_bits(bits, (bits & (uint64_t(1) << real_fast::dropped_bits)) != 0);
}

// An integer is exact as a double and its 32 bits fit the type's 40: its bits need no
// rounding, only the layout.
inline Real::Real(int value) {
    *this = RealWord::make(real_fast::word_of_int(value));
}

inline Real operator-(Real a) {
    if (a.is_zero()) return a;
    return RealWord::make(RealWord::get(a) ^ (uint64_t(1) << 47));
}

inline double Real::to_double() const {
    return real_fast::double_of(*this);
}

inline Real operator+(Real a, Real b) {
    return RealWord::make(real_fast::sum_words(RealWord::get(a), RealWord::get(b)));
}

inline Real operator-(Real a, Real b) {
    return a + -b;
}

inline Real operator*(Real a, Real b) {
    return RealWord::make(real_fast::product_words(RealWord::get(a), RealWord::get(b)));
}

inline Real operator/(Real a, Real b) {
    return RealWord::make(real_fast::quotient_words(RealWord::get(a), RealWord::get(b)));
}

inline bool operator<(Real a, Real b) {
    return a.to_double() < b.to_double();
}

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
