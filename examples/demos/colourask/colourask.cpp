// colourask: asks whether the monitor is a colour one until the answer starts with Y or N, then
// clears the screen to cyan for yes or black for no.
//
// Screen places are 1-based columns and rows, as move_cursor takes them.
#include "screen.h"
#include "text.h"

namespace {

char answer;

}  // namespace

int main() {
    clear_screen();
    // Only the question is written again; its trailing blanks wipe out a refused answer.
    do {
        move_cursor(20, 12);
        write_text("Do you have a colour monitor?     ");
        move_cursor(50, 12);
        answer = read_char();
        skip_line();
        answer = upper_case(answer);
    } while (answer != 'Y' && answer != 'N');
    if (answer == 'Y') {
        set_background_colour(3);
    } else {
        set_background_colour(8);
    }
    clear_screen();
    return 0;
}
