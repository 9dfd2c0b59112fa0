// demo_launcher: a test-only stand-in for the displayer. It sets the console's colours, clears
// the screen and writes a marker, then runs the program named by its first argument on the
// shared console, as the displayer runs an example. When the program has ended it rings the
// bell (which changes no cell) and waits for a key, so that a test can read the program's last
// screen and cursor; it then ends with the program's exit code.
//
// Usage: demo_launcher <program path> <text colour> <background colour>
#include <cstdlib>

#include "screen.h"
#include "text.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    set_text_colour(std::atoi(argv[2]));
    set_background_colour(std::atoi(argv[3]));
    clear_screen();
    write_text("launcher");
    int exit_code = run_program(argv[1], "");
    write_text(char(7));
    read_key();
    return exit_code;
}
