// Unit tests of the 6-byte real: its bytes, the rounding of every operation, the range limits,
// the fixed and scientific text forms, the reading of number tokens, and the sums that the sine
// and Ln(1+X) programs form in the type.
#include "real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <optional>
#include <string>
#include <vector>


namespace {

using Bytes = std::array<uint8_t, 6>;

Real two_to(int power) {
    return Real(std::ldexp(1.0, power));
}

// m * 2^power, m exact in a double.
double scaled(double m, int power) {
    return std::ldexp(m, power);
}

const Real largest = Real::from_bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
const Real smallest = Real::from_bytes({0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
// The sine program's 6.283, as the program holds it.
const Real factor = Real::from_bytes({0x83, 0x18, 0x04, 0x56, 0x0E, 0x49});

Real parsed(std::string_view token) {
    Real value;
    EXPECT_EQ(real_from_text(token, value), RealParse::ok) << token;
    return value;
}

TEST(RealLayout, BytesOfSimpleValues) {
    const struct {
        Real value;
        Bytes bytes;
    } cases[] = {
        {Real(0), {0, 0, 0, 0, 0, 0}},
        {Real(1), {0x81, 0, 0, 0, 0, 0}},
        {Real(-1), {0x81, 0, 0, 0, 0, 0x80}},
        {Real(0.5), {0x80, 0, 0, 0, 0, 0}},
        {Real(10), {0x84, 0, 0, 0, 0, 0x20}},
        {Real(-2.5), {0x82, 0, 0, 0, 0, 0xA0}},
        {Real(1) + two_to(-39), {0x81, 1, 0, 0, 0, 0}},  // the lowest mantissa bit
        {-Real(0), {0, 0, 0, 0, 0, 0}},                  // no negative zero
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.bytes(), c.bytes) << c.value.to_double();
        EXPECT_EQ(Real::from_bytes(c.bytes), c.value);
    }
    EXPECT_DOUBLE_EQ(largest.to_double(), scaled(1099511627775.0, 87));
    EXPECT_EQ(smallest.to_double(), std::ldexp(1.0, -128));
}

TEST(RealLayout, ZeroExponentIsZeroWhateverTheMantissa) {
    const Real odd = Real::from_bytes({0, 0x12, 0x34, 0x56, 0x78, 0x9A});
    EXPECT_TRUE(odd.is_zero());
    EXPECT_FALSE(odd.is_negative());
    EXPECT_EQ(odd, Real(0));
    EXPECT_EQ(odd + Real(1), Real(1));
}

// The factor is the neighbour just below 6.283, one step under the value nearest to it: the
// program must build it from its bytes to give its known results.
TEST(RealLayout, TheSineFactor) {
    EXPECT_EQ(factor.to_double(), 107941118083.0 / 17179869184.0);  // / 2^34, exact
    EXPECT_LT(factor.to_double(), 6.283);
    const Real nearest = Real(6.283);
    EXPECT_GT(nearest.to_double(), 6.283);
    EXPECT_EQ(nearest - factor, two_to(-37));
    EXPECT_EQ(parsed("6.283"), nearest);
}

TEST(RealArithmetic, RoundsToNearestEvenFromTheExactResult) {
    const Real one = 1;
    const struct {
        const char* what;
        Real result;
        double expected;
    } cases[] = {
        {"tie, even below", one + two_to(-40), 1.0},
        {"tie, even above", (one + two_to(-39)) + two_to(-40), 1.0 + std::ldexp(1.0, -38)},
        // 2^-40 + 2^-79 fills all 40 bits; in a double the sum would first round to the tie.
        {"just above the tie", one + (two_to(-40) + two_to(-79)), 1.0 + std::ldexp(1.0, -39)},
        {"tie just under a power of two", one - two_to(-41), 1.0},
        {"just past that tie", one - (two_to(-41) + two_to(-80)), 1.0 - std::ldexp(1.0, -40)},
        {"far smaller addend", one + two_to(-100), 1.0},
        {"far smaller subtrahend", one - two_to(-100), 1.0},
        {"exact cancellation", Real(0.1) - Real(0.1), 0.0},
        {"sum of opposite signs", Real(-2.5) + Real(1), -1.5},
        {"product tie, even below", (one + two_to(-20)) * (one + two_to(-20)),
         1.0 + std::ldexp(1.0, -19)},
        {"product tie, even above", (one + two_to(-20)) * (one + Real(3) * two_to(-20)),
         1.0 + std::ldexp(1.0, -18) + std::ldexp(1.0, -38)},
        {"signed product", Real(-3) * Real(0.5), -1.5},
        {"one third", Real(1) / Real(3), scaled(733007751851.0, -41)},
        {"two thirds", Real(2) / Real(3), scaled(733007751851.0, -40)},
        {"exact quotient", Real(10) / Real(-4), -2.5},
        // The first 64 bits of this quotient end exactly halfway; only the remainder says
        // that the true value lies above.
        {"quotient just above a tie", Real(618242865681.0) / Real(863528944665.0),
         scaled(787194481211.0, -40)},
        {"from a double", Real(0.1), scaled(879609302221.0, -43)},
        {"double at a tie", Real(1.0 + std::ldexp(1.0, -40)), 1.0},
        {"double past a tie", Real(1.0 + std::ldexp(1.0, -40) + std::ldexp(1.0, -52)),
         1.0 + std::ldexp(1.0, -39)},
        {"largest integer", Real(2147483647), 2147483647.0},
        {"lowest integer", Real(-2147483647 - 1), -2147483648.0},
        {"magnitude", real_abs(Real(-2.5)), 2.5},
        {"negation", -Real(2.5), -2.5},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result.to_double(), c.expected) << c.what;
}

// The arithmetic goes through the host's double and falls back on the exact integer routines
// only at a tie of its second rounding. Random operands, many of them with few bits set (whose
// sums, products and quotients land on ties), must give the exact routines' bytes.
TEST(RealArithmetic, TheFastPathGivesTheExactResultsBytes) {
    std::mt19937_64 random(19);
    auto operand = [&]() {
        Bytes b;
        // Exponents kept where no product or quotient overflows.
        b[0] = uint8_t(70 + random() % 121);
        uint64_t mantissa = random();
        // Half of them with only a few high bits: exact halves are then common.
        if (random() % 2) mantissa &= ~((uint64_t(1) << (random() % 40)) - 1);
        for (int i = 1; i <= 5; ++i) b[size_t(i)] = uint8_t(mantissa >> (8 * (i - 1)));
        return Real::from_bytes(b);
    };
    for (int i = 0; i < 300000; ++i) {
        Real a = operand(), b = operand();
        ASSERT_EQ((a + b).bytes(), real_fast::exact_sum(a, b).bytes()) << i;
        ASSERT_EQ((a - b).bytes(), real_fast::exact_sum(a, -b).bytes()) << i;
        ASSERT_EQ((a * b).bytes(), real_fast::exact_product(a, b).bytes()) << i;
        ASSERT_EQ((a / b).bytes(), real_fast::exact_quotient(a, b).bytes()) << i;
        ASSERT_EQ(a < b, a.to_double() < b.to_double()) << i;
        // The interpreter's quick way: the same word, or unsure where only the routine knows.
        const uint64_t quick = real_fast::quick_word(a.to_double() * b.to_double());
        if (quick != real_fast::unsure_word) {
            ASSERT_EQ(quick, RealWord::get(a * b)) << i;
        }
        const uint64_t quick_sum = real_fast::quick_word(a.to_double() + b.to_double());
        if (quick_sum != real_fast::unsure_word) {
            ASSERT_EQ(quick_sum, RealWord::get(a + b)) << i;
        }
    }
}

// An integer becomes a real through the double: the exact routine's bytes for every 16-bit
// integer, the powers of two and their neighbours, and the ends of the 32 bits.
TEST(RealArithmetic, TheIntegerConversionGivesTheExactRoutinesBytes) {
    std::vector<int> values;
    for (int v = -32768; v <= 32767; ++v) values.push_back(v);
    for (int k = 15; k < 31; ++k)
        for (int d = -1; d <= 1; ++d) {
            values.push_back((1 << k) + d);
            values.push_back(-(1 << k) - d);
        }
    values.push_back(INT32_MAX);
    values.push_back(INT32_MIN);
    values.push_back(INT32_MIN + 1);
    for (int v : values) ASSERT_EQ(Real(v).bytes(), real_fast::exact_from_int(v).bytes()) << v;
}

// The sine through the double, checked against the long double's sine rounded once to the
// type, over the angles the programs use and well beyond.
TEST(RealSine, TheDoublesSineGivesTheLongDoublesBytes) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        double angle = std::ldexp(double(random() % (uint64_t(1) << 40)), -33 - int(random() % 30));
        if (random() % 2) angle = -angle;
        Real x(angle);
        const long double s = std::sin(static_cast<long double>(x.to_double()));
        Real expected;
        if (s != 0) {
            int exponent = 0;
            const long double fraction = std::frexp(std::fabs(s), &exponent);
            expected = Real::from_parts(s < 0, uint64_t(std::ldexp(fraction, 64)), exponent - 64);
        }
        ASSERT_EQ(real_sine(x).bytes(), expected.bytes()) << angle;
    }
}

