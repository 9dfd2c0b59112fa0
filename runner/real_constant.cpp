// The real constant's rule: the exact decimal value in a big integer, cut to 40 bits.
#include "real_constant.h"

#include <cstdint>
#include <vector>

namespace runner {

namespace {

constexpr int mantissa_bits = 40;

// A non-negative integer, 32 bits a limb, lowest first.
struct Big {
    std::vector<uint32_t> limbs;

    void times_add(uint32_t factor, uint32_t add) {
        uint64_t carry = add;
        for (uint32_t& l : limbs) {
            uint64_t v = uint64_t(l) * factor + carry;
            l = uint32_t(v);
            carry = v >> 32;
        }
        if (carry) limbs.push_back(uint32_t(carry));
    }
    void divide_by(uint32_t divisor) {  // floor
        uint64_t rest = 0;
        for (size_t i = limbs.size(); i-- > 0;) {
            uint64_t v = (rest << 32) | limbs[i];
            limbs[i] = uint32_t(v / divisor);
            rest = v % divisor;
        }
        trim();
    }
    void shift_left(int bits) {
        for (; bits >= 32; bits -= 32) limbs.insert(limbs.begin(), 0);
        if (bits > 0) times_add(uint32_t(1) << bits, 0);
    }
    void trim() {
        while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
    }
    int bit_length() const {
        if (limbs.empty()) return 0;
        int n = int(limbs.size() - 1) * 32;
        for (uint32_t top = limbs.back(); top; top >>= 1) ++n;
        return n;
    }
    // The bits from `from` upward (at most 64 of them), the ones below cut off.
    uint64_t bits_from(int from) const {
        uint64_t r = 0;
        for (int b = bit_length() - 1; b >= from; --b) {
            r = (r << 1) | ((limbs[size_t(b / 32)] >> (b % 32)) & 1);
        }
        return r;
    }
};

}  // namespace

RealParse real_constant_from_text(std::string_view token, Real& value) {
    // The platform's reading decides validity and range; the rule below only moves a value
    // that is not exact to its neighbour toward zero.
    Real nearest;
    if (real_from_text(token, nearest) != RealParse::ok) {
        value = Real();
        return RealParse::invalid;
    }
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    Big digits;
    int exponent = 0;  // of ten
    bool after_point = false;
    for (; i < token.size(); ++i) {
        char c = token[i];
        if (c >= '0' && c <= '9') {
            digits.times_add(10, uint32_t(c - '0'));
            if (after_point) --exponent;
        } else if (c == '.') {
            after_point = true;
        } else {
            break;  // the exponent's letter
        }
    }
    if (i < token.size()) {
        ++i;
        bool down = false;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) down = token[i++] == '-';
        int e = 0;
        for (; i < token.size() && e < 1000; ++i) e = e * 10 + (token[i] - '0');
        exponent += down ? -e : e;
    }
    digits.trim();
    if (digits.limbs.empty()) {
        value = Real();
        return RealParse::ok;
    }
    // value = digits x 10^exponent = digits x 5^exponent x 2^exponent. With enough bits below
    // the point, floor(digits x 2^extra / 5^-exponent) keeps 40 correct leading bits.
    int binary_exponent = exponent;
    if (exponent >= 0) {
        for (int k = 0; k < exponent; ++k) digits.times_add(5, 0);
    } else {
        int extra = mantissa_bits + 8 + 3 * -exponent;
        digits.shift_left(extra);
        binary_exponent -= extra;
        for (int k = 0; k < -exponent; ++k) digits.divide_by(5);
    }
    int cut = digits.bit_length() - mantissa_bits;
    if (cut < 0) cut = 0;
    uint64_t mantissa = digits.bits_from(cut);
    value = Real::from_parts(negative, mantissa, binary_exponent + cut);
    return RealParse::ok;
}

}  // namespace runner
