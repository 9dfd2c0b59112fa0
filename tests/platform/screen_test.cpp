// Screen output on the console memory: windows, cursor limits, colours, the wrap at the last
// column, the scroll at the bottom and the four control codes.
#include "screen.h"

#include <gtest/gtest.h>

#include <string>

#include "text.h"

namespace {

std::string row_text(int row, int from = 1, int to = 80) {
    std::string s;
    for (int x = from; x <= to; ++x) s += char(screen_buffer()[(row - 1) * 80 + x - 1].character);
    return s;
}

uint8_t attribute_at(int column, int row) {
    return screen_buffer()[(row - 1) * 80 + column - 1].attribute;
}

class Screen : public ::testing::Test {
  protected:
    void SetUp() override {
        set_window(1, 1, 80, 25);
        text_attribute = 0x07;
        clear_screen();
    }
};

TEST_F(Screen, WindowLimits) {
    struct Case {
        int x1, y1, x2, y2;
        bool taken;
    } cases[] = {
        {10, 5, 20, 8, true},  {1, 1, 80, 25, true}, {5, 5, 5, 5, true},  // one cell
        {0, 1, 80, 25, false},                                            // column 0
        {1, 1, 81, 25, false},                                            // beyond the right edge
        {1, 1, 80, 26, false},                                            // beyond the bottom
        {20, 5, 10, 8, false},                                            // corners swapped
        {1, 9, 80, 8, false},
    };
    for (const Case& c : cases) {
        set_window(2, 2, 70, 20);
        move_cursor(3, 4);
        set_window(c.x1, c.y1, c.x2, c.y2);
        if (c.taken) {
            EXPECT_EQ(window_left(), c.x1);
            EXPECT_EQ(window_bottom(), c.y2);
            EXPECT_EQ(cursor_column(), 1);  // the cursor goes to the new window's corner
            EXPECT_EQ(cursor_row(), 1);
        } else {
            EXPECT_EQ(window_left(), 2) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
            EXPECT_EQ(window_right(), 70);
            EXPECT_EQ(cursor_column(), 3);  // nothing changed
            EXPECT_EQ(cursor_row(), 4);
        }
    }
}

TEST_F(Screen, CursorMovesOnlyInsideTheWindow) {
    set_window(11, 6, 30, 10);  // 20 x 5
    move_cursor(20, 5);
    EXPECT_EQ(cursor_column(), 20);
    EXPECT_EQ(cursor_row(), 5);
    for (auto [x, y] : {std::pair{21, 1}, {1, 6}, {0, 1}, {1, 0}}) {
        move_cursor(x, y);  // ignored entirely
        EXPECT_EQ(cursor_column(), 20);
        EXPECT_EQ(cursor_row(), 5);
    }
    write_text("A");  // the window's last cell: written, then the window scrolls up a row
    EXPECT_EQ(screen_buffer()[8 * 80 + 29].character, 'A');
    EXPECT_EQ(cursor_column(), 1);
    EXPECT_EQ(cursor_row(), 5);
}

TEST_F(Screen, ClearFillsOnlyTheWindowInTheAttribute) {
    set_background_colour(1);
    set_window(3, 3, 5, 4);
    clear_screen();
    EXPECT_EQ(attribute_at(3, 3), 0x17);
    EXPECT_EQ(attribute_at(5, 4), 0x17);
    EXPECT_EQ(attribute_at(6, 4), 0x07);
    EXPECT_EQ(attribute_at(3, 5), 0x07);
}

TEST_F(Screen, Colours) {
    struct Case {
        int fg, bg;
        uint8_t attribute;
    } cases[] = {
        {14, 0, 0x0E}, {26, 0, 0x8A},   // 16 and above: low four bits, blinking
        {20, 3, 0xB4}, {15, 15, 0x7F},  // background 15 is taken as 7
        {10, 8, 0x0A},                  // background 8 is black
        {0, 7, 0x70},
    };
    for (const Case& c : cases) {
        text_attribute = 0x07;
        set_text_colour(c.fg);
        set_background_colour(c.bg);
        EXPECT_EQ(int(uint8_t(text_attribute)), int(c.attribute)) << c.fg << " on " << c.bg;
    }
    // The background keeps the blink; a colour below 16 takes it away.
    text_attribute = 0x07;
    set_text_colour(17);
    set_background_colour(2);
    EXPECT_EQ(int(uint8_t(text_attribute)), 0xA1);
    set_text_colour(1);
    EXPECT_EQ(int(uint8_t(text_attribute)), 0x21);
}

TEST_F(Screen, WrapAtTheLastColumnAndScrollAtTheBottom) {
    set_window(1, 1, 10, 3);
    write_text("0123456789");  // fills row 1; the cursor moves to row 2 at once
    EXPECT_EQ(cursor_column(), 1);
    EXPECT_EQ(cursor_row(), 2);
    write_text("abcdefghijKLM");
    EXPECT_EQ(cursor_row(), 3);
    EXPECT_EQ(row_text(3, 1, 10), "KLM       ");
    write_text("nopqrstuv");
    write_text("w");  // the last cell of the window: the window scrolls up
    EXPECT_EQ(row_text(1, 1, 10), "abcdefghij");
    EXPECT_EQ(row_text(2, 1, 10), "KLMnopqrst");
    EXPECT_EQ(row_text(3, 1, 10), "uvw       ");
    EXPECT_EQ(cursor_row(), 3);
    EXPECT_EQ(cursor_column(), 4);
    EXPECT_EQ(row_text(1, 11, 12), "  ");  // outside the window nothing moved
}

TEST_F(Screen, ScrolledInRowIsBlankInTheCurrentAttribute) {
    set_window(5, 5, 8, 6);
    move_cursor(1, 2);
    set_background_colour(4);
    write_line_end();
    EXPECT_EQ(attribute_at(5, 6), 0x47);
    EXPECT_EQ(attribute_at(8, 6), 0x47);
    EXPECT_EQ(attribute_at(9, 6), 0x07);
}

TEST_F(Screen, ControlCodes) {
    move_cursor(5, 3);
    write_text("ab\x08X");  // backspace: one column left, nothing erased
    EXPECT_EQ(row_text(3, 5, 6), "aX");
    write_text("\x07");  // beep: nothing shown, nothing moved
    EXPECT_EQ(cursor_column(), 7);
    EXPECT_EQ(row_text(3, 7, 7), " ");
    write_text("\x0a");  // line feed: one row down, same column
    EXPECT_EQ(cursor_row(), 4);
    EXPECT_EQ(cursor_column(), 7);
    write_text("\x0d");  // carriage return: column 1
    EXPECT_EQ(cursor_column(), 1);
    write_text("\x08\x08");  // never past the edge
    EXPECT_EQ(cursor_column(), 1);
    write_text(std::string("\x01\x1b\x09\x00", 4));  // every other code shows its glyph
    EXPECT_EQ(row_text(4, 1, 4), std::string("\x01\x1b\x09\x00", 4));
    EXPECT_EQ(cursor_column(), 5);
}

TEST_F(Screen, LineFeedOnTheLastRowScrollsTheWholeScreen) {
    move_cursor(1, 1);
    write_text("top");
    move_cursor(1, 25);
    write_text("bottom");
    write_line_end();
    EXPECT_EQ(row_text(24, 1, 6), "bottom");
    EXPECT_EQ(row_text(1, 1, 3), "   ");
    EXPECT_EQ(cursor_row(), 25);
    EXPECT_EQ(cursor_column(), 1);
}

TEST_F(Screen, NumbersAndTextOnTheScreen) {
    write_integer(-5, 3);
    write_text("x", 3);
    write_real(Real(0.5), 8, 4);
    EXPECT_EQ(row_text(1, 1, 14), " -5  x  0.5000");
}

}  // namespace
