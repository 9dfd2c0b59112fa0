// namegrid: asks for the user's name and writes 23 rows of eight copies of it, each copy in its
// own colour; then ends.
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

}  // namespace

int main() {
    clear_screen();
    move_cursor(10, 10);
    write_text("What is your name ? ");
    read_line(user_name, 10);
    skip_line();

    // The copies run on from each other with no gap; a ten-character name fills the row, so
    // the cursor wraps and the line end leaves an empty row under it.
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
    return 0;
}
