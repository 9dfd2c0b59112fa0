// insults: one kind of menu system. A screen of four numbered choices, a selection typed as a
// line; three choices clear the screen and show one message drawn at random from a fixed list,
// the fourth ends the program.
//
// Screen places are 1-based columns and rows, as move_cursor takes them.
#include <cstdint>
#include <iterator>
#include <string_view>

#include "screen.h"
#include "text.h"

namespace {

const std::string_view insult_messages[] = {
    "You're a Goanna !",                                // 0
    "You're a Pig !",                                   // 1
    "You smell !",                                      // 2
    "You're a Goose !",                                 // 3
    "You great git !",                                  // 4
    "Get your big foot out of your mouth !",            // 5
    "You wear orthopedic gumboots !",                   // 6
    "If you had a brain, you'd be dangerous !",         // 7
    "If I insulted you, you wouldn't get it anyway !",  // 8
    "Man or Mouse ? ....squeak up !",                   // 9
    "You always looked good in those clothes !",        // 10
};

const std::string_view compliment_messages[] = {
    "You have such skillful hands !",            // 0
    "What a wonderful person !",                 // 1
    "I like you're hair !",                      // 2
    "I like you're taste in clothes !",          // 3
    "You smell like a sweet rose !",             // 4
    "Your intelligence is astounding !",         // 5
    "What can I say...you're excellent !",       // 6
    "What a brilliant sense of humour !",        // 7
    "You're so kind !",                          // 8
    "You have very good people skills !",        // 9
    "You're programming skill is noteworthy !",  // 10
};

const std::string_view praise_messages[] = {
    "A perfect gift!  Thank you !",  // 0
    "Well done !",                   // 1
    "Excellent work !",              // 2
    "Thank you for your concern !",  // 3
    "An excellent job !",            // 4
    "A job well done !",             // 5
};

char selection;
bool quit_chosen;
int16_t message_number;
char pause_key;  // the key that ends a message pause; never looked at

// Draws the menu, then asks until the line typed starts with 1 to 4. Only the prompt is
// written again: its trailing blanks wipe out the refused answer.
void show_menu() {
    clear_screen();
    move_cursor(5, 2);
    write_text("This is a demo program to illustrate one type of menu system !");
    move_cursor(20, 8);
    write_text("1...Compute an Insult");
    move_cursor(20, 10);
    write_text("2...Compute a Complement");
    move_cursor(20, 12);
    write_text("3...Compute Praise");
    move_cursor(20, 14);
    write_text("4...Quit Program");
    do {
        move_cursor(15, 20);
        write_text("Make your selection and press ENTER...      ");
        move_cursor(55, 20);
        selection = read_char();
        skip_line();
    } while (selection < '1' || selection > '4');
}

void show_insult() {
    clear_screen();
    move_cursor(20, 12);
    message_number = random_below(std::size(insult_messages));
    write_text(insult_messages[message_number]);
    move_cursor(50, 24);
    write_text("Hit any key....");
    pause_key = read_key();
}

void show_compliment() {
    clear_screen();
    move_cursor(20, 12);
    message_number = random_below(std::size(compliment_messages));
    write_text(compliment_messages[message_number]);
    move_cursor(50, 24);
    write_text("Hit any key....");
    pause_key = read_key();
}

void show_praise() {
    clear_screen();
    move_cursor(20, 12);
    message_number = random_below(std::size(praise_messages));
    write_text(praise_messages[message_number]);
    move_cursor(50, 24);
    write_text("Hit any key....");
    pause_key = read_key();
}

}  // namespace

int main() {
    seed_random_from_clock();
    set_text_colour(10);
    quit_chosen = false;
    while (!quit_chosen) {
        show_menu();
        switch (selection) {
            case '1':
                show_insult();
                break;
            case '2':
                show_compliment();
                break;
            case '3':
                show_praise();
                break;
            case '4':
                quit_chosen = true;
                break;
        }
    }
    return 0;
}
