// End-to-end tests of border: the frame's cells and colours, on a black screen and on one of
// another background, and the wait for a typed line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "demo_support.h"
#include "terminal_session.h"

namespace demos {
namespace {

using e2e::Key;
using e2e::TerminalSession;

constexpr std::string_view border_text = "And this is a border....";

// The frame character expected at a place, or 0 where the frame does not reach.
uint8_t frame_character(int column, int row) {
    bool edge_row = row == 1 || row == 25;
    if (column == 2 || column == 79) {
        if (row == 1) return column == 2 ? 201 : 187;
        if (row == 25) return column == 2 ? 200 : 188;
        return 186;
    }
    if (edge_row && column >= 3 && column <= 78) return 205;
    return 0;
}

bool in_text(int column, int row) {
    return row == 14 && column >= 30 && column <= 53;
}

// Every cell: the frame and the text light green on black, every other cell blank in the
// starting colours. `echo` is what the typed line shows from column 57 of row 14.
void expect_border_screen(const TerminalSession& session, int start_background,
                          std::string_view echo = "") {
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            SCOPED_TRACE("column " + std::to_string(column) + ", row " + std::to_string(row));
            e2e::Cell cell = session.cell(column, row);
            uint8_t frame = frame_character(column, row);
            bool in_echo = row == 14 && column >= 57 && column < 57 + int(echo.size());
            if (frame != 0 || in_text(column, row) || in_echo) {
                uint8_t expected = frame != 0             ? frame
                                   : in_text(column, row) ? uint8_t(border_text[column - 30])
                                                          : uint8_t(echo[column - 57]);
                ASSERT_EQ(cell.character, expected);
                ASSERT_EQ(cell.foreground, 10);
                ASSERT_EQ(cell.background, 0);
            } else {
                ASSERT_EQ(cell.character, ' ');
                ASSERT_EQ(cell.background, start_background);
            }
            ASSERT_FALSE(cell.blink);
        }
    }
}

void wait_for_border(TerminalSession& session) {
    ASSERT_TRUE(session.wait_for_text_at(30, 14, border_text)) << session.screen_text();
    ASSERT_TRUE(session.wait_for_cursor(57, 14));
    ASSERT_TRUE(session.wait_for_input());
}

TEST(Border, FrameOnABlackScreen) {
    TerminalSession session("border");
    wait_for_border(session);
    expect_border_screen(session, 0);
    answer_at(session, 57, 14, "ok");
    EXPECT_EQ(session.wait_for_exit(), 0);
}

// The cells that are never written keep the starting background; the frame, the text and the
// echo of the answer are on black. The frame stays on the screen at the end, unscrolled.
TEST(Border, FrameOnABlueScreen) {
    Launched launched("border", 7, 1);
    TerminalSession& session = launched.session();
    wait_for_border(session);
    expect_border_screen(session, 1);
    answer_at(session, 57, 14, "ok");
    ASSERT_TRUE(launched.wait_for_program_end());
    expect_border_screen(session, 1, "ok");
    EXPECT_EQ(session.cursor_column(), 1);
    EXPECT_EQ(session.cursor_row(), 15);
    EXPECT_EQ(launched.finish(), 0);
}

}  // namespace
}  // namespace demos
