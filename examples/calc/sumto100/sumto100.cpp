// sumto100: adds the numbers 1 to 100 in a loop and writes the sum, on standard output only.
#include <cstdint>

#include "text.h"

int16_t counter;
int16_t sum_so_far;

int main() {
    use_standard_console();
    sum_so_far = 0;
    write_text("This program adds all the numbers from 1 to 100.");
    write_line_end();
    for (counter = 1; counter <= 100; ++counter) {
        sum_so_far = add16(sum_so_far, counter);
    }
    write_line_end();
    write_text("The Answer is : ");
    write_integer(sum_so_far);
    write_line_end();
    return 0;
}
