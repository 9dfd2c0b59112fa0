// lnplus: Ln(1+X) for X between -1 and 1 as the sum of the first twenty terms of its series,
// X - X^2/2 + X^3/3 - ..., without any logarithm function.
//
// The number of terms is fixed, so near the ends of the range the sum is visibly off
// (X = 1 gives 0.6688, not Ln 2); that is the lesson, not a fault.
#include <cstdint>

#include "real.h"
#include "screen.h"
#include "text.h"

Real x_value;
Real series_sum;
Real power_of_x;
Real term_value;
int16_t term_number;
int16_t power_count;

const int16_t number_of_terms = 20;

void ask_for_x() {
    clear_screen();
    move_cursor(2, 6);
    write_text(
        "This program calulates Ln(1+X) for any value of "
        "'X' between -1 and 1.");
    move_cursor(10, 8);
    write_text("The number entered must be of the form : '0._____'");
    move_cursor(10, 12);
    write_text("Number between -1 and 1 ? ");
    x_value = read_real();
    skip_line();
    while (real_abs(x_value) > Real(1)) {
        move_cursor(10, 14);
        write_text("Number out of Specified Boundary!!");
        // The trailing blanks erase an earlier answer before the new one is echoed.
        move_cursor(10, 16);
        write_text("New Number ?        ");
        move_cursor(24, 16);
        x_value = read_real();
        skip_line();
    }
}

void sum_series() {
    for (term_number = 1; term_number <= number_of_terms; ++term_number) {
        // The power is built afresh for every term, by term_number multiplications.
        power_of_x = Real(1);
        for (power_count = 1; power_count <= term_number; ++power_count) {
            power_of_x = power_of_x * x_value;
        }
        term_value = power_of_x / Real(term_number);
        if (term_number % 2 == 1) {
            term_value = term_value * Real(1);
        } else {
            term_value = term_value * Real(-1);
        }
        series_sum = series_sum + term_value;
    }
}

int main() {
    series_sum = Real(0);
    ask_for_x();
    sum_series();
    move_cursor(10, 18);
    write_text("While X is");
    write_real(x_value, 8, 4);
    write_text(",  Ln(1+X) equals");
    write_real(series_sum, 8, 4);
    write_line_end();
    return 0;
}
