// Noughts and crosses for two players at one keyboard: the opening questions, the title screen,
// the numbered 3 x 3 board, the moves and the test for a line of three.
//
// Screen places are 1-based columns and rows, as move_cursor takes them. The cells are numbered
// row by row, 1 2 3 on top to 7 8 9 at the bottom; cells[0] is never used.
#include <cstdint>
#include <string>

#include "screen.h"
#include "text.h"

namespace {

constexpr char beep = 7;
constexpr char blank = ' ';

bool colour_screen = false;
std::string player1_name;  // at most 10 characters
std::string player2_name;
int16_t year = 0;
char cells[10];
int16_t move_count = 0;
char position = blank;  // the answer at the position prompt; 'N' refused, 'Q' end of game
bool no_more_games = false;
char reply = blank;
char colour_answer = blank;
char enter_answer = blank;  // read only to wait for the line

// The screen place of a cell: where its digit is drawn and later its mark.
int cell_column(int cell) {
    return 11 + 14 * ((cell - 1) % 3);
}
int cell_row(int cell) {
    return 5 + 6 * ((cell - 1) / 3);
}

bool is_cell_number(char c) {
    return c >= '1' && c <= '9';
}

void title_screen() {
    clear_screen();
    colour_screen = false;
    do {
        move_cursor(10, 5);
        write_text("Do you have a colour monitor ? (y/n) ");
        colour_answer = read_char();
        skip_line();
        colour_answer = upper_case(colour_answer);
        if (colour_answer == 'Y') colour_screen = true;
    } while (colour_answer != 'Y' && colour_answer != 'N');

    if (colour_screen) set_text_colour(10);
    move_cursor(10, 10);
    write_text("What is the first player's name ? ");
    read_line(player1_name, 10);
    skip_line();
    move_cursor(10, 15);
    write_text("What is the second player's name ? ");
    read_line(player2_name, 10);
    skip_line();
    move_cursor(10, 20);
    write_text("What is the year ? ");
    year = read_integer();
    skip_line();

    if (colour_screen) set_background_colour(15);
    clear_screen();
    if (colour_screen) set_text_colour(9);
    move_cursor(4, 5);
    write_text(
        "         OO       **                       "
        "  XX       XX    **          ");
    move_cursor(4, 6);
    write_text(
        "       OO  OO     ***              ++      "
        "   XX     XX     ***         ");
    move_cursor(4, 7);
    write_text(
        "     OO      OO     *              ++      "
        "    XX   XX        *         ");
    move_cursor(4, 8);
    write_text(
        "    OO        OO   *           ++++++++++  "
        "     XX XX        *          ");
    move_cursor(4, 9);
    write_text(
        "    OO        OO       SSSSS   ++++++++++  "
        "      XXX              SSSSS ");
    move_cursor(4, 10);
    write_text(
        "    OO        OO       SS          ++      "
        "     XX  XX            SS    ");
    move_cursor(4, 11);
    write_text(
        "     OO      OO        SSSSS       ++      "
        "    XX    XX           SSSSS ");
    move_cursor(4, 12);
    write_text(
        "       OO  OO             SS               "
        "   XX      XX             SS ");
    move_cursor(4, 13);
    write_text(
        "         OO            SSSSS               "
        "  XX        XX         SSSSS ");

    if (colour_screen) set_text_colour(13);
    move_cursor(30, 18);
    write_text("** NOUGHTS AND CROSSES **");
    move_cursor(25, 20);
    write_text(player1_name);
    write_text(" and ");
    write_text(player2_name);
    write_text(" Productions Incorporated.");
    move_cursor(25, 22);
    write_text("CopyRight  (c)  ");
    write_integer(year, 0);

    if (colour_screen) set_text_colour(26);
    move_cursor(60, 24);
    write_text("HIT ENTER!");
    enter_answer = read_char();
    skip_line();
    if (colour_screen) set_text_colour(9);
}

void draw_board() {
    if (colour_screen) set_background_colour(3);
    clear_screen();
    if (colour_screen) set_text_colour(9);
    for (int i = 5; i <= 45; i++) {
        move_cursor(i, 8);
        write_text(char(205));
        move_cursor(i, 14);
        write_text(char(205));
    }
    // The vertical lines come last, so the crossings show them.
    for (int i = 2; i <= 20; i++) {
        move_cursor(18, i);
        write_text(char(186));
        move_cursor(32, i);
        write_text(char(186));
    }
    if (colour_screen) set_text_colour(4);
    for (int cell = 1; cell <= 9; cell++) {
        move_cursor(cell_column(cell), cell_row(cell));
        write_text(char('0' + cell));
    }
    move_cursor(10, 24);
    write_text("Press 'Q' to quit....");
}

// One turn: asks until the answer is a free cell or Q, then places the mark.
// Refused answers other than a taken cell are asked again without a beep.
void ask_position_and_mark(char mark) {
    if (colour_screen) set_text_colour(5);
    move_cursor(60, 5);
    if (mark == 'X') {
        write_text("Player 1's move...      ");
    } else {
        write_text("Player 2's move...      ");
    }
    do {
        move_cursor(60, 8);
        write_text("Position ?           ");
        move_cursor(72, 8);
        position = read_char();
        skip_line();
        if (position == 'q') position = 'Q';
        if (is_cell_number(position) && cells[position - '0'] != blank) {
            write_text(beep);
            position = 'N';
        }
    } while (!is_cell_number(position) && position != 'Q');

    if (is_cell_number(position))
        move_cursor(cell_column(position - '0'), cell_row(position - '0'));
    if (colour_screen) set_text_colour(8);
    if (is_cell_number(position)) {
        write_text(mark);
        cells[position - '0'] = mark;
    }
}

void player1_move() {
    ask_position_and_mark('X');
}

void player2_move() {
    ask_position_and_mark('O');
}

// One line of three: when all its cells hold the mark, the line blinks and the player wins.
void test_line(char mark, int a, int b, int c) {
    if (cells[a] != mark || cells[b] != mark || cells[c] != mark) return;
    if (colour_screen) set_text_colour(25);
    move_cursor(cell_column(a), cell_row(a));
    write_text(mark);
    move_cursor(cell_column(b), cell_row(b));
    write_text(mark);
    move_cursor(cell_column(c), cell_row(c));
    write_text(mark);
    // The winner's colour is set in monochrome mode too.
    set_text_colour(10);
    move_cursor(60, 15);
    if (mark == 'X') {
        write_text("Player 1 wins");
    } else {
        write_text("Player 2 wins");
    }
    position = 'Q';
}

// Every line is tested for both marks, with no early exit, so a move that completes two lines
// makes both blink.
void check_lines() {
    for (char mark : {'X', 'O'}) {
        test_line(mark, 1, 2, 3);
        test_line(mark, 4, 5, 6);
        test_line(mark, 7, 8, 9);
        test_line(mark, 1, 4, 7);
        test_line(mark, 2, 5, 8);
        test_line(mark, 3, 6, 9);
        test_line(mark, 1, 5, 9);
        test_line(mark, 3, 5, 7);
    }
}

}  // namespace

int main() {
    no_more_games = false;
    clear_screen();
    title_screen();
    while (!no_more_games) {
        move_count = 0;
        draw_board();
        for (char& cell : cells) cell = blank;
        do {
            move_count = add16(move_count, 1);
            if (move_count % 2 != 0) {
                player1_move();
            } else {
                player2_move();
            }
            check_lines();
        } while (position != 'Q');
        do {
            move_cursor(45, 23);
            write_text("Do you want another game ? ");
            reply = read_char();
            skip_line();
            reply = upper_case(reply);
            if (reply == 'N') no_more_games = true;
        } while (reply != 'Y' && reply != 'N');
    }
    clear_screen();
    move_cursor(20, 20);
    write_text("Thank you for playing....");
    return 0;
}
