// End-to-end tests of `sine`: the angle typed in degrees, its sine in scientific form.
//
// The expected digits come from exact arithmetic on the 6-byte real: the product of the angle
// and the factor (the real nearest below 6.283) rounded to 40 bits, then the quotient by 360
// rounded, then the sine rounded. 180 and 360 degrees tell that order and that factor apart
// from the alternatives (factor / 360 first, or the real nearest to 6.283).
#include <gtest/gtest.h>

#include <ostream>

#include "calc_support.h"
#include "terminal_session.h"

namespace {

using e2e::TerminalSession;

struct SineCase {
    const char* typed;
    const char* result;  // the 17 characters after "The Sine of this angle is : "
};

void PrintTo(const SineCase& c, std::ostream* out) {
    *out << c.typed;
}

const SineCase sine_cases[] = {
    {"0", " 0.0000000000E+00"},
    {"30", " 4.9998662655E-01"},   // not 0.5: the factor is 6.283,
                                   // not 2 pi
    {"-30", "-4.9998662655E-01"},  // the sign takes the blank's place
    {"90", " 9.9999999893E-01"},
    {"180", " 9.2653591756E-05"},
    {"360", "-1.8530718272E-04"},
    {"30 60", " 4.9998662655E-01"},  // the first number of the line; the rest is dropped
};

class SineAngles : public ::testing::TestWithParam<SineCase> {};

TEST_P(SineAngles, WritesTheSineOnRowFive) {
    TerminalSession session("sine");
    ASSERT_TRUE(session.wait_for_cursor(31, 3)) << session.screen_text();
    session.type_line(GetParam().typed);
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(calc::row(session, 1), "This program calculates the sine of an angle.");
    EXPECT_EQ(calc::row(session, 2), "");
    EXPECT_EQ(calc::row(session, 3),
              std::string("Enter the Angle (in degrees): ") + GetParam().typed);
    EXPECT_EQ(calc::row(session, 4), "");
    EXPECT_EQ(calc::row(session, 5),
              std::string("The Sine of this angle is : ") + GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(CalcSine, SineAngles, ::testing::ValuesIn(sine_cases));

TEST(CalcSine, BlankLinesBeforeTheNumberMoveTheResultDown) {
    TerminalSession session("sine");
    ASSERT_TRUE(session.wait_for_cursor(31, 3));
    session.press(e2e::Key::enter);
    session.type_line("   ");
    ASSERT_TRUE(session.wait_for_cursor(1, 5));
    ASSERT_TRUE(session.running()) << "a line without a number must not end the reading";
    session.type_line("90");
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(calc::row(session, 5), "90");
    EXPECT_EQ(calc::row(session, 7), "The Sine of this angle is :  9.9999999893E-01");
}

TEST(CalcSine, AProductBeyondTheRealRangeIsError205) {
    // 3E37 x 6.283 is about 1.9E38, above the largest real (about 1.7E38).
    TerminalSession session("sine");
    ASSERT_TRUE(session.wait_for_cursor(31, 3));
    session.type_line("3E37");
    EXPECT_EQ(session.wait_for_exit(), 205);
    EXPECT_TRUE(calc::has_runtime_error(session.screen_text(), 205));
    EXPECT_EQ(session.screen_text().find("The Sine"), std::string::npos);
}

}  // namespace
