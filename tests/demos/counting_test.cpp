// End-to-end tests of the two counting loops and the empty program.
#include <gtest/gtest.h>

#include <string>

#include "demo_support.h"
#include "terminal_session.h"

namespace demos {
namespace {

using e2e::TerminalSession;

class CountingPrograms : public testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Counting, CountingPrograms, testing::Values("countwhile", "countrepeat"));

// Twenty lines on rows 1 to 20, in the colours the console had; the last line end leaves the
// cursor at column 1 of row 21 and nothing scrolls.
TEST_P(CountingPrograms, CountsToTwentyInTheStartingColours) {
    Launched launched(GetParam(), 14, 1);
    TerminalSession& session = launched.session();
    ASSERT_TRUE(launched.wait_for_program_end()) << session.screen_text();
    for (int row = 1; row <= 25; ++row) {
        std::string expected =
            row <= 20 ? row_with(1, "   The count is " + std::to_string(row)) : blank_row();
        EXPECT_EQ(session.row_text(row), expected) << "row " << row;
    }
    for (int column : {1, 4, 17, 18, 80}) {
        e2e::Cell cell = session.cell(column, 20);
        EXPECT_EQ(cell.foreground, 14) << "column " << column;
        EXPECT_EQ(cell.background, 1) << "column " << column;
    }
    EXPECT_EQ(session.cursor_column(), 1);
    EXPECT_EQ(session.cursor_row(), 21);
    EXPECT_EQ(launched.finish(), 0);
}

// Started from a shell, empty must not write a single byte to the terminal or change its modes.
TEST(Empty, WritesNothingToTheTerminal) {
    TerminalSession session("empty");
    EXPECT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(session.bytes_received(), 0u) << session.output();
    EXPECT_EQ(session.terminal_modes(), session.initial_terminal_modes());
}

TEST(Empty, WritesNothingToAPipe) {
    e2e::PipeResult result = e2e::run_with_pipes("empty", "some input\n");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "");
}

// On the displayer's console it leaves the screen exactly as it found it, the cursor included.
TEST(Empty, LeavesTheScreenAndCursorAsTheyWere) {
    Launched launched("empty", 14, 1);
    TerminalSession& session = launched.session();
    ASSERT_TRUE(launched.wait_for_program_end()) << session.screen_text();
    EXPECT_EQ(session.row_text(1), row_with(1, "launcher"));
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(session.row_text(row), blank_row());
    EXPECT_EQ(session.cell(1, 1).foreground, 14);
    EXPECT_EQ(session.cell(40, 12).background, 1);
    EXPECT_EQ(session.cursor_column(), 9);
    EXPECT_EQ(session.cursor_row(), 1);
    EXPECT_EQ(launched.finish(), 0);
}

}  // namespace
}  // namespace demos
