// End-to-end tests of `lnplus`: Ln(1+X) as the sum of twenty terms of its series, and the
// question that repeats until X lies between -1 and 1.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "calc_support.h"
#include "terminal_session.h"

namespace {

using e2e::TerminalSession;

// The result line on row 18, from column 10; each number right-aligned in 8 columns.
std::string result_line(const char* x_text, const char* sum_text) {
    return std::string(9, ' ') + "While X is" + x_text + ",  Ln(1+X) equals" + sum_text;
}

// Waits for the first question, with the cursor where the answer is echoed.
void start(TerminalSession& session) {
    ASSERT_TRUE(session.wait_for_cursor(36, 12)) << session.screen_text();
    EXPECT_EQ(calc::row(session, 6),
              " This program calulates Ln(1+X) for any value of 'X' between -1 and 1.");
    EXPECT_EQ(calc::row(session, 8), "         The number entered must be of the form : '0._____'");
    EXPECT_EQ(calc::row(session, 12), "         Number between -1 and 1 ?");
}

struct LnCase {
    const char* typed;
    const char* x_text;
    const char* sum_text;
};

void PrintTo(const LnCase& c, std::ostream* out) {
    *out << c.typed;
}

const LnCase ln_cases[] = {
    {"0.5", "  0.5000", "  0.4055"},
    {"1", "  1.0000", "  0.6688"},    // the twenty-term sum, not Ln 2 (0.6931)
    {"-1", " -1.0000", " -3.5977"},   // minus the sum of 1/n; no logarithm, so no error
    {"0.9", "  0.9000", "  0.6390"},  // Ln 1.9 is 0.6419: twenty terms are too few here
    {"-0.9", " -0.9000", " -2.2633"},
    {"-0.5", " -0.5000", " -0.6931"},
    {"0", "  0.0000", "  0.0000"},
    {"-0.00001", " -0.0000", " -0.0000"},  // a negative value keeps its sign at four places
    {"1E-3", "  0.0010", "  0.0010"},
};

class LnSeries : public ::testing::TestWithParam<LnCase> {};

TEST_P(LnSeries, WritesXAndTheSumOnRow18) {
    TerminalSession session("lnplus");
    start(session);
    session.type_line(GetParam().typed);
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(calc::row(session, 12),
              std::string("         Number between -1 and 1 ? ") + GetParam().typed);
    EXPECT_EQ(calc::row(session, 14), "") << "an accepted number brings no message";
    EXPECT_EQ(calc::row(session, 18), result_line(GetParam().x_text, GetParam().sum_text));
}

INSTANTIATE_TEST_SUITE_P(CalcLnPlus, LnSeries, ::testing::ValuesIn(ln_cases));

TEST(CalcLnPlus, AsksAgainUntilTheNumberIsInRange) {
    TerminalSession session("lnplus");
    start(session);
    session.type_line("1.5");
    ASSERT_TRUE(session.wait_for_text_at(10, 16, "New Number ?"));
    ASSERT_TRUE(session.wait_for_cursor(24, 16));
    EXPECT_EQ(calc::row(session, 14), "         Number out of Specified Boundary!!");

    session.type("-2");
    ASSERT_TRUE(session.wait_for_text_at(24, 16, "-2"));
    session.press(e2e::Key::enter);
    // Asked again at the same place: the blanks after the question wipe the refused answer.
    ASSERT_TRUE(session.wait_for_text_at(10, 16, "New Number ?          "));
    ASSERT_TRUE(session.wait_for_cursor(24, 16));

    session.type_line("0.25");
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(calc::row(session, 12), "         Number between -1 and 1 ? 1.5");
    EXPECT_EQ(calc::row(session, 14), "         Number out of Specified Boundary!!");
    EXPECT_EQ(calc::row(session, 16), "         New Number ?  0.25");
    EXPECT_EQ(calc::row(session, 18), result_line("  0.2500", "  0.2231"));
}

}  // namespace
