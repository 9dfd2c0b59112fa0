// border: draws a double-line frame around the screen one character at a time, writes a line
// inside it and waits for ENTER.
//
// Screen places are 1-based columns and rows, as move_cursor takes them. The frame covers
// columns 2 to 79: nothing is written in column 80, so no write makes the cursor wrap or the
// screen scroll. Frame characters are code page 437.
#include <cstdint>

#include "screen.h"
#include "text.h"

namespace {

constexpr char horizontal_line = char(205);
constexpr char vertical_line = char(186);
constexpr char top_left_corner = char(201);
constexpr char top_right_corner = char(187);
constexpr char bottom_left_corner = char(200);
constexpr char bottom_right_corner = char(188);

int16_t step;
char typed_answer;  // whatever is typed at the wait; never looked at

}  // namespace

int main() {
    // Cleared in the colours the console had at start; cells never written keep them.
    clear_screen();
    set_text_colour(10);
    set_background_colour(8);

    for (step = 1; step <= 76; ++step) {
        move_cursor(step + 2, 1);
        write_text(horizontal_line);
        move_cursor(step + 2, 25);
        write_text(horizontal_line);
    }
    for (step = 1; step <= 23; ++step) {
        move_cursor(2, step + 1);
        write_text(vertical_line);
        move_cursor(79, step + 1);
        write_text(vertical_line);
    }
    move_cursor(2, 1);
    write_text(top_left_corner);
    move_cursor(2, 25);
    write_text(bottom_left_corner);
    move_cursor(79, 1);
    write_text(top_right_corner);
    move_cursor(79, 25);
    write_text(bottom_right_corner);

    move_cursor(30, 14);
    write_text("And this is a border....");
    move_cursor(57, 14);
    typed_answer = read_char();
    skip_line();
    return 0;
}
