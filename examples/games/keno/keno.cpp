// Keno: the player picks eight numbers on a board of 1 to 100, the program draws twenty different
// numbers, marks them, counts the matches and rates the result; then asks for another game.
//
// Number n stands right-aligned in columns 11 + 5u to 15 + 5u of screen row 4 + 2t, where
// t = (n - 1) div 10 and u = (n - 1) mod 10; its mark covers the field's last two columns.
// Screen places are 1-based. The tables are indexed from 1; entry 0 is never used.
#include <cstdint>

#include "screen.h"
#include "text.h"
#include "title_bar.h"

namespace {

int16_t picks[9];  // as typed: nothing limits them to 1 to 100
int16_t drawn[21];
int16_t draw_index = 0;
int16_t match_count = 0;
bool is_match = false;
int16_t mark_number = 0;  // the number that place_mark turns into a place
// Where the last mark went; a part of a place out of range keeps it. Before any mark it is the
// place of the number 1. Kept from one game to the next.
int16_t mark_column = 14;
int16_t mark_row = 4;
bool finished = false;
char reply = ' ';

void draw_number_board() {
    draw_title_bar(
        "        MIRVELAK DEMO GAME OF KENO          "
        "A Tutorial Example"
        "           ");
    move_cursor(11, 4);
    for (int n = 1; n <= 100; n++) {
        write_integer(n, 5);
        if (n % 10 == 0) {
            write_line_end();
            write_line_end();
            write_text("          ");
        }
    }
    for (int y = 4; y <= 22; y++) {
        move_cursor(10, y);
        write_text(char(186));
    }
    for (int i = 1; i <= 51; i++) {
        move_cursor(i + 10, 23);
        write_text(char(205));
    }
    move_cursor(10, 23);
    write_text(char(200));
}

// Division truncates toward zero and the remainder takes the sign of n - 1, so numbers below 1
// give a negative part, which is out of range like a part above 9.
void place_mark() {
    int16_t t = int16_t(sub16(mark_number, 1) / 10);
    int16_t u = int16_t(sub16(mark_number, 1) % 10);
    if (t >= 0 && t <= 9) mark_row = int16_t(2 * t + 4);
    if (u >= 0 && u <= 9) mark_column = int16_t(5 * u + 14);
}

void enter_picks() {
    set_text_colour(10);
    for (int k = 1; k <= 8; k++) {
        move_cursor(12, 24);
        write_text("Enter your 8 numbers .... Number ");
        write_integer(k, 0);
        write_text(" :         ");
        move_cursor(49, 24);
        picks[k] = read_integer();
        skip_line();
        mark_number = picks[k];
        place_mark();
        move_cursor(mark_column, mark_row);
        write_text(char(177));
        write_text(char(177));
    }
}

void draw_number() {
    bool is_repeat;
    do {
        drawn[draw_index] = int16_t(random_below(100) + 1);
        is_repeat = false;
        for (int i = 1; i < draw_index; i++) {
            if (drawn[i] == drawn[draw_index]) is_repeat = true;
        }
    } while (is_repeat);

    is_match = false;
    for (int k = 1; k <= 8; k++) {
        if (picks[k] == drawn[draw_index]) is_match = true;
    }
    if (is_match) {
        match_count++;
        set_text_colour(20);
    } else {
        set_text_colour(1);
    }
}

void mark_draw() {
    mark_number = drawn[draw_index];
    place_mark();
    move_cursor(mark_column, mark_row);
    write_text(char(176));
    write_text(char(176));
}

void show_result() {
    set_text_colour(8);
    move_cursor(65, 12);
    write_text("You got ");
    write_integer(match_count, 0);
    move_cursor(65, 14);
    write_text("Matches");
    move_cursor(65, 16);
    if (match_count == 2 || match_count == 3) write_text("Not Bad!");
    if (match_count == 4 || match_count == 5) write_text("Well done!");
    if (match_count == 6 || match_count == 7) write_text("Excellent!");
    // Wider than the rest of the row: the console wraps "iant!" onto row 17.
    if (match_count == 8) write_text("Absolutely Brilliant!");
}

void ask_again() {
    do {
        set_text_colour(1);
        move_cursor(5, 24);
        write_text("               Do you want another game ?            ");
        move_cursor(48, 24);
        reply = read_char();
        skip_line();
        reply = upper_case(reply);
    } while (reply != 'Y' && reply != 'N');
    if (reply == 'N') finished = true;
}

}  // namespace

int main() {
    seed_random_from_clock();
    finished = false;
    while (!finished) {
        draw_number_board();
        enter_picks();
        match_count = 0;
        for (draw_index = 1; draw_index <= 20; draw_index++) {
            draw_number();
            mark_draw();
        }
        show_result();
        ask_again();
    }
    return 0;
}
