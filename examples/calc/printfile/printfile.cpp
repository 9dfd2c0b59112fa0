// printfile: copies any text file to the printer, character by character, ending every line of
// the file with a line end on the printer.
//
// ENTER alone gives the empty name, which is the standard input: the lines then typed are
// printed until a line holding Ctrl-Z.
#include <string>

#include "screen.h"
#include "text.h"

std::string file_name;  // at most 20 characters
TextFile source_file;
char current_character;

const int file_name_length = 20;

int main() {
    open_printer();
    // The name is the user's: taken in the folder the disk was started from.
    take_in_user_folder(source_file);
    clear_screen();
    set_text_colour(3);
    move_cursor(10, 12);
    write_text("This program will print out the file you ENTER here...");
    move_cursor(20, 15);
    write_text("FILENAME..... ");
    read_line(file_name, file_name_length);
    skip_line();
    open_for_reading(source_file, file_name);
    clear_screen();
    move_cursor(15, 12);
    write_text("PRINTING in PROGRESS..... ");
    move_cursor(15, 15);
    write_text("CONTROL-C to terminate.");
    while (!at_end_of_file(source_file)) {
        while (!at_end_of_line(source_file)) {
            current_character = read_char(source_file);
            write_text(printer, current_character);
        }
        // Whatever line end the file had, the printer gets a carriage return and a line feed.
        skip_line(source_file);
        write_line_end(printer);
    }
    clear_screen();
    close_file(source_file);
    return 0;
}
