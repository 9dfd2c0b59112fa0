// The 6-byte real: packing, arithmetic rounded to nearest (ties to even) from the exact result,
// the sine, the decimal text forms and the reading of number tokens.
//
// Inside this file a value is worked on unpacked: a sign, the exponent byte e and the 40-bit
// mantissa m with its top bit (the hidden bit) set, so that the magnitude is m * 2^(e - 168).
// Every exact intermediate is an unsigned integer times a power of two; one routine rounds it to
// the type. The text forms and the token reader keep no state of their own.
#include "real.h"

#include <cstring>
#include <utility>

#include "run_time_error.h"

namespace {

using u128 = unsigned __int128;

constexpr int mantissa_bits = 40;
constexpr uint64_t hidden_bit = uint64_t(1) << (mantissa_bits - 1);
constexpr uint64_t mantissa_limit = uint64_t(1) << mantissa_bits;
// The magnitude is m * 2^(e - exponent_bias) for the 40-bit integer m.
constexpr int exponent_bias = 128 + mantissa_bits;

struct Unpacked {
    bool negative = false;
    int exponent = 0;  // 0: the value zero
    uint64_t mantissa = 0;
};

Unpacked unpack(Real value) {
    const auto b = value.bytes();
    Unpacked u;
    u.exponent = b[0];
    if (u.exponent == 0) return u;
    u.negative = (b[5] & 0x80) != 0;
    u.mantissa = hidden_bit | uint64_t(b[5] & 0x7F) << 32;
    for (int i = 1; i <= 4; ++i) u.mantissa |= uint64_t(b[i]) << (8 * (i - 1));
    return u;
}

Real pack(bool negative, int exponent, uint64_t mantissa) {
    std::array<uint8_t, 6> b{};
    b[0] = uint8_t(exponent);
    for (int i = 0; i < 5; ++i) b[1 + i] = uint8_t(mantissa >> (8 * i));
    b[5] = uint8_t((b[5] & 0x7F) | (negative ? 0x80 : 0));
    return Real::from_bytes(b);
}

int bit_length(u128 x) {
    const auto high = uint64_t(x >> 64);
    if (high != 0) return 128 - __builtin_clzll(high);
    const auto low = uint64_t(x);
    return low == 0 ? 0 : 64 - __builtin_clzll(low);
}

enum class Fit { ok, overflow };

// Rounds magnitude * 2^scale to the type. The magnitude is exact, or carries the fact that
// nonzero bits were dropped as a 1 at least two places below the last kept bit, which is all
// that rounding to nearest needs. Too small for the type gives zero.
Fit round_to_real(bool negative, u128 magnitude, int scale, Real& result) {
    result = Real();
    if (magnitude == 0) return Fit::ok;
    const int length = bit_length(magnitude);
    uint64_t mantissa;
    if (length > mantissa_bits) {
        const int drop = length - mantissa_bits;
        mantissa = uint64_t(magnitude >> drop);
        const u128 rest = magnitude & ((u128(1) << drop) - 1);
        const u128 half = u128(1) << (drop - 1);
        if (rest > half || (rest == half && (mantissa & 1) != 0)) ++mantissa;
        scale += drop;
        if (mantissa == mantissa_limit) {
            mantissa >>= 1;
            ++scale;
        }
    } else {
        mantissa = uint64_t(magnitude) << (mantissa_bits - length);
        scale -= mantissa_bits - length;
    }
    const int exponent = scale + exponent_bias;
    if (exponent > 255) return Fit::overflow;
    if (exponent < 1) return Fit::ok;
    result = pack(negative, exponent, mantissa);
    return Fit::ok;
}

Real checked_result(bool negative, u128 magnitude, int scale) {
    Real result;
    if (round_to_real(negative, magnitude, scale, result) == Fit::overflow) {
        error_exit(error_code::floating_point_overflow);
    }
    return result;
}

// The magnitude of a as compared with b's: -1, 0 or 1.
int compare_magnitudes(const Unpacked& a, const Unpacked& b) {
    if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
    if (a.mantissa != b.mantissa) return a.mantissa < b.mantissa ? -1 : 1;
    return 0;
}

Real add_unpacked(Unpacked a, Unpacked b) {
    if (b.exponent == 0) return pack(a.negative, a.exponent, a.mantissa);
    if (a.exponent == 0) return pack(b.negative, b.exponent, b.mantissa);
    if (compare_magnitudes(a, b) < 0) std::swap(a, b);
    // The larger goes 65 bits up; the smaller is aligned below it, and whatever falls off its
    // end is kept as one sticky bit under the 64 guard bits.
    const int gap = a.exponent - b.exponent;
    const u128 smaller = u128(b.mantissa) << 64;
    u128 aligned = 0;
    bool dropped = true;
    if (gap < 104) {
        aligned = smaller >> gap;
        dropped = gap > 0 && (smaller & ((u128(1) << gap) - 1)) != 0;
    }
    const u128 larger = u128(a.mantissa) << 65;
    const u128 other = (aligned << 1) | (dropped ? 1 : 0);
    const u128 magnitude = a.negative == b.negative ? larger + other : larger - other;
    return checked_result(a.negative, magnitude, a.exponent - exponent_bias - 65);
}

// ---- Exact decimal work: a small unsigned big number, 32-bit limbs, lowest first. ----

struct BigNumber {
    static constexpr int capacity = 64;  // 2048 bits; the readers below stay under 1000
    uint32_t limb[capacity] = {};
    int size = 0;  // limbs in use; the top one is nonzero

