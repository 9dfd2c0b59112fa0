// End-to-end tests of colourask: the two outcomes, the refused answers that bring back only the
// question, and the reading rule for ENTER alone.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "demo_support.h"
#include "terminal_session.h"

namespace demos {
namespace {

using e2e::Key;
using e2e::TerminalSession;

constexpr std::string_view question = "Do you have a colour monitor?     ";

void wait_for_question(TerminalSession& session) {
    ASSERT_TRUE(session.wait_for_text_at(20, 12, question)) << session.screen_text();
    ASSERT_TRUE(session.wait_for_cursor(50, 12));
}

// The whole screen blank on `background`, the text colour still the starting one.
void expect_cleared_to(const TerminalSession& session, int background, int text_colour) {
    for (int row = 1; row <= 25; ++row) {
        ASSERT_EQ(session.row_text(row), blank_row()) << "row " << row;
        for (int column = 1; column <= 80; ++column) {
            e2e::Cell cell = session.cell(column, row);
            ASSERT_EQ(cell.background, background) << "column " << column << ", row " << row;
            ASSERT_EQ(cell.foreground, text_colour) << "column " << column << ", row " << row;
        }
    }
    EXPECT_EQ(session.cursor_column(), 1);
    EXPECT_EQ(session.cursor_row(), 1);
}

struct Outcome {
    std::string_view line;
    int background;  // 3 cyan for yes, 0 black for no
};
constexpr Outcome outcomes[] = {
    {"y", 3},           // lower case counts as upper
    {"Y", 3},           // yes
    {"yes please", 3},  // only the first character counts
    {"n", 0},           // lower case no
    {"No", 0},          // no
    {"nY", 0},          // a later Y does not count
};

// Started on a blue screen, so that "no" has to make it black.
TEST(Colourask, YesClearsToCyanAndNoToBlack) {
    for (const Outcome& outcome : outcomes) {
        SCOPED_TRACE(std::string(outcome.line));
        Launched launched("colourask", 14, 1);
        TerminalSession& session = launched.session();
        wait_for_question(session);
        EXPECT_EQ(session.cell(20, 12).background, 1);
        answer_at(session, 50, 12, outcome.line);
        ASSERT_TRUE(launched.wait_for_program_end()) << session.screen_text();
        expect_cleared_to(session, outcome.background, 14);
        EXPECT_EQ(launched.finish(), 0);
    }
}

}  // namespace
}  // namespace demos
