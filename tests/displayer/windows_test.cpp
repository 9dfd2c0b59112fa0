// In-process tests of the displayer's pop-up window stack and of its dynamic memory: they open
// and close windows and look straight at the console cells, the current window, the cursor and
// text_attribute. Screen places are 1-based; cells in screen_buffer() 0-based, 80 to a row.
#include "windows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "screen.h"
#include "terminal_session.h"
#include "text.h"

namespace {

using Screen = std::array<ScreenCell, screen_width * screen_height>;

Screen snapshot() {
    Screen cells;
    // The copy is by value, so later drawing can't alter it: a test takes one before a step and
    // compares it with a fresh one afterwards.
    for (int i = 0; i < screen_width * screen_height; ++i) cells[i] = screen_buffer()[i];
    return cells;
}

ScreenCell cell_at(int column, int row) {
    // Turns a 1-based place into a 0-based index: column 21, row 9 gives 8 * 80 + 20 = 660.
    return screen_buffer()[(row - 1) * screen_width + (column - 1)];
}

bool same_cells(const Screen& a, const Screen& b) {
    // Character and attribute both count, so a cell restored with the right letter in the wrong
    // colour is a difference.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].character != b[i].character || a[i].attribute != b[i].attribute) return false;
    return true;
}

// Everything a closing window must put back, beside the cells.
struct ConsoleState {
    int left, top, right, bottom, column, row, attribute;
    bool operator==(const ConsoleState&) const = default;
};

// Gathers the state in the order of the struct's fields, which the braced expectations in the
// tests rely on. The cast through uint8_t keeps the attribute within 0 to 255, whatever the sign
// of the type it is held in.
ConsoleState console_state() {
    return {window_left(),
            window_top(),
            window_right(),
            window_bottom(),
            cursor_column(),
            cursor_row(),
            int(uint8_t(text_attribute))};
}

// Every cell different from its neighbours, so that a misplaced cell shows.
void fill_with_pattern() {
    // Characters run from 33 to 122 and repeat after 90 cells, attributes after 256. The pair
    // would repeat only after 11520 cells, so no two of the screen's 2000 are alike.
    for (int i = 0; i < screen_width * screen_height; ++i)
        screen_buffer()[i] = {uint8_t(33 + i % 90), uint8_t(i * 7 % 256)};
}

// Opens a framed window in fixed colours, text 14 on 1 and frame 15 on 4, and turns the failure
// flag into true for success. The casts keep only eight bits, so corners must lie within 0 to 255;
// 0 and 81 still arrive unchanged as out-of-range places.
bool open_framed(int left, int top, int right, int bottom) {
    bool failed = false;
    open_window(uint8_t(left), uint8_t(top), uint8_t(right), uint8_t(bottom), 14, 1, true, 15, 4,
                failed);
    return !failed;
}

class WindowStack : public ::testing::Test {
  protected:
    // Gives each test the same start: no window open, the whole screen current, colours 7 on 0.
    // The clear comes last, once the window and colours it is to work with are set.
    void SetUp() override {
        start_windows();
        set_window(1, 1, screen_width, screen_height);
        set_text_colour(7);
        set_background_colour(0);
        clear_screen();
    }
    // Closes what a failed ASSERT may have left open, since the stack outlives the fixture object.
    // The loop ends only because each close lowers window_depth.
    void TearDown() override {
        while (window_depth > 0) close_window();
    }
};

TEST_F(WindowStack, OpeningDrawsTheFrameAndMakesTheClearedTextAreaCurrent) {
    fill_with_pattern();
    ASSERT_TRUE(open_framed(10, 5, 20, 9));

    EXPECT_EQ(window_depth, 1);
    // The frame takes one cell on each side, so 10,5 to 20,9 leaves 11,6 to 19,8. The cursor
    // counts from the text area's own corner, and the attribute is text + 16 * background, here
    // 30.
    EXPECT_EQ((ConsoleState{11, 6, 19, 8, 1, 1, 14 + 16 * 1}), console_state());

    const int frame_attribute = 15 + 16 * 4;
    const struct {
        int column, row;
        uint8_t character;
    } frame[] = {
        {10, 5, 201}, {11, 5, 205}, {19, 5, 205}, {20, 5, 187}, {10, 6, 186}, {20, 6, 186},
        {10, 8, 186}, {20, 8, 186}, {10, 9, 200}, {15, 9, 205}, {20, 9, 188},
    };
    for (const auto& expected : frame) {
        const ScreenCell cell = cell_at(expected.column, expected.row);
        EXPECT_EQ(cell.character, expected.character) << expected.column << "," << expected.row;
        EXPECT_EQ(cell.attribute, frame_attribute) << expected.column << "," << expected.row;
    }
    for (int row = 6; row <= 8; ++row)
        for (int column = 11; column <= 19; ++column) {
            EXPECT_EQ(cell_at(column, row).character, ' ');
            EXPECT_EQ(cell_at(column, row).attribute, 14 + 16 * 1);
        }
    // Just outside the rectangle nothing is touched.
    EXPECT_EQ(cell_at(9, 5).character, uint8_t(33 + (4 * 80 + 8) % 90));
    // The cell right of the bottom right corner has index 660, so the pattern put 33 + 660 % 90 =
    // 63 there.
    EXPECT_EQ(cell_at(21, 9).character, uint8_t(33 + (8 * 80 + 20) % 90));
}

TEST_F(WindowStack, PlainWindowClearsItsWholeRectangle) {
    fill_with_pattern();
    // Starts as true so that the test passes only if open_window itself clears the flag.
    bool failed = true;
    open_window(30, 10, 40, 12, 2, 3, false, 15, 4, failed);
    ASSERT_FALSE(failed);
    // Without a frame nothing is taken off the sides: the text area is the rectangle itself.
    EXPECT_EQ((ConsoleState{30, 10, 40, 12, 1, 1, 2 + 16 * 3}), console_state());
    EXPECT_EQ(cell_at(30, 10).character, ' ');
    EXPECT_EQ(cell_at(40, 12).attribute, 2 + 16 * 3);
}

TEST_F(WindowStack, ClosingBringsBackCellsWindowCursorAndColours) {
    fill_with_pattern();
    set_text_colour(12);
    set_background_colour(2);
    // Window, cursor and colours must all come back, so the cursor and colours are first moved
    // away from the values SetUp leaves; otherwise a mere reset would pass too.
    move_cursor(33, 17);
    const Screen before_first = snapshot();
    const ConsoleState state_first = console_state();

    ASSERT_TRUE(open_framed(5, 3, 60, 20));
    write_text("first window text");
    move_cursor(4, 7);
    const Screen before_second = snapshot();
    const ConsoleState state_second = console_state();

    // The second window overlaps the first one's frame and the screen beyond it.
    ASSERT_TRUE(open_framed(40, 10, 75, 24));
    // Both windows open with the same colours. Changing them here makes it visible whether closing
    // restores the first window's attribute.
    set_text_colour(10);
    write_text("second");
    // Guards the comparison below: if the second window had changed nothing, finding the old cells
    // again would prove nothing.
    EXPECT_FALSE(same_cells(snapshot(), before_second));

    close_window();
    EXPECT_TRUE(same_cells(snapshot(), before_second));
    EXPECT_EQ(state_second, console_state());

    close_window();
    EXPECT_TRUE(same_cells(snapshot(), before_first));
    EXPECT_EQ(state_first, console_state());
    EXPECT_EQ(window_depth, 0);
}

TEST_F(WindowStack, ClosingTheLastWindowMakesTheWholeScreenCurrent) {
    ASSERT_TRUE(open_framed(20, 5, 50, 15));
    move_cursor(3, 2);
    ASSERT_TRUE(open_framed(25, 8, 45, 12));
    close_window();
    EXPECT_EQ((ConsoleState{21, 6, 49, 14, 3, 2, 14 + 16}), console_state());
    close_window();
    EXPECT_EQ((ConsoleState{1, 1, 80, 25, 1, 1, 7}), console_state());
}

TEST_F(WindowStack, CloseWithNoWindowOpenChangesNothing) {
    fill_with_pattern();
    // A window smaller than the screen, so that a close which wrongly made the whole screen
    // current would show.
    set_window(3, 4, 50, 20);
    move_cursor(6, 7);
    set_text_colour(13);
    const Screen cells = snapshot();
    const ConsoleState state = console_state();
    close_window();
    EXPECT_EQ(window_depth, 0);
    EXPECT_TRUE(same_cells(snapshot(), cells));
    EXPECT_EQ(state, console_state());
}

TEST_F(WindowStack, EleventhWindowIsRefusedAndTheTenStayIntact) {
    for (int n = 1; n <= 10; ++n) {
        // Each window lies one cell inside the one before; the tenth is 10,10 to 70,15.
        ASSERT_TRUE(open_framed(n, n, 80 - n, 25 - n)) << "window " << n;
        write_integer(n);
    }
    EXPECT_EQ(window_depth, 10);
    const Screen cells = snapshot();
    const ConsoleState state = console_state();
    const size_t free_memory = largest_free_block();

    // This rectangle would be accepted on an emptier stack, so the depth of ten is what refuses
    // it. The refusal must also leave the free memory as it was.
    EXPECT_FALSE(open_framed(30, 11, 50, 14));
    EXPECT_EQ(window_depth, 10);
    EXPECT_TRUE(same_cells(snapshot(), cells));
    EXPECT_EQ(state, console_state());
    EXPECT_EQ(largest_free_block(), free_memory);

    // The tenth is still the top window: closing it uncovers the ninth's text area.
    close_window();
    EXPECT_EQ(window_depth, 9);
    EXPECT_EQ(window_left(), 10);
    EXPECT_EQ(window_top(), 10);
}

// The refusal's warning beep, recorded by the speaker in a process of its own (the speaker
// picks its audio driver once per process).
TEST(WarningBeep, RefusedEleventhWindowSoundsTheThreeTones) {
    // In this style the child starts the test program afresh instead of going on from a fork, so
    // it has a speaker that has not yet picked a driver.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this body again from the top: it must find the parent's file name.
    if (!getenv("DISPLAYER_TEST_BEEP_FILE")) {
        // The name holds the parent's process number. The child inherits the variable and skips
        // this block; otherwise it would make up another name from its own number and the parent
        // would find no recording.
        const std::string name =
            ::testing::TempDir() + "displayer_beep_" + std::to_string(getpid()) + ".raw";
        setenv("DISPLAYER_TEST_BEEP_FILE", name.c_str(), 1);
    }
    const std::string recording = getenv("DISPLAYER_TEST_BEEP_FILE");
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", getenv("DISPLAYER_TEST_BEEP_FILE"), 1);
            start_windows();
            for (int n = 1; n <= 10; ++n) open_framed(n, n, 80 - n, 25 - n);
            std::exit(window_depth == 10 && !open_framed(30, 11, 50, 14) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    // Read only after EXPECT_EXIT has waited for the child to end, then deleted, before any check
    // can leave the test early.
    const std::vector<e2e::Tone> tones = e2e::tones_in(recording);
    std::remove(recording.c_str());
    // Stretches with frequency 0 are silence and are dropped, leaving just the tones to count.
    std::vector<e2e::Tone> sounded;
    for (const e2e::Tone& tone : tones)
        if (tone.frequency != 0) sounded.push_back(tone);
    // Must be an ASSERT: the loop below indexes three elements.
    ASSERT_EQ(sounded.size(), 3u);
    const int frequencies[] = {200, 350, 100};
    for (size_t n = 0; n < 3; ++n) {
        // Three per cent either way: 200 may be read as 194 to 206.
        EXPECT_NEAR(sounded[n].frequency, frequencies[n], frequencies[n] * 0.03);
        EXPECT_NEAR(sounded[n].milliseconds, 100, 30);
    }
}

// Rectangles tried on the 80 x 25 screen; each is opened alone.
struct CornerCase {
    // Held as int, so that a case reads as plain numbers; open_framed narrows them.
    int left, top, right, bottom;
    bool opens;
    const char* why;
};

// A framed window needs at least three columns and three rows, so right must be left + 2 or more
// and bottom top + 2 or more, all within the screen. In the last case the width is 10 - 60 + 1 =
// -49 and the height 5 - 20 + 1 = -14; their product, 686, looks like a valid size, so checking
// the size alone is not enough.
const CornerCase corner_cases[] = {
    {10, 10, 12, 12, true, "a text area of one cell"},
    {10, 10, 11, 12, false, "one column too narrow"},
    {10, 10, 12, 11, false, "one row too low"},
    {78, 1, 80, 3, true, "right = 80 is the last column"},
    {79, 1, 80, 3, false, "left = 79 leaves no room"},
    {1, 1, 81, 3, false, "right beyond the screen"},
    {0, 1, 10, 3, false, "left = 0"},
    {1, 1, 2, 3, false, "right below 3"},
    {1, 23, 79, 25, true, "bottom = 25 is the last row"},
    {1, 24, 79, 25, false, "top = 24 leaves no room"},
    {1, 0, 79, 3, false, "top = 0"},
    {1, 1, 79, 2, false, "bottom below 3"},
    {50, 5, 10, 9, false, "corners crossed left to right"},
    {10, 20, 50, 5, false, "corners crossed top to bottom"},
    {60, 20, 10, 5, false, "both crossed: a positive size that must still be refused"},
};

// Takes WithParamInterface rather than TestWithParam, which would bring in a second
// ::testing::Test base beside the one from WindowStack.
class WindowCorners : public WindowStack, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(WindowCorners, OpensOnlyWithinTheLimits) {
    const CornerCase& c = GetParam();
    move_cursor(7, 8);
    const Screen cells = snapshot();
    const ConsoleState state = console_state();
    EXPECT_EQ(open_framed(c.left, c.top, c.right, c.bottom), c.opens) << c.why;
    if (c.opens) {
        EXPECT_EQ(window_depth, 1);
        EXPECT_EQ(window_left(), c.left + 1);
        EXPECT_EQ(window_bottom(), c.bottom - 1);
        close_window();
    } else {
        // A refused window must neither count on the stack nor keep any memory.
        EXPECT_EQ(window_depth, 0);
        EXPECT_EQ(largest_free_block(), dynamic_memory_size);
    }
    // Holds for both outcomes: an opened window has been closed again by now, and a refused one
    // must never have drawn.
    EXPECT_TRUE(same_cells(snapshot(), cells)) << c.why;
    EXPECT_EQ(state, console_state()) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Rectangles, WindowCorners, ::testing::ValuesIn(corner_cases));

TEST_F(WindowStack, RefusedWhenTheMemoryCannotSupplyTheBlock) {
    // A 20 x 10 window needs 400 bytes.
    uint8_t* hog = take_memory(dynamic_memory_size - 392);
    ASSERT_NE(hog, nullptr);
    // Eight bytes short of the 400 needed, at two bytes for each of the 200 cells.
    EXPECT_EQ(largest_free_block(), 392u);
    EXPECT_FALSE(open_framed(11, 11, 30, 20));
    EXPECT_EQ(window_depth, 0);
    give_back_memory(hog, dynamic_memory_size - 392);

    // Enough memory in all, but no single free block large enough.
    std::vector<uint8_t*> pieces;
    for (int n = 0; n < 125; ++n) pieces.push_back(take_memory(400));
    // Gives back every second piece. The held ones between them keep the free blocks from joining,
    // so 63 * 400 = 25200 bytes are free, yet no block is larger than 400.
    for (int n = 0; n < 125; n += 2) give_back_memory(pieces[n], 400);
    ASSERT_EQ(largest_free_block(), 400u);
    // Exactly 400 bytes, so a block that fits with nothing to spare must do. One column more makes
    // 21 * 10 cells, or 420 bytes.
    EXPECT_TRUE(open_framed(11, 11, 30, 20));
    EXPECT_FALSE(open_framed(11, 11, 31, 20)) << "420 bytes in free blocks of 400";
    close_window();
    for (int n = 1; n < 125; n += 2) give_back_memory(pieces[n], 400);
    EXPECT_EQ(largest_free_block(), dynamic_memory_size);
}

TEST_F(WindowStack, EveryBlockIsGivenBackOnClosing) {
    for (int n = 1; n <= 10; ++n) ASSERT_TRUE(open_framed(1, 1, 79, 25));
    // Each window saves 79 * 25 cells, 3950 bytes. The strict comparison passes only when more
    // than nine windows' worth is gone.
    EXPECT_LT(largest_free_block(), dynamic_memory_size - 9 * 3950);
    while (window_depth > 0) close_window();
    EXPECT_EQ(largest_free_block(), dynamic_memory_size);
}

// The frame is drawn with checking on, whatever the caller's setting, which is then kept.
TEST_F(WindowStack, FrameEndsTheProgramOnAnErrorLeftPending) {
    set_io_checking(false);
    ASSERT_TRUE(open_framed(5, 5, 20, 10));
    EXPECT_FALSE(io_checking());
    close_window();

    TextFile missing;
    open_for_reading(missing, "no such listing here");
    // Runs in a child process, so the program's end is the child's alone. The parent goes on with
    // the error still pending, and its number, 2, is also the exit code expected here.
    EXPECT_EXIT(open_framed(5, 5, 20, 10), ::testing::ExitedWithCode(2), "");
    EXPECT_EQ(last_io_result(), 2);
    // The setting is shared by the whole process, so it is put back for the tests that follow.
    set_io_checking(true);
}

TEST(DynamicMemory, FreeNeighboursJoinAgainInAnyOrder) {
    start_windows();
    // The orders differ in which neighbours are already free: in the last, the middle block comes
    // back between two free ones and must join on both sides.
    const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {0, 2, 1}};
    for (const auto& order : orders) {
        uint8_t* blocks[3] = {take_memory(1000), take_memory(1000), take_memory(1000)};
        // The blocks must lie side by side, or joining them would not be tested.
        EXPECT_EQ(blocks[1], blocks[0] + 1000);
        for (int n : order) give_back_memory(blocks[n], 1000);
        EXPECT_EQ(largest_free_block(), dynamic_memory_size);
    }
    EXPECT_EQ(take_memory(dynamic_memory_size + 1), nullptr);
    uint8_t* all = take_memory(dynamic_memory_size);
    ASSERT_NE(all, nullptr);
    // With everything taken the largest free block is 0, and even one byte must be refused with a
    // null pointer.
    EXPECT_EQ(largest_free_block(), 0u);
    EXPECT_EQ(take_memory(1), nullptr);
    give_back_memory(all, dynamic_memory_size);
}

}  // namespace
