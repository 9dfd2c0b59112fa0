// randomspots: writes "The Random Function" ten times, each at a place and in a colour chosen
// by one random number: the number is the colour and the row, and doubled plus 5 the column.
//
// Screen places are 1-based columns and rows, as move_cursor takes them. A draw of 0 asks for
// row 0, which is off the screen: the move is ignored and the line goes where the cursor is.
#include <cstdint>

#include "screen.h"
#include "text.h"

namespace {

int16_t pass_number;
int16_t spot_number;

}  // namespace

int main() {
    seed_random_from_clock();
    clear_screen();
    for (pass_number = 1; pass_number <= 10; ++pass_number) {
        spot_number = random_below(25);
        set_text_colour(spot_number);
        move_cursor(2 * spot_number + 5, spot_number);
        write_text("The Random Function");
        write_line_end();
    }
    return 0;
}
