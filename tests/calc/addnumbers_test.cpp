// End-to-end tests of `addnumbers`: the numbers of "Numbers.dat" ten to a row, then the total.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "calc_support.h"
#include "terminal_session.h"

namespace {

using e2e::TerminalSession;

// Runs `addnumbers` in a terminal session on a number file and compares the finished screen with
// the expected rows. Each case pairs the file's bytes with the rows to look at; the parameterised
// test writes the file into a fresh directory, waits for the exit and then reads the screen. Two
// single tests cover the file in DISK_DIR and a missing file, which must end the program with code
// 2.
struct NumbersCase {
    const char* name;
    std::string contents;
    std::vector<std::pair<int, std::string>> rows;  // row number, text without trailing blanks
};

void PrintTo(const NumbersCase& c, std::ostream* out) {
    *out << c.name;
}

// The last number gets its CR LF too, so the text ends right after a line end; cases that need
// blank lines, an unfinished line or a Ctrl-Z spell out their bytes instead.
std::string lines(std::initializer_list<const char*> numbers) {
    std::string text;
    for (const char* number : numbers) text += std::string(number) + "\r\n";
    return text;
}

// Numbers are padded to three columns and longer ones take what they need, so -5, 1000, 7 and
// -1234 stand without a gap where they fill their width. The tenth number ends its row, which puts
// the total on row 8 after ten numbers but on row 7 after nine. Wrapping takes off 65536: 30000 +
// 30000 = 60000 becomes -5536.
const NumbersCase numbers_cases[] = {
    {"TwelveNumbers",
     lines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}),
     {{5, "  1  2  3  4  5  6  7  8  9 10"}, {6, " 11 12"}, {7, ""}, {8, "    The Total is 78"}}},
    {"TenNumbersLeaveTwoEmptyRows",
     lines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}),
     {{5, "  1  2  3  4  5  6  7  8  9 10"}, {6, ""}, {7, ""}, {8, "    The Total is 55"}}},
    {"NineNumbersLeaveOne",
     lines({"1", "2", "3", "4", "5", "6", "7", "8", "9"}),
     {{5, "  1  2  3  4  5  6  7  8  9"}, {6, ""}, {7, "    The Total is 45"}}},
    {"EmptyFile", "", {{5, ""}, {7, "    The Total is 0"}}},
    {"WideNumbersTakeMoreColumns",
     lines({"-5", "1000", "7", "-1234"}),
     {{5, " -51000  7-1234"}, {7, "    The Total is -232"}}},
    {"OnlyTheFirstNumberOfALine",
     lines({"5 6", "  7  "}),
     {{5, "  5  7"}, {7, "    The Total is 12"}}},
    {"EmptyLinesBetweenNumbersArePassedOver",
     "1\r\n\r\n\r\n2\r\n",
     {{5, "  1  2"}, {7, "    The Total is 3"}}},
    // No number before the end: the reader gives 0, which is shown and counted.
    {"EmptyLinesAtTheEndGiveAZero",
     "1\r\n2\r\n\r\n\r\n",
     {{5, "  1  2  0"}, {7, "    The Total is 3"}}},
    {"ABlankLastLineGivesAZero", "1\r\n   ", {{5, "  1  0"}, {7, "    The Total is 1"}}},
    {"NothingAfterCtrlZ",
     "1\r\n2\r\n\x1a"
     "3\r\n",
     {{5, "  1  2"}, {7, "    The Total is 3"}}},
    // 16-bit integers: the total and a number beyond 32767 wrap without an error.
    {"TheTotalWraps",
     lines({"30000", "30000"}),
     {{5, "3000030000"}, {7, "    The Total is -5536"}}},
    {"ANumberKeepsItsLow16Bits",
     lines({"40000", "1"}),
     {{5, "-25536  1"}, {7, "    The Total is -25535"}}},
};

class AddNumbers : public ::testing::TestWithParam<NumbersCase> {};

TEST_P(AddNumbers, ShowsTheNumbersAndTheirTotal) {
    TerminalSession session(
        "addnumbers",
        calc::in_directory(calc::directory_with({{"Numbers.dat", GetParam().contents}})));
    // A failed wait ends the test here, so the rows below are compared on a finished screen only.
    ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_text();
    EXPECT_EQ(calc::row(session, 2), "         I am adding the following numbers :");
    for (const auto& [row_number, text] : GetParam().rows) {
        EXPECT_EQ(calc::row(session, row_number), text) << "row " << row_number;
    }
}

INSTANTIATE_TEST_SUITE_P(CalcAddNumbers, AddNumbers, ::testing::ValuesIn(numbers_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CalcAddNumbers, TheDisksOwnFile) {
    TerminalSession session("addnumbers", calc::in_directory(DISK_DIR));
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(calc::row(session, 5), " 12  7250-45  31000 18 64  5 99");
    EXPECT_EQ(calc::row(session, 6), " 31  2");
    EXPECT_EQ(calc::row(session, 8), "    The Total is 1446");
}

TEST(CalcAddNumbers, AMissingFileIsError2BeforeAnythingIsShown) {
    TerminalSession session("addnumbers");
    EXPECT_EQ(session.wait_for_exit(), 2);
    EXPECT_TRUE(calc::has_runtime_error(session.screen_text(), 2));
    // The heading must be absent: the file has to be opened before the first text is written.
    EXPECT_EQ(session.screen_text().find("I am adding"), std::string::npos);
}

}  // namespace
