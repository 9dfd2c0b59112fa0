// End-to-end tests of the arithmetic drills: `timestables` on the screen, `multiply` and
// `sumto100` on standard input and output.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "calc_support.h"
#include "terminal_session.h"

namespace {

using e2e::TerminalSession;

// Checks three small arithmetic programs by their complete results. `timestables` is driven in a
// terminal session and read by screen row, while `multiply` and `sumto100` run on pipes and are
// compared as one text after carriage returns are taken out. `multiply` is also run once at a
// terminal, where the typed answers become part of the picture. The case tables concentrate on
// 16-bit wrapping and on unusual input.
struct TableCase {
    const char* typed;
    // Must hold twelve entries, since the test indexes 0 to 11 without looking at the size.
    std::vector<std::string> lines;  // rows 8 to 19
};

void PrintTo(const TableCase& c, std::ostream* out) {
    *out << c.typed;
}

// Wrapping takes off 65536: 3000 x 11 = 33000 becomes -32536, while 3000 x 10 = 30000 still fits
// below 32768. The typed 65543 is reduced before the first line is written, so the lines show 7 as
// the factor.
const TableCase table_cases[] = {
    {"7",
     {"7 x 1 = 7", "7 x 2 = 14", "7 x 3 = 21", "7 x 4 = 28", "7 x 5 = 35", "7 x 6 = 42",
      "7 x 7 = 49", "7 x 8 = 56", "7 x 9 = 63", "7 x 10 = 70", "7 x 11 = 77", "7 x 12 = 84"}},
    {"-3",
     {"-3 x 1 = -3", "-3 x 2 = -6", "-3 x 3 = -9", "-3 x 4 = -12", "-3 x 5 = -15", "-3 x 6 = -18",
      "-3 x 7 = -21", "-3 x 8 = -24", "-3 x 9 = -27", "-3 x 10 = -30", "-3 x 11 = -33",
      "-3 x 12 = -36"}},
    {"0",
     {"0 x 1 = 0", "0 x 2 = 0", "0 x 3 = 0", "0 x 4 = 0", "0 x 5 = 0", "0 x 6 = 0", "0 x 7 = 0",
      "0 x 8 = 0", "0 x 9 = 0", "0 x 10 = 0", "0 x 11 = 0", "0 x 12 = 0"}},
    // 16-bit products wrap: 33000 and more come out negative.
    {"3000",
     {"3000 x 1 = 3000", "3000 x 2 = 6000", "3000 x 3 = 9000", "3000 x 4 = 12000",
      "3000 x 5 = 15000", "3000 x 6 = 18000", "3000 x 7 = 21000", "3000 x 8 = 24000",
      "3000 x 9 = 27000", "3000 x 10 = 30000", "3000 x 11 = -32536", "3000 x 12 = -29536"}},
    // A typed number beyond 16 bits keeps its low 16 bits: 65543 is 7.
    {"65543",
     {"7 x 1 = 7", "7 x 2 = 14", "7 x 3 = 21", "7 x 4 = 28", "7 x 5 = 35", "7 x 6 = 42",
      "7 x 7 = 49", "7 x 8 = 56", "7 x 9 = 63", "7 x 10 = 70", "7 x 11 = 77", "7 x 12 = 84"}},
};

class TimesTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(TimesTables, WriteTwelveLinesFromRow8) {
    TerminalSession session("timestables");
    // The question ends in column 33 and a blank follows, so the cursor in column 35 means that
    // the program is ready for the number.
    ASSERT_TRUE(session.wait_for_cursor(35, 5)) << session.screen_text();
    EXPECT_EQ(calc::row(session, 3), "                             TIMES TABLES.");
    EXPECT_EQ(calc::row(session, 5), " Which times tables do you want ?");
    session.type_line(GetParam().typed);
    ASSERT_EQ(session.wait_for_exit(), 0);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(calc::row(session, 8 + i), GetParam().lines[i]) << "row " << 8 + i;
    }
    // The row after the twelfth line must be empty, which catches a table that runs on too long.
    EXPECT_EQ(calc::row(session, 20), "");
}

// No name function is given, so the cases are numbered: typed text such as "-3" is not allowed in
// a test name.
INSTANTIATE_TEST_SUITE_P(CalcTimesTables, TimesTables, ::testing::ValuesIn(table_cases));

// Standard output as text lines, whatever line end the platform writes there.
std::string without_carriage_returns(std::string text) {
    // std::remove only moves the kept characters to the front; erase then cuts off what is left
    // behind them.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Piped input is not echoed, so each question, with its trailing blank, is followed directly by
// the line end that the program writes.
std::string multiply_output(const std::string& answer) {
    return "This program will multiply two numbers that you enter.\n\n"
           "What is your first number ? \n"
           "What is your second number ? \n"
           "The Answer is : " +
           answer + "\n";
}

struct MultiplyCase {
    const char* input;
    const char* answer;
};

// Printing the input as a std::string gives it in quotes with its line ends escaped, so a case
// stays on one line of the report.
void PrintTo(const MultiplyCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(std::string(c.input));
}

// 200 x 200 = 40000 wraps to 40000 - 65536 = -25536. A lone "6" gives 6 x 0 = 0.
const MultiplyCase multiply_cases[] = {
    {"6\n7\n", "42"},
    {"-7\n6\n", "-42"},
    {"200\n200\n", "-25536"},   // the 16-bit product wraps
    {"40000\n1\n", "-25536"},   // a number keeps its low 16 bits
    {"6 9\n2\n", "12"},         // the rest of the first line is dropped
    {"\n   \n6\n\n7\n", "42"},  // lines without a number are passed over
    {"6\n", "0"},               // at the end of the input the missing number is 0
    {"", "0"},
    {"6\n7", "42"},  // a last line without a line end
};

class Multiply : public ::testing::TestWithParam<MultiplyCase> {};

TEST_P(Multiply, WritesTheProductOnStandardOutput) {
    const e2e::PipeResult result = e2e::run_with_pipes("multiply", GetParam().input);
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(without_carriage_returns(result.output), multiply_output(GetParam().answer));
}

INSTANTIATE_TEST_SUITE_P(CalcMultiply, Multiply, ::testing::ValuesIn(multiply_cases));

// The ENTER typed after each answer is echoed and adds a line end to the program's own, which is
// why an empty row follows each answer here but not in the piped output.
TEST(CalcMultiply, AtATerminalTheTypedAnswersStayInTheDialogue) {
    TerminalSession session("multiply");
    ASSERT_TRUE(session.wait_for_text("What is your first number ? ")) << session.screen_text();
    session.type_line("6");
    ASSERT_TRUE(session.wait_for_text("What is your second number ? "));
    session.type_line("7");
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(calc::screen(session),
              "This program will multiply two numbers that you enter.\n"
              "\n"
              "What is your first number ? 6\n"
              "\n"
              "What is your second number ? 7\n"
              "\n"
              "The Answer is : 42");
    // The dialogue has to stay on the ordinary screen, and the terminal must be left in the modes
    // it started with.
    EXPECT_FALSE(session.alternate_screen());
    EXPECT_EQ(session.terminal_modes(), session.initial_terminal_modes());
}

// The sum is 100 x 101 / 2 = 5050, which fits in 16 bits; the program gets empty input because it
// asks for nothing.
TEST(CalcSumTo100, WritesTheSumOnStandardOutput) {
    const e2e::PipeResult result = e2e::run_with_pipes("sumto100", "");
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(without_carriage_returns(result.output),
              "This program adds all the numbers from 1 to 100.\n\nThe Answer is : 5050\n");
}

}  // namespace
