// Number guessing: the program thinks of a number from 1 to 100; each wrong guess beeps, says too
// low or too high and is listed under its heading, on row guess_count + 3; a right guess is
// praised and ends the game.
//
// Screen places are 1-based columns and rows, as move_cursor takes them.
#include <cstdint>

#include "screen.h"
#include "text.h"

namespace {

constexpr char beep = 7;

int16_t secret_number = 0;
int16_t guess_value = 0;
int16_t guess_count = 0;
bool guessed = false;

void draw_guess_screen() {
    set_background_colour(15);
    clear_screen();
    set_text_colour(1);
    move_cursor(3, 2);
    write_text("TOO LOW");
    move_cursor(3, 3);
    write_text("-------");
    move_cursor(68, 2);
    write_text("TOO HIGH");
    move_cursor(68, 3);
    write_text("--------");
    move_cursor(20, 5);
    write_text("I've thought of a number between 1 and 100");
}

void ask_guess() {
    move_cursor(20, 10);
    write_text("                                  ");
    move_cursor(20, 10);
    write_text("What is your guess .......");
    guess_value = read_integer();
    skip_line();
}

// From the 23rd guess on the list row lies below the screen: the move is refused and the
// number follows the verdict on row 15.
void judge_guess() {
    if (guess_value == secret_number) {
        guessed = true;
        set_text_colour(26);
        move_cursor(30, 15);
        write_text("Spot On!           ");
        move_cursor(30, 20);
        if (guess_count <= 10) {
            write_text("WELL DONE!");
        } else {
            write_text("Took you damn long enough!!!");
        }
    }
    if (guess_value < secret_number) {
        write_text(beep);
        set_text_colour(20);
        move_cursor(30, 15);
        write_text("Too low !      ");
        move_cursor(6, guess_count + 3);
        set_text_colour(1);
        write_integer(guess_value, 0);
    }
    if (guess_value > secret_number) {
        write_text(beep);
        set_text_colour(20);
        move_cursor(30, 15);
        write_text("Too high !      ");
        move_cursor(71, guess_count + 3);
        set_text_colour(1);
        write_integer(guess_value, 0);
    }
}

}  // namespace

int main() {
    seed_random_from_clock();
    guess_count = 0;
    guessed = false;
    secret_number = int16_t(random_below(100) + 1);
    draw_guess_screen();
    while (!guessed) {
        guess_count = add16(guess_count, 1);
        ask_guess();
        judge_guess();
    }
    return 0;
}
