// timestables: reads a number and writes its times table from 1 to 12.
//
// The products are 16-bit integers and wrap around without an error: 3000 x 11 = -32536.
#include <cstdint>

#include "screen.h"
#include "text.h"

int16_t table_number;
int16_t multiplier;

int main() {
    clear_screen();
    move_cursor(30, 3);
    write_text("TIMES TABLES.");
    write_line_end();
    move_cursor(2, 5);
    write_text("Which times tables do you want ? ");
    table_number = read_integer();
    skip_line();
    move_cursor(1, 8);
    for (multiplier = 1; multiplier <= 12; ++multiplier) {
        write_integer(table_number);
        write_text(" x ");
        write_integer(multiplier);
        write_text(" = ");
        write_integer(mul16(table_number, multiplier));
        write_line_end();
    }
    return 0;
}