    bool is_zero() const { return size == 0; }

    void trim() {
        while (size > 0 && limb[size - 1] == 0) --size;
    }

    void multiply_add(uint32_t factor, uint32_t addend) {
        uint64_t carry = addend;
        for (int i = 0; i < size; ++i) {
            const uint64_t t = uint64_t(limb[i]) * factor + carry;
            limb[i] = uint32_t(t);
            carry = t >> 32;
        }
        if (carry != 0 && size < capacity) limb[size++] = uint32_t(carry);
    }

    // Divides in place; gives the remainder.
    uint32_t divide(uint32_t divisor) {
        uint64_t rest = 0;
        for (int i = size - 1; i >= 0; --i) {
            const uint64_t t = (rest << 32) | limb[i];
            limb[i] = uint32_t(t / divisor);
            rest = t % divisor;
        }
        trim();
        return uint32_t(rest);
    }

    int bits() const {
        return size == 0 ? 0 : 32 * (size - 1) + (32 - __builtin_clz(limb[size - 1]));
    }

    void shift_left(int count) {
        const int whole = count / 32;
        const int part = count % 32;
        if (size == 0 || count == 0) return;
        const int new_size = size + whole + 1 <= capacity ? size + whole + 1 : capacity;
        for (int i = new_size - 1; i >= 0; --i) {
            const int from = i - whole;
            const uint64_t high = from >= 0 && from < size ? limb[from] : 0;
            const uint64_t low = from - 1 >= 0 && from - 1 < size ? limb[from - 1] : 0;
            limb[i] = part == 0 ? uint32_t(high) : uint32_t((high << part) | (low >> (32 - part)));
        }
        size = new_size;
        trim();
    }

    void shift_right_one() {
        for (int i = 0; i < size; ++i) {
            limb[i] = (limb[i] >> 1) | (i + 1 < size ? limb[i + 1] << 31 : 0);
        }
        trim();
    }

    friend int compare(const BigNumber& a, const BigNumber& b) {
        if (a.size != b.size) return a.size < b.size ? -1 : 1;
        for (int i = a.size - 1; i >= 0; --i) {
            if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
        }
        return 0;
    }

