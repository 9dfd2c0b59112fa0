// namediagright: asks for the user's name and writes it once on each of rows 1 to 23, one
// column further right each row, in the row's colour; then ends.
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

}  // namespace

int main() {
    clear_screen();
    move_cursor(10, 10);
    write_text("What is your name ? ");
    read_line(user_name, 10);
    skip_line();

    clear_screen();
    for (row_number = 1; row_number <= 23; ++row_number) {
        set_text_colour(row_number);
        move_cursor(row_number, row_number);
        write_text(user_name);
    }
    return 0;
}