TEST(RealArithmetic, ComparisonsFollowTheValues) {
    const std::vector<Real> ascending = {
        -largest, Real(-1e30), Real(-1),  Real(-0.5), -smallest,
        Real(0),  smallest,    Real(0.5), Real(1),    Real(1) + two_to(-39),
        Real(2),  largest};
    for (size_t i = 0; i < ascending.size(); ++i) {
        for (size_t j = 0; j < ascending.size(); ++j) {
            const Real a = ascending[i];
            const Real b = ascending[j];
            EXPECT_EQ(a < b, i < j) << i << " " << j;
            EXPECT_EQ(a == b, i == j) << i << " " << j;
            EXPECT_EQ(a >= b, i >= j) << i << " " << j;
        }
    }
}

TEST(RealRange, TooSmallBecomesZero) {
    const Real cases[] = {
        smallest / Real(2),
        smallest * smallest,
        smallest * (Real(1) - two_to(-40)),  // lands one binade under the smallest
        Real(1e-39),                         // under half the smallest
        Real(1e-300),
    };
    for (const Real& r : cases) EXPECT_TRUE(r.is_zero()) << r.to_double();
    // Rounding up to the smallest value keeps it.
    EXPECT_EQ(smallest * (Real(1) - two_to(-41)), smallest);
}

