// End-to-end tests of the five name-pattern programs: the opening, the three patterns and their
// colours, the pauses and their reading rule, the ten-character grid that wraps and scrolls, and
// where each program ends.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "demo_support.h"
#include "terminal_session.h"

namespace demos {
namespace {

using e2e::Key;
using e2e::TerminalSession;

constexpr std::string_view pause_text = "Hit ENTER for next... ";

// How a colour value shows: its low four bits, blinking from 16 on.
void expect_colour_value(const TerminalSession& session, int column, int row, int value,
                         int background = 0) {
    e2e::Cell cell = session.cell(column, row);
    EXPECT_EQ(cell.foreground, value % 16) << "column " << column << ", row " << row;
    EXPECT_EQ(cell.blink, value >= 16) << "column " << column << ", row " << row;
    EXPECT_EQ(cell.background, background) << "column " << column << ", row " << row;
}

void wait_for_name_prompt(TerminalSession& session) {
    ASSERT_TRUE(session.wait_for_text_at(10, 10, "What is your name ? ")) << session.screen_text();
    ASSERT_TRUE(session.wait_for_cursor(30, 10));
}

// The name once on each of rows 1 to 23, at the column `column_of(row)`, in the row's colour.
template <typename ColumnOf>
void expect_diagonal(const TerminalSession& session, std::string_view name, ColumnOf column_of,
                     int background = 0) {
    for (int row = 1; row <= 23; ++row) {
        EXPECT_EQ(session.row_text(row), row_with(column_of(row), name)) << "row " << row;
        if (!name.empty()) expect_colour_value(session, column_of(row), row, row, background);
    }
    EXPECT_EQ(session.row_text(24), blank_row());
}

int right_column(int row) {
    return row;
}
int left_column(int row) {
    return 70 - row;
}

void expect_pause(TerminalSession& session) {
    EXPECT_EQ(session.row_text(25), row_with(2, pause_text));
    expect_colour_value(session, 2, 25, 10);
    EXPECT_EQ(session.cursor_column(), 24);
    EXPECT_EQ(session.cursor_row(), 25);
}

// namesproc and namesinline differ only in how they are written: the same run for both.
class BothPatternPrograms : public testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Names, BothPatternPrograms, testing::Values("namesproc", "namesinline"));

// A long name is cut to ten characters, and a ten-character name fills every grid row: each row
// wraps, its line end leaves an empty row below, and the screen scrolls from the 13th grid row.
TEST_P(BothPatternPrograms, AllThreePatternsWithTheirPauses) {
    Launched launched(GetParam(), 7, 0);
    TerminalSession& session = launched.session();
    wait_for_name_prompt(session);
    expect_colour_value(session, 10, 10, 7);  // the starting colour: nothing set yet
    answer_at(session, 30, 10, "Christopher");
    const std::string name = "Christophe";

    ASSERT_TRUE(session.wait_for_text_at(2, 25, pause_text)) << session.screen_text();
    ASSERT_TRUE(session.wait_for_input());
    // The cut-off "r" must not have reached the pause: the program still waits here.
    expect_diagonal(session, name, right_column);
    expect_pause(session);

    answer_at(session, 24, 25, "x");
    ASSERT_TRUE(session.wait_for_text_at(69, 1, name)) << session.screen_text();
    ASSERT_TRUE(session.wait_for_text_at(2, 25, pause_text));
    ASSERT_TRUE(session.wait_for_input());
    expect_diagonal(session, name, left_column);
    expect_pause(session);

    // ENTER alone: its line end scrolls the screen up, and the program waits for another line.
    session.press(Key::enter);
    ASSERT_TRUE(session.wait_for_text_at(2, 24, pause_text)) << session.screen_text();
    ASSERT_TRUE(session.wait_for_input());
    for (int row = 1; row <= 22; ++row) {
        EXPECT_EQ(session.row_text(row), row_with(left_column(row + 1), name)) << "row " << row;
    }
    EXPECT_EQ(session.row_text(25), blank_row());
    EXPECT_EQ(session.cursor_column(), 1);
    EXPECT_EQ(session.cursor_row(), 25);
    EXPECT_EQ(session.bell_count(), 0) << "the program ended at the pause";

    session.press(Key::enter);
    ASSERT_TRUE(session.wait_for_text_at(2, 25, "FINISHED...... ")) << session.screen_text();
    ASSERT_TRUE(launched.wait_for_program_end());
    // Screen rows 1, 3, ... 23 hold grid rows 12 to 23; copy c of grid row g has the colour
    // value g + c.
    for (int row = 1; row <= 24; ++row) {
        if (row % 2 == 0) {
            EXPECT_EQ(session.row_text(row), blank_row()) << "row " << row;
            continue;
        }
        int grid_row = 11 + (row + 1) / 2;
        std::string copies;
        for (int copy = 1; copy <= 8; ++copy) copies += name;
        EXPECT_EQ(session.row_text(row), copies) << "row " << row;
        for (int copy = 1; copy <= 8; ++copy) {
            expect_colour_value(session, 1 + 10 * (copy - 1), row, grid_row + copy);
        }
    }
    EXPECT_EQ(session.row_text(25), row_with(2, "FINISHED...... "));
    expect_colour_value(session, 2, 25, 10);
    EXPECT_EQ(launched.finish(), 0);
}

// An empty name writes nothing: the pattern screens are blank but for the pause texts.
TEST(Names, EmptyNameLeavesOnlyThePauseTexts) {
    Launched launched("namesproc", 7, 0);
    TerminalSession& session = launched.session();
    wait_for_name_prompt(session);
    session.press(Key::enter);
    ASSERT_TRUE(session.wait_for_text_at(2, 25, pause_text)) << session.screen_text();
    ASSERT_TRUE(session.wait_for_input());
    expect_diagonal(session, "", right_column);
    expect_pause(session);

    // The echoed "x" goes with the screen that the next pattern clears.
    answer_at(session, 24, 25, "x");
    ASSERT_TRUE(session.wait_for_text_at(2, 25, std::string(pause_text) + " "));
    ASSERT_TRUE(session.wait_for_input());
    expect_diagonal(session, "", left_column);
    expect_pause(session);

    answer_at(session, 24, 25, "y");
    ASSERT_TRUE(launched.wait_for_program_end()) << session.screen_text();
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(session.row_text(row), blank_row());
    EXPECT_EQ(session.row_text(25), row_with(2, "FINISHED...... "));
    EXPECT_EQ(launched.finish(), 0);
}

// The single-pattern programs end at once after their pattern, with no closing text, on the
// background the console had, the cursor after the name on row 23.
struct Diagonal {
    const char* program;
    int (*column_of)(int row);  // where the name is on each row (row 16 is black on black)
    int cursor_column;          // where the program leaves the cursor
};

class Diagonals : public testing::TestWithParam<Diagonal> {};

TEST_P(Diagonals, EndAfterTheNameOnRow23) {
    Launched launched(GetParam().program, 7, 0);
    TerminalSession& session = launched.session();
    wait_for_name_prompt(session);
    answer_at(session, 30, 10, "Bob");
    ASSERT_TRUE(launched.wait_for_program_end()) << session.screen_text();
    expect_diagonal(session, "Bob", GetParam().column_of);
    EXPECT_EQ(session.row_text(25), blank_row());
    EXPECT_EQ(session.cursor_column(), GetParam().cursor_column);
    EXPECT_EQ(session.cursor_row(), 23);
    EXPECT_EQ(launched.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Names, Diagonals,
                         testing::Values(Diagonal{"namediagright", right_column, 26},
                                         Diagonal{"namediagleft", left_column, 50}),
                         [](const auto& info) { return std::string(info.param.program); });

// Started on a blue screen: the grid's copies keep that background, and so the black copies
// (colour value 16) can be seen there.
TEST(Names, GridEndsBelowItsLastRow) {
    Launched launched("namegrid", 14, 1);
    TerminalSession& session = launched.session();
    wait_for_name_prompt(session);
    expect_colour_value(session, 10, 10, 14, 1);
    answer_at(session, 30, 10, "Ann");
    ASSERT_TRUE(launched.wait_for_program_end()) << session.screen_text();
    for (int row = 1; row <= 23; ++row) {
        EXPECT_EQ(session.row_text(row), row_with(1, "AnnAnnAnnAnnAnnAnnAnnAnn")) << "row " << row;
        for (int copy = 1; copy <= 8; ++copy) {
            expect_colour_value(session, 1 + 3 * (copy - 1), row, row + copy, 1);
        }
    }
    EXPECT_EQ(session.row_text(24), blank_row());
    EXPECT_EQ(session.row_text(25), blank_row());
    EXPECT_EQ(session.cursor_column(), 1);
    EXPECT_EQ(session.cursor_row(), 24);
    EXPECT_EQ(launched.finish(), 0);
}

}  // namespace
}  // namespace demos
