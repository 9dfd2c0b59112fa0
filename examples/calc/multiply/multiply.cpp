// multiply: reads two numbers and writes their product, on standard input and output only,
// so that both can be redirected.
//
// The product is a 16-bit integer and wraps around without an error: 200 x 200 = -25536.
#include <cstdint>

#include "text.h"

int16_t first_number;
int16_t second_number;
int16_t product;

int main() {
    use_standard_console();
    write_text("This program will multiply two numbers that you enter.");
    write_line_end();
    write_line_end();
    write_text("What is your first number ? ");
    first_number = read_integer();
    skip_line();
    write_line_end();
    write_text("What is your second number ? ");
    second_number = read_integer();
    skip_line();
    product = mul16(first_number, second_number);
    write_line_end();
    write_text("The Answer is : ");
    write_integer(product);
    write_line_end();
    return 0;
}