TEST(RealRangeDeathTest, TooLargeIsRuntimeError205) {
    EXPECT_EXIT(largest + largest, testing::ExitedWithCode(205), "");
    EXPECT_EXIT(largest * Real(2), testing::ExitedWithCode(205), "");
    EXPECT_EXIT(largest / Real(0.5), testing::ExitedWithCode(205), "");
    // Largest plus half its last step is a tie that rounds up to 2^127.
    EXPECT_EXIT(largest + two_to(86), testing::ExitedWithCode(205), "");
    EXPECT_EXIT(Real(3e37) * factor, testing::ExitedWithCode(205), "");  // the sine program's
    EXPECT_EXIT(Real(1e39), testing::ExitedWithCode(205), "");
    EXPECT_EXIT((void)Real(HUGE_VAL), testing::ExitedWithCode(205), "");
}

TEST(RealRangeDeathTest, DivisionByZeroIsRuntimeError200) {
    EXPECT_EXIT(Real(1) / Real(0), testing::ExitedWithCode(200), "");
    EXPECT_EXIT(Real(0) / Real(0), testing::ExitedWithCode(200), "");
}

TEST(RealText, FixedForm) {
    const struct {
        Real value;
        int width;
        int decimals;
        const char* expected;
    } cases[] = {
        {Real(0.5), 8, 4, "  0.5000"},
        {Real(-0.00001), 8, 4, " -0.0000"},  // negative, though every digit shown is 0
        {Real(-0.000004), 0, 4, "-0.0000"},  // not even a digit to round
        {Real(0.00005), 0, 4, "0.0001"},     // half up on the first digit, none kept
        {Real(0.0000499), 0, 4, "0.0000"},
        {Real(9.99995), 0, 4, "10.0000"},  // the carry makes a new leading digit
        {Real(-2.5), 0, 0, "-3"},          // half up on the magnitude; no point
        {Real(1234.5), 2, -3, "1235"},     // negative decimals as 0; never cut
        {Real(0), 8, 4, "  0.0000"},
        {Real(0), 3, 0, "  0"},
        {Real(12.5), 10, 1, "      12.5"},
        {Real(1) / Real(3), 0, 15, "0.333333333330000"},  // 11 digits at most, then zeros
        {Real(123456789012.0), 0, 0, "123456789010"},
        {Real(1e20), 0, 2, "100000000000000000000.00"},
        // Rounded to 12 digits first (...015), then half up at the 11th.
        {Real(1.234567890149), 0, 10, "1.2345678902"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(real_fixed_text(c.value, c.width, c.decimals), c.expected)
            << c.value.to_double() << " " << c.width << ":" << c.decimals;
    }
}

TEST(RealText, ScientificForm) {
    const struct {
        Real value;
        int width;
        const char* expected;
    } cases[] = {
        {Real(0), 17, " 0.0000000000E+00"},
        {Real(1), 17, " 1.0000000000E+00"},
        {Real(0.000123456789), 17, " 1.2345678900E-04"},
        {Real(-1.5e-10), 12, "-1.50000E-10"},
        {Real(2.5), 9, " 2.50E+00"},
        {Real(9.99999999999), 8, " 1.0E+01"},  // carry into a new leading digit
        {Real(0.995), 8, " 1.0E+00"},          // ... which can turn the exponent's sign
        {Real(123), 5, " 1.2E+02"},            // two digits at least, never cut
        {Real(123), 20, "    1.2300000000E+02"},
        {largest, 17, " 1.7014118346E+38"},
        {-largest, 17, "-1.7014118346E+38"},
        {smallest, 17, " 2.9387358771E-39"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(real_scientific_text(c.value, c.width), c.expected)
            << c.value.to_double() << " " << c.width;
    }
}

// The token grammar in one table: a value read, or refused (the value then is 0).
TEST(RealFromText, Tokens) {
    const std::optional<Real> invalid;
    const struct {
        const char* token;
        std::optional<Real> expected;
    } cases[] = {
        {"30", Real(30)},
        {"+30", Real(30)},
        {"30.0", Real(30)},
        {"3E1", Real(30)},
        {"3e+1", Real(30)},
        {"300E-1", Real(30)},
        {"00012", Real(12)},
        {"-0.5", Real(-0.5)},
        {"1E-3", Real(0.001)},
        {"-0", Real(0)},
        {"0.000", Real(0)},
        {"0.99999999999999", Real(1)},  // rounds up into the next power of two
        {"1.7E38", Real(1.7e38)},
        {"1E-63", Real(0)},    // too small for the type
        {"1E-0063", Real(0)},  // the exponent's leading zeros count for nothing
        {"0.0000000000000000000000000000000000000029387358770557188", smallest},
        // 1 + 2^-40 exactly: halfway, so to the even neighbour 1; a hair either side decides.
        {"1.0000000000009094947017729282379150390625", Real(1)},
        {"1.00000000000090949470177292823791503906250000001", Real(1) + two_to(-39)},
        {"1.00000000000090949470177292823791503906249999999", Real(1)},
        {"-2.5e+2", Real(-250)},
        {"", invalid},                  // nothing to read
        {"+", invalid},                 // a sign without digits
        {".5", invalid},                // a point needs a digit before it
        {"5.", invalid},                // ... and one after it
        {"-.5", invalid},               // ... with a sign as well
        {"1.e5", invalid},              // no digit after the point
        {"1e", invalid},                // an exponent letter without digits
        {"1e+", invalid},               // an exponent sign without digits
        {"e5", invalid},                // no mantissa
        {"1,5", invalid},               // a comma is no decimal point
        {"30deg", invalid},             // letters after the number
        {"abc", invalid},               // no number at all
        {"$10", invalid},               // hexadecimal is for integers only
        {"1.5.2", invalid},             // a second point
        {"--1", invalid},               // one sign at most
        {"+-1", invalid},               // ... of either kind
        {"1e1.5", invalid},             // a whole exponent only
        {"1e64", invalid},              // exponent written beyond 63
        {"1e-64", invalid},             // ... either way, though the value would only be too small
        {"1E0064", invalid},            // leading zeros do not bring it into range
        {"2e38", invalid},              // too large for the type
        {"1.70141183461E38", invalid},  // past the largest value once rounded
        {"99999999999999999999999999999999999999999", invalid},  // 41 digits
        {" 1", invalid},  // blanks end a token and never stand in one
        {"1 ", invalid},
        {"0x10", invalid},  // no C-style hexadecimal
        {"1E", invalid},    // either letter
    };
    for (const auto& c : cases) {
        Real value = Real(7);
        RealParse result = real_from_text(c.token, value);
        if (c.expected) {
            EXPECT_EQ(result, RealParse::ok) << '"' << c.token << '"';
            EXPECT_EQ(value, *c.expected) << '"' << c.token << '"';
        } else {
            EXPECT_EQ(result, RealParse::invalid) << '"' << c.token << '"';
            EXPECT_TRUE(value.is_zero()) << '"' << c.token << '"';
        }
    }

    // A last nonzero digit far beyond any that can be kept exactly still lifts a tie.
    const std::string long_tie =
        "1.0000000000009094947017729282379150390625" + std::string(300, '0');
    EXPECT_EQ(parsed(long_tie), Real(1));
    EXPECT_EQ(parsed(long_tie + "1"), Real(1) + two_to(-39));
}

// The sine of radians against known values (the programs' own results are checked end to end).
TEST(RealSine, KnownValues) {
    const struct {
        const char* radians;
        const char* expected;
    } cases[] = {
        {"0", " 0.0000000000E+00"},
        {"0.5", " 4.7942553860E-01"},
        {"1", " 8.4147098481E-01"},
        {"-2", "-9.0929742683E-01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(real_scientific_text(real_sine(parsed(c.radians)), 17), c.expected) << c.radians;
    }
}

}  // namespace
