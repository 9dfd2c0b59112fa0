// Battleships: four ships of three cells hidden in a 10 x 10 grid; the player types a column (X)
// and a row (Y) per guess until every ship cell is found, or -1 to give up.
//
// Grid columns and rows are 0-based inside the program (the typed number minus 1); grid column c
// stands at screen column 5c + 8 and grid row r at screen row 2r + 4. Screen places are 1-based.
// Ship cells 1-3 are the first ship, 4-6 the second, 7-9 the third, 10-12 the fourth.
#include <cstdint>
#include <cstdlib>

#include "screen.h"
#include "text.h"
#include "title_bar.h"

namespace {

int16_t ship_column[13];  // entries 1 to 12; every value lies in 1 to 9
int16_t ship_row[13];
int16_t guess_column = 0;
int16_t guess_row = 0;
// Where the marks of the current guess go. An out-of-range coordinate keeps the previous
// guess's column or row; before any guess in range that is the grid's first column and row.
int16_t mark_column = 8;
int16_t mark_row = 4;
int16_t guess_count = 0;
int16_t hit_count = 0;        // different ship cells found so far
int16_t ship_cell_count = 0;  // different ship cells: fewer than 12 where ships cross
bool cell_found[10][10];      // grid cells already hit, by column and row
bool game_over = false;

void draw_grid() {
    move_cursor(4, 4);
    for (int k = 1; k <= 100; k++) {
        write_text("+", 5);
        if (k % 10 == 0) {
            write_line_end();
            write_line_end();
            write_text("   ");
        }
    }
    move_cursor(8, 24);
    write_text("1    2    3    4    5    6    7    8    9   10");
}

// The row numbers and the double line over the grid's left margin.
void draw_frame() {
    for (int y = 4; y <= 22; y++) {
        move_cursor(1, y);
        if (y % 2 == 0) {
            write_integer((y - 2) / 2, 2);
            write_text(char(186), 2);
        } else {
            write_text("   ");
            write_text(char(186));
        }
    }
    for (int i = 1; i <= 51; i++) {
        move_cursor(i + 4, 23);
        write_text(char(205));
    }
    move_cursor(4, 23);
    write_text(char(200));
}

void set_up_screen() {
    draw_title_bar(
        "     MIRVELAK DEMO GAME OF BATTLE SHIPS     "
        "A Tutorial Example"
        "           ");
    draw_grid();
    draw_frame();
    set_text_colour(10);
    move_cursor(60, 4);
    write_text("I have 4 hidden");
    move_cursor(60, 5);
    write_text("battleships in these");
    move_cursor(60, 6);
    write_text("waters. Each is of");
    move_cursor(60, 7);
    write_text("length 3. You have as");
    move_cursor(60, 8);
    write_text("many guesses as you");
    move_cursor(60, 9);
    write_text("want..... Good Luck!");
    move_cursor(57, 25);
    write_text("ENTER -1 to escape....");
}

void place_ships() {
    seed_random_from_clock();
    int16_t a = int16_t(random_below(7) + 1);
    for (int i = 0; i < 3; i++) ship_column[1 + i] = int16_t(a + i);
    int16_t b = int16_t(random_below(9) + 1);
    for (int i = 0; i < 3; i++) ship_row[1 + i] = b;
    int16_t c = int16_t(random_below(9) + 1);
    for (int i = 0; i < 3; i++) ship_column[4 + i] = c;
    int16_t d = int16_t(random_below(7) + 1);
    for (int i = 0; i < 3; i++) ship_row[4 + i] = int16_t(d + i);
    int16_t e = int16_t(random_below(7) + 1);
    for (int i = 0; i < 3; i++) ship_column[7 + i] = int16_t(e + i);
    int16_t f = int16_t(random_below(7) + 1);
    for (int i = 0; i < 3; i++) ship_row[7 + i] = int16_t(f + i);
    int16_t g = int16_t(random_below(7) + 1);
    for (int i = 0; i < 3; i++) ship_column[10 + i] = int16_t(g + i);
    int16_t h = int16_t(random_below(7) + 1);
    for (int i = 0; i < 3; i++) ship_row[10 + i] = int16_t(h + i);

    // Ships may cross and share cells: the game is won when every different cell is found.
    bool is_ship_cell[10][10] = {};
    ship_cell_count = 0;
    for (int i = 1; i <= 12; i++) {
        if (!is_ship_cell[ship_column[i]][ship_row[i]]) {
            is_ship_cell[ship_column[i]][ship_row[i]] = true;
            ship_cell_count++;
        }
    }
}

// -1 ends the game at once, on a black screen.
void end_on_escape() {
    set_background_colour(0);
    clear_screen();
    std::exit(0);
}

void place_mark() {
    if (guess_row >= 0 && guess_row <= 9) mark_row = int16_t(2 * guess_row + 4);
    if (guess_column >= 0 && guess_column <= 9) mark_column = int16_t(5 * guess_column + 8);
}

void read_guess() {
    set_text_colour(8);
    move_cursor(60, 12);
    write_text("X-coord :     ");
    move_cursor(71, 12);
    int16_t x = read_integer();
    skip_line();
    if (x == -1) end_on_escape();
    guess_column = sub16(x, 1);

    move_cursor(60, 14);
    write_text("Y-coord :     ");
    move_cursor(71, 14);
    int16_t y = read_integer();
    skip_line();
    if (y == -1) end_on_escape();
    guess_row = sub16(y, 1);

    place_mark();
    move_cursor(mark_column, mark_row);
    write_text(char(176));
    write_text(char(176));
    move_cursor(60, 20);
    write_text("              ");
}

// A hit shows every time, a repeated one too; only a cell not found before counts towards the win.
void test_hits() {
    bool is_hit = false;
    for (int i = 1; i <= 12; i++) {
        if (guess_column == ship_column[i] && guess_row == ship_row[i]) {
            set_text_colour(26);
            move_cursor(mark_column, mark_row);
            write_text(char(177));
            write_text(char(177));
            move_cursor(60, 20);
            write_text("Hit....");
            is_hit = true;
        }
    }
    // A hit lies on a ship cell, so both coordinates are in 1 to 9 here.
    if (is_hit && !cell_found[guess_column][guess_row]) {
        cell_found[guess_column][guess_row] = true;
        hit_count++;
    }
}

void announce_win() {
    set_text_colour(1);
    move_cursor(60, 18);
    write_text("You got all");
    move_cursor(60, 19);
    write_text("the ships !");
    move_cursor(60, 22);
    write_text("Well done!");
    move_cursor(60, 20);
    write_integer(guess_count, 0);
    write_text(" Guesses");
    game_over = true;
}

}  // namespace

int main() {
    guess_count = 0;
    hit_count = 0;
    game_over = false;
    set_up_screen();
    place_ships();
    while (!game_over) {
        read_guess();
        guess_count = add16(guess_count, 1);
        test_hits();
        if (hit_count == ship_cell_count) announce_win();
    }
    return 0;
}
