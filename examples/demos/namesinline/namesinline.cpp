// namesinline: asks for the user's name and writes it over the screen in three coloured
// patterns, with a pause between them; every step stands one after another in the main
// program.
//
// Screen places are 1-based columns and rows, as move_cursor takes them. Colour values of 16
// and more show their low four bits, blinking.
#include <cstdint>
#include <string>

#include "screen.h"
#include "text.h"

namespace {

std::string user_name;  // at most 10 characters
int16_t row_number;
int16_t copy_number;
char pause_answer;  // whatever is typed at a pause; never looked at

}  // namespace

int main() {
    clear_screen();
    move_cursor(10, 10);
    write_text("What is your name ? ");
    read_line(user_name, 10);
    skip_line();

    // The name stepping right, one row at a time.
    clear_screen();
    for (row_number = 1; row_number <= 23; ++row_number) {
        set_text_colour(row_number);
        move_cursor(row_number, row_number);
        write_text(user_name);
    }
    set_text_colour(10);
    move_cursor(2, 25);
    write_text("Hit ENTER for next... ");
    pause_answer = read_char();
    skip_line();

    // The name stepping left, the loop tested after each pass.
    clear_screen();
    row_number = 0;
    do {
        row_number = row_number + 1;
        set_text_colour(row_number);
        move_cursor(70 - row_number, row_number);
        write_text(user_name);
    } while (row_number != 23);
    set_text_colour(10);
    move_cursor(2, 25);
    write_text("Hit ENTER for next... ");
    pause_answer = read_char();
    skip_line();

    // Eight copies a row with no gap; a ten-character name fills the row, so the cursor wraps
    // and the line end leaves an empty row under it.
    clear_screen();
    row_number = 0;
    while (row_number < 23) {
        row_number = row_number + 1;
        for (copy_number = 1; copy_number <= 8; ++copy_number) {
            set_text_colour(row_number + copy_number);
            write_text(user_name);
        }
        write_line_end();
    }
    set_text_colour(10);
    move_cursor(2, 25);
    write_text("FINISHED...... ");
    return 0;
}
