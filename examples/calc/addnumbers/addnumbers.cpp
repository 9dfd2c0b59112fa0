// addnumbers: shows the integers of "Numbers.dat" ten to a row as it reads them, then their
// total.
//
// All the numbers are 16-bit integers: a number or a total beyond 32767 wraps around without
// an error (40000 is shown and added as -25536).
#include <cstdint>

#include "screen.h"
#include "text.h"

TextFile numbers_file;
int16_t number_read;
int16_t running_total;
int16_t numbers_counted;
int16_t pause_counter;
// Volatile so that the pause stays a real piece of work between two numbers: the compiler may
// not drop a loop whose only result is never read.
volatile int16_t pause_remainder;

void pause_between_numbers() {
    for (pause_counter = 1; pause_counter <= 1000; ++pause_counter) {
        pause_remainder = pause_counter % 5;
    }
}

int main() {
    open_for_reading(numbers_file, "Numbers.dat");
    running_total = 0;
    numbers_counted = 0;
    clear_screen();
    move_cursor(10, 2);
    write_text("I am adding the following numbers :");
    move_cursor(1, 5);
    while (!at_end_of_file(numbers_file)) {
        numbers_counted = add16(numbers_counted, 1);
        number_read = read_integer(numbers_file);
        skip_line(numbers_file);
        write_integer(number_read, 3);
        if (numbers_counted % 10 == 0) write_line_end();
        pause_between_numbers();
        running_total = add16(running_total, number_read);
    }
    write_line_end();
    write_line_end();
    write_text("    The Total is ");
    write_integer(running_total);
    close_file(numbers_file);
    return 0;
}