    // a -= b, for a >= b.
    void subtract(const BigNumber& b) {
        int64_t borrow = 0;
        for (int i = 0; i < size; ++i) {
            int64_t t = int64_t(limb[i]) - (i < b.size ? b.limb[i] : 0) - borrow;
            borrow = t < 0 ? 1 : 0;
            limb[i] = uint32_t(t + (borrow << 32));
        }
        trim();
    }
};

BigNumber big_from(uint64_t value) {
    BigNumber n;
    n.limb[0] = uint32_t(value);
    n.limb[1] = uint32_t(value >> 32);
    n.size = 2;
    n.trim();
    return n;
}

void multiply_by_power_of_ten(BigNumber& n, int power) {
    for (; power >= 9; power -= 9) n.multiply_add(1000000000, 0);
    for (; power > 0; --power) n.multiply_add(10, 0);
}

// A value to 12 significant digits: digit[0].digit[1]...digit[11] * 10^exponent.
struct Digits12 {
    bool negative = false;
    uint8_t digit[12] = {};
    int exponent = 0;
};

// Adds one at digit `last`, carrying to the left; a carry out of the first digit makes a new
// leading 1. With last -1 the value was below the first digit kept: it becomes 1 there.
void round_up_at(Digits12& d, int last) {
    bool carry = true;
    for (int i = last; carry && i >= 0; --i) {
        carry = d.digit[i] == 9;
        d.digit[i] = carry ? 0 : uint8_t(d.digit[i] + 1);
    }
    if (carry) {
        d.digit[0] = 1;
        ++d.exponent;
    }
}

// The exact decimal expansion of the value, rounded half up to 12 significant digits.
Digits12 twelve_digits(Real value) {
    Digits12 d;
    const Unpacked u = unpack(value);
    if (u.exponent == 0) return d;
    d.negative = u.negative;
    // magnitude = m * 2^k; for k < 0 it is m * 5^-k / 10^-k.
    const int k = u.exponent - exponent_bias;
    BigNumber n = big_from(u.mantissa);
    int decimal_shift = 0;
    if (k >= 0) {
        n.shift_left(k);
    } else {
        for (int i = 0; i < -k; ++i) n.multiply_add(5, 0);
        decimal_shift = -k;
    }
    // At most 2^40 * 5^168, under 140 decimal digits.
    char text[160];
    int length = 0;
    while (!n.is_zero()) text[length++] = char(n.divide(10));
    d.exponent = length - 1 - decimal_shift;
    for (int i = 0; i < 12; ++i) d.digit[i] = i < length ? uint8_t(text[length - 1 - i]) : 0;
    if (length > 12 && text[length - 13] >= 5) round_up_at(d, 11);
    return d;
}

// Keeps the first `used` digits (at most 11), rounded half up on the next one, with a carry
// into a new leading digit; fewer than none leaves zero. Digits beyond become 0.
Digits12 round_to_digits(Digits12 d, int used) {
    if (used < 0) {
        const bool negative = d.negative;
        d = Digits12();
        d.negative = negative;
        return d;
    }
    const bool up = d.digit[used] >= 5;
    for (int i = used; i < 12; ++i) d.digit[i] = 0;
    if (up) round_up_at(d, used - 1);
    return d;
}

// The digit standing for 10^place.
char digit_at(const Digits12& d, int place) {
    const int index = d.exponent - place;
    return char('0' + (index >= 0 && index < 12 ? d.digit[index] : 0));
}

std::string right_aligned(std::string text, int width) {
    if (int(text.size()) < width) text.insert(0, size_t(width - int(text.size())), ' ');
    return text;
}

// ---- Reading a number token ----

// Digits of the mantissa kept exactly; any further nonzero digit only moves the value off a
// rounding boundary, and no boundary of the type needs more than about 130 digits to be told.
constexpr int kept_digits = 200;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// ---- The value type ----

Real real_fast::exact_from_int(int value) {
    const bool negative = value < 0;
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(int64_t(value)) : uint64_t(value);
    return checked_result(negative, magnitude, 0);
}

// Doubles are taken apart and put together through their bits, so that the type needs no
// maths library (only the sine does, in real_sine.cpp).
Real real_fast::from_unusual_double(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = int((bits >> 52) & 0x7FF);
    if (biased == 0x7FF)
        error_exit(error_code::floating_point_overflow);  // infinite or not a number
    uint64_t magnitude = bits & ((uint64_t(1) << 52) - 1);
    if (biased != 0) magnitude |= uint64_t(1) << 52;
    return checked_result((bits >> 63) != 0, magnitude, (biased == 0 ? 1 : biased) - 1075);
}

Real Real::from_parts(bool negative, uint64_t magnitude, int binary_exponent) {
    return checked_result(negative, magnitude, binary_exponent);
}

Real Real::from_bytes(const std::array<uint8_t, 6>& bytes) {
    Real r;
    // Exponent 0 is the value zero whatever the other bytes hold; keep one form of it.
    if (bytes[0] != 0) r.bytes_ = bytes;
    return r;
}

void real_fast::overflow() {
    error_exit(error_code::floating_point_overflow);
}

Real real_fast::exact_sum(Real a, Real b) {
    return add_unpacked(unpack(a), unpack(b));
}
Real real_fast::exact_product(Real a, Real b) {
    const Unpacked x = unpack(a);
    const Unpacked y = unpack(b);
    if (x.exponent == 0 || y.exponent == 0) return Real();
    return checked_result(x.negative != y.negative, u128(x.mantissa) * y.mantissa,
                          x.exponent + y.exponent - 2 * exponent_bias);
}

Real real_fast::exact_quotient(Real a, Real b) {
    const Unpacked x = unpack(a);
    const Unpacked y = unpack(b);
    if (x.exponent == 0) return Real();
    // A quotient of 64 or 65 bits, and the remainder as a sticky bit below it.
    const u128 dividend = u128(x.mantissa) << 64;
    const u128 quotient = dividend / y.mantissa;
    const bool inexact = dividend % y.mantissa != 0;
    return checked_result(x.negative != y.negative, (quotient << 1) | (inexact ? 1 : 0),
                          x.exponent - y.exponent - 64 - 1);
}


void real_fast::division_by_zero() {
    error_exit(error_code::division_by_zero);
}

bool operator==(Real a, Real b) {
    return a.bytes() == b.bytes();
}

Real real_abs(Real x) {
    return x.is_negative() ? -x : x;
}

// ---- Text forms ----

std::string real_fixed_text(Real value, int width, int decimals) {
    // Negative decimals are taken as 0: the value rounded to a whole number, no point.
    const int d = decimals < 0 ? 0 : decimals;
    const Digits12 exact = twelve_digits(value);
    int used = exact.exponent + (d > 11 ? 11 : d) + 1;
    if (used > 11) used = 11;
    const Digits12 shown = round_to_digits(exact, used);

    std::string text;
    if (shown.negative) text += '-';
    if (shown.exponent < 0) {
        text += '0';
    } else {
        for (int place = shown.exponent; place >= 0; --place) text += digit_at(shown, place);
    }
    if (d > 0) {
        text += '.';
        for (int place = -1; place >= -d; --place) text += digit_at(shown, place);
    }
    return right_aligned(std::move(text), width);
}

std::string real_scientific_text(Real value, int width) {
    const int significant = width < 8 ? 2 : (width > 17 ? 11 : width - 6);
    const Digits12 shown = round_to_digits(twelve_digits(value), significant);

    std::string text;
    text += shown.negative ? '-' : ' ';
    text += char('0' + shown.digit[0]);
    text += '.';
    for (int i = 1; i < significant; ++i) text += char('0' + shown.digit[i]);
    text += 'E';
    text += shown.exponent < 0 ? '-' : '+';
    const int power = shown.exponent < 0 ? -shown.exponent : shown.exponent;
    text += char('0' + power / 10);
    text += char('0' + power % 10);
    return right_aligned(std::move(text), width);
}

// ---- Reading ----

RealParse real_from_text(std::string_view token, Real& value) {
    value = Real();
    size_t i = 0;
    const size_t end = token.size();
    bool negative = false;
    if (i < end && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';

    const size_t integer_start = i;
    while (i < end && is_digit(token[i])) ++i;
    const size_t integer_end = i;
    if (integer_end == integer_start) return RealParse::invalid;

    size_t fraction_start = i;
    size_t fraction_end = i;
    if (i < end && token[i] == '.') {
        fraction_start = ++i;
        while (i < end && is_digit(token[i])) ++i;
        fraction_end = i;
        if (fraction_end == fraction_start) return RealParse::invalid;
    }

    int written_exponent = 0;
    if (i < end && (token[i] == 'E' || token[i] == 'e')) {
        ++i;
        bool exponent_negative = false;
        if (i < end && (token[i] == '+' || token[i] == '-')) exponent_negative = token[i++] == '-';
        const size_t exponent_start = i;
        while (i < end && is_digit(token[i])) {
            written_exponent = written_exponent * 10 + (token[i] - '0');
            if (written_exponent > 63) return RealParse::invalid;
            ++i;
        }
        if (i == exponent_start) return RealParse::invalid;
        if (exponent_negative) written_exponent = -written_exponent;
    }
    if (i != end) return RealParse::invalid;

    // The mantissa's digits as one integer, from its first nonzero digit on.
    const auto digit_of = [&](size_t n) {
        const size_t integer_count = integer_end - integer_start;
        return n < integer_count ? token[integer_start + n]
                                 : token[fraction_start + (n - integer_count)];
    };
    const size_t total = (integer_end - integer_start) + (fraction_end - fraction_start);
    size_t first = 0;
    while (first < total && digit_of(first) == '0') ++first;
    if (first == total) return RealParse::ok;
    const auto significant = int64_t(total - first);

    // The value lies in [10^magnitude, 10^(magnitude + 1)).
    const int64_t magnitude =
        significant - 1 + written_exponent - int64_t(fraction_end - fraction_start);
    if (magnitude >= 39) return RealParse::invalid;  // beyond 1.7E38
    if (magnitude <= -41) return RealParse::ok;      // below half the smallest, 2.9E-39

    const int kept = significant < kept_digits ? int(significant) : kept_digits;
    BigNumber numerator;
    for (int n = 0; n < kept; ++n) numerator.multiply_add(10, uint32_t(digit_of(first + n) - '0'));
    bool dropped = false;
    for (size_t n = first + size_t(kept); n < total && !dropped; ++n) dropped = digit_of(n) != '0';
    // value = numerator * 10^power
    int power = int(magnitude - (kept - 1));
    if (dropped) {
        numerator.multiply_add(10, 1);
        --power;
    }

    BigNumber denominator = big_from(1);
    if (power >= 0) {
        multiply_by_power_of_ten(numerator, power);
    } else {
        multiply_by_power_of_ten(denominator, -power);
    }
    // Scale so that the quotient has 43 or 44 bits: enough below the type's 40 for rounding.
    const int shift = 43 - (numerator.bits() - denominator.bits());
    if (shift > 0) {
        numerator.shift_left(shift);
    } else {
        denominator.shift_left(-shift);
    }
    denominator.shift_left(44);
    uint64_t quotient = 0;
    for (int bit = 44; bit >= 0; --bit) {
        if (compare(numerator, denominator) >= 0) {
            numerator.subtract(denominator);
            quotient |= uint64_t(1) << bit;
        }
        denominator.shift_right_one();
    }
    const u128 rounded_input = (u128(quotient) << 1) | (numerator.is_zero() ? 0 : 1);
    if (round_to_real(negative, rounded_input, -shift - 1, value) == Fit::overflow) {
        value = Real();
        return RealParse::invalid;
    }
    return RealParse::ok;
}
