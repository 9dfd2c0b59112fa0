// addresses: lists the names, addresses and phone numbers of "Address.Dat" on the screen or on
// the printer, as the user chooses.
//
// The file holds records of three lines each (name, address, phone) and is read line by line
// until its end; each line is kept to the length of its field, the rest of it is dropped.
#include <string>

#include "screen.h"
#include "text.h"

TextFile address_file;
std::string name_line;     // at most 20 characters
std::string address_line;  // at most 60 characters
std::string phone_line;    // at most 20 characters
char destination;          // 'S' for the screen, 'P' for the printer
char ready_answer;

const int name_length = 20;
const int address_length = 60;
const int phone_length = 20;

void ask_destination() {
    clear_screen();
    move_cursor(5, 2);
    write_text("This program will print the Names, Addresses and Phone Numbers");
    move_cursor(5, 3);
    write_text("         of people entered into the file 'ADDRESS.DAT'.");
    move_cursor(10, 13);
    write_text("Do you want the information sent");
    do {
        // The trailing blanks erase an earlier answer when the question is asked again.
        move_cursor(10, 14);
        write_text("to the screen or the printer ?      ");
        move_cursor(10, 16);
        write_text("'S' - Screen,    'P' - Printer.");
        move_cursor(42, 14);
        destination = read_char();
        skip_line();
        destination = upper_case(destination);
    } while (destination != 'S' && destination != 'P');
}

void warn_printer() {
    set_text_colour(26);  // above 15: blinking, in the colour of the low four bits (light green)
    move_cursor(20, 24);
    write_text("MAKE SURE THE PRINTER IS TURNED ON !");
    set_text_colour(10);
    move_cursor(20, 22);
    write_text("    Press ENTER when ready .....");
    ready_answer = read_char();
    skip_line();
}

void list_records() {
    // Start on the bottom row: every line end scrolls the screen, so the records rise.
    move_cursor(1, 25);
    while (!at_end_of_file(address_file)) {
        read_line(address_file, name_line, name_length);
        skip_line(address_file);
        read_line(address_file, address_line, address_length);
        skip_line(address_file);
        read_line(address_file, phone_line, phone_length);
        skip_line(address_file);
        if (destination == 'P') {
            write_text(printer, " NAME : ");
            write_text(printer, name_line);
            write_line_end(printer);
            write_text(printer, " ADDRESS : ");
            write_text(printer, address_line);
            write_line_end(printer);
            write_text(printer, " PHONE : ");
            write_text(printer, phone_line);
            write_line_end(printer);
            write_line_end(printer);
        } else {
            write_text(" NAME : ");
            write_text(name_line);
            write_line_end();
            write_text(" ADDRESS : ");
            write_text(address_line);
            write_line_end();
            write_text(" PHONE : ");
            write_text(phone_line);
            write_line_end();
            write_line_end();
        }
    }
}

int main() {
    open_printer();
    open_for_reading(address_file, "Address.Dat");
    ask_destination();
    if (destination == 'P') warn_printer();
    list_records();
    close_file(address_file);
    return 0;
}
