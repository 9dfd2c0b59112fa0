// The program displayer: the main menu, the listing viewer, the print-out and the launch of the
// example programs EXAMnn.EXE of the disk's folder (the current one, or the displayer's own).
//
// Places given to move_cursor are 1-based and relative to the current console window, which is
// the text area of the top pop-up window (windows.h) or the whole screen when none is open.
// The main program runs with input and output checking off and tests the results itself.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "key_codes.h"
#include "screen.h"
#include "text.h"
#include "windows.h"

// ---------------------------------------------------------------------------------------------
// State of the main menu and command loop.

int16_t choice;
bool choice_is_number;
char run_answer = 'N';
bool exit_requested;
std::string listing_name(12, ' ');
int16_t key_help_state;
uint16_t today_year, today_month, today_day, today_weekday;

const char* const day_names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const month_names[13] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Whether each of the menu's windows really opened, so that only those are closed again.
bool title_window_failed, bottom_window_failed, main_window_failed;

// State of the listing viewer.
constexpr int max_listing_lines = 500;
constexpr int page_rows = 23;
constexpr int page_step = 22;

TextFile listing_file;
std::string listing_lines[max_listing_lines + 1];  // 1 to 500
int16_t page_top;
bool listing_present;
bool listing_window_open;
uint8_t last_key;

// State of the print-out.
bool not_printing;
std::string print_line;

// ---------------------------------------------------------------------------------------------

std::string listing_file_name() {
    const size_t end = listing_name.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : listing_name.substr(0, end + 1);
}

void write_at(int column, int row, int colour, const char* text) {
    set_text_colour(colour);
    move_cursor(column, row);
    write_text(text);
}

// A message or help window shown until a key is pressed, then taken away (when it opened).
void close_at_a_key(bool window_failed) {
    read_key();
    if (!window_failed) close_window();
}

// ---------------------------------------------------------------------------------------------
// Listing viewer.

void open_listing_window() {
    bool failed;
    open_window(1, 1, 79, 25, 0, 0, true, 15, 0, failed);
    listing_window_open = !failed;
    set_background_colour(0);
    clear_screen();
    set_text_colour(14);
}

void close_listing_window() {
    if (!listing_window_open) return;
    close_window();
    listing_window_open = false;
}

void show_key_help() {
    bool failed;
    open_window(5, 23, 75, 25, 15, 0, true, 15, 0, failed);
    set_text_colour(15);
    move_cursor(3, 1);
    write_text("F1 - HELP      ESC - Escape      PgUp / PgDn     ");
    write_text(char(25));
    write_text(" - 1 Line");
    last_key = uint8_t(read_key());
    if (!failed) close_window();
    key_help_state = 2;
}

void check_listing_present() {
    listing_present = true;
    open_for_reading(listing_file, listing_file_name());
    if (last_io_result() != 0) {
        bool failed;
        open_window(10, 10, 70, 12, 15, 0, true, 15, 0, failed);
        move_cursor(8, 1);
        write_text("This program is NOT present on this disk");
        listing_present = false;
        close_at_a_key(failed);
        close_listing_window();
    }
}

// Lines beyond the table show as empty rows: paging has no upper bound.
const std::string& listing_line(int number) {
    static const std::string no_line;
    if (number < 1 || number > max_listing_lines) return no_line;
    return listing_lines[number];
}

// The page from page_top on, drawn afresh.
void show_page() {
    clear_screen();
    for (int row = 1; row <= page_rows; ++row) {
        move_cursor(1, row);
        write_text(listing_line(page_top + row));
    }
}

void load_listing() {
    for (int number = 1; number <= max_listing_lines; ++number) {
        read_line(listing_file, listing_lines[number], 80);
        skip_line(listing_file);
    }
    close_file(listing_file);
    last_io_result();  // a line that cannot be read is simply empty
}

void view_listing() {
    open_listing_window();
    if (key_help_state == 1) show_key_help();
    check_listing_present();
    page_top = 0;
    if (listing_present) {
        load_listing();
        show_page();
        move_cursor(1, page_rows);
        do {
            // Key and scan codes are compared alike, one read_key each: an extended key's 0
            // does nothing, and a plain key with a scan code's value (';' is F1's 59) acts
            // as that key.
            last_key = uint8_t(read_key());
            if (last_key == scan_code::f1) show_key_help();
            if (last_key == key_code::esc) listing_present = false;
            if (last_key == scan_code::down) {
                page_top = add16(page_top, 1);
                write_line_end();
                write_text(listing_line(page_top + page_rows));
            }
            if (last_key == scan_code::page_down) {
                page_top = add16(page_top, page_step);
                show_page();
            }
            if (last_key == scan_code::page_up) {
                page_top = sub16(page_top, page_step);
                if (page_top < 0) page_top = 0;
                show_page();
            }
        } while (last_key != key_code::esc);
    }
    close_listing_window();
    clear_screen();
}

// ---------------------------------------------------------------------------------------------
// Print-out and example launch.

// True when sending to the printer failed.
bool test_printer() {
    write_text(printer, ' ');
    write_line_end(printer);
    return last_io_result() != 0;
}

void print_listing() {
    while (!at_end_of_file(listing_file)) {
        read_line(listing_file, print_line, 80);
        skip_line(listing_file);
        write_text(printer, print_line);
        write_line_end(printer);
        if (last_io_result() != 0) {
            // The printer gave out part way: stop here and let the learner carry on.
            warning_beep();
            return;
        }
    }
}

// The print-out's window at the foot of the screen: its question, and the printer's message
// over it.
void open_print_out_window(bool& failed) {
    open_window(8, 23, 72, 25, 15, 0, true, 15, 0, failed);
}

void offer_print_out() {
    not_printing = true;
    bool question_failed;
    open_print_out_window(question_failed);
    move_cursor(5, 1);
    write_text("Do you require a PRINT-OUT of the program? (Y/N) [ ]");
    do {
        move_cursor(55, 1);
        last_key = uint8_t(upper_case(read_key()));
    } while (last_key != 'Y' && last_key != 'N');

    if (last_key == 'Y') {
        // An absent listing has nothing to print: the printer is not even tried.
        open_for_reading(listing_file, listing_file_name());
        if (last_io_result() == 0) {
            not_printing = false;
            if (test_printer()) {
                bool message_failed;
                open_print_out_window(message_failed);
                sound_on(262);
                delay_ms(200);
                sound_off();
                move_cursor(12, 1);
                set_io_checking(true);
                write_text("Your PRINTER is NOT turned on !");
                set_io_checking(false);
                close_at_a_key(message_failed);
            }
            if (test_printer()) not_printing = true;
            if (!not_printing) print_listing();
            close_file(listing_file);
            last_io_result();
        }
    }
    if (!question_failed) close_window();
}

void run_example() {
    listing_name.replace(6, 4, ".EXE");
    run_program(listing_file_name(), "");
    write_line_end();
    write_text("Press any key to return to MENU....");
    read_key();
    clear_screen();
}

// ---------------------------------------------------------------------------------------------
// The disk's folder: the current one, or the displayer's own when only that one holds the disk.

// A listing, an example program or the list of programs, whatever the case of the name.
bool is_disk_file_name(std::string name) {
    for (char& c : name) c = upper_case(c);
    if (name == "FILELIST.DOC") return true;
    return name.size() == 10 && name.compare(0, 4, "EXAM") == 0 && name[4] >= '0' &&
           name[4] <= '9' && name[5] >= '0' && name[5] <= '9' &&
           (name.compare(6, 4, ".PAS") == 0 || name.compare(6, 4, ".EXE") == 0);
}

bool holds_disk_files(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        if (is_disk_file_name(entry->d_name)) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

// The folder the displayer was started from as it was named (build/disk/displayer is a link
// into build/bin, and the disk is beside the link).
std::string own_folder(const char* program_path) {
    std::string path = program_path ? program_path : "";
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) return slash == 0 ? "/" : path.substr(0, slash);
    char resolved[4096];
    ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    if (n <= 0) return ".";
    path.assign(resolved, size_t(n));
    slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Started from a folder without the disk, the displayer works in its own folder when the disk
// is there; otherwise it says, before the screen is taken, where it looked.
void choose_disk_folder(const char* program_path) {
    if (holds_disk_files(".")) return;
    const std::string own = own_folder(program_path);
    if (holds_disk_files(own) && chdir(own.c_str()) == 0) return;
    char* here = realpath(".", nullptr);
    char* beside = realpath(own.c_str(), nullptr);
    const bool same = here && beside && std::string(here) == beside;
    std::fprintf(stderr,
                 "displayer: the disk's files (EXAMnn.PAS, FileList.doc) are not in %s%s%s: "
                 "every program will show as not present\n",
                 here ? here : ".", same ? "" : " nor in ", same ? "" : own.c_str());
    std::free(here);
    std::free(beside);
}

// ---------------------------------------------------------------------------------------------
// Main menu and command loop.

void digit_character(int digit, char& c) {
    if (digit >= 0 && digit <= 9) c = char('0' + digit);
}

void build_listing_name() {
    listing_name.replace(0, 4, "EXAM");
    digit_character(choice / 10, listing_name[4]);
    digit_character(choice % 10, listing_name[5]);
    listing_name.replace(6, 4, ".PAS");
}

void write_date_line() {
    write_text(day_names[today_weekday % 7]);
    write_text(' ');
    write_integer(today_day);
    write_text(' ');
    write_text(month_names[today_month >= 1 && today_month <= 12 ? today_month : 0]);
    write_text(' ');
    write_integer(today_year);
}

void show_main_menu() {
    set_background_colour(0);
    clear_screen();

    open_window(1, 1, 79, 3, 1, 7, true, 1, 7, title_window_failed);
    current_date(today_year, today_month, today_day, today_weekday);
    set_text_colour(11);
    move_cursor(60, 1);
    write_date_line();
    write_at(21, 1, 9, "KALDOVERANTH PROGRAM DISPLAYER");
    write_at(4, 1, 11, "MAIN MENU");

    open_window(1, 23, 79, 25, 1, 7, true, 1, 7, bottom_window_failed);
    write_at(2, 1, 14, "90-Help   91-Notice");
    write_at(32, 1, 11, "Select by number.");
    write_at(59, 1, 14, "92-List   99-Exit");

    open_window(17, 4, 62, 22, 15, 0, true, 15, 0, main_window_failed);
    write_at(5, 2, 15, "This program will display");
    write_at(5, 3, 15, "and / or run the program");
    write_at(5, 4, 15, "entered below.  A list of");
    write_at(5, 5, 15, "all programs is given once");
    write_at(5, 6, 15, "92 is entered.");
    write_at(5, 8, 15, "Enter the following :");
    write_at(5, 10, 15, "1. The program number.");
    write_at(5, 11, 15, "2. Whether you want display");
    write_at(5, 12, 15, "   only, or both display and");
    write_at(5, 13, 15, "   execution.");
    write_at(5, 16, 4, "    Choice :  [  ]       ");

    move_cursor(20, 16);
    choice = read_integer();
    // Something that is not a number leaves an error pending; it is taken here so that the
    // menu simply comes back, with no question asked.
    choice_is_number = last_io_result() == 0;
    skip_line();
    if (!choice_is_number) {
        choice = 0;
        return;
    }

    if (choice != 90 && choice != 91 && choice != 92 && choice != 99) {
        do {
            move_cursor(5, 16);
            write_text("Display & Run (Y/N)? [ ]  ");
            move_cursor(27, 16);
            run_answer = upper_case(read_key());
        } while (run_answer != 'Y' && run_answer != 'N');
    }
}

void close_main_menu() {
    if (!main_window_failed) close_window();
    if (!bottom_window_failed) close_window();
    if (!title_window_failed) close_window();
}

void show_help_screen() {
    bool failed;
    open_window(10, 5, 70, 21, 0, 0, true, 15, 0, failed);
    write_at(23, 1, 15, "HELP");
    write_at(23, 2, 15, "----");
    write_at(3, 4, 14, "COMMAND                             OPERATION");
    set_text_colour(11);
    move_cursor(5, 6);
    write_text(char(27));
    write_text(char(217));
    write_text("       : Enters your selection.");
    write_at(2, 7, 11, "CHOICE [ ]  : Enter the number of your choice.");
    write_at(3, 9, 11, "   90      : Obtains help.");
    write_at(3, 10, 11, "   91      : Author Info.");
    write_at(3, 11, 11, "   92      : Program Listing.");
    write_at(3, 12, 11, "   99      : Exits from the program.");
    write_at(20, 14, 11, "Press SPACE BAR when ready....");
    close_at_a_key(failed);
}

void show_notice_screen() {
    bool failed;
    open_window(15, 7, 65, 18, 0, 0, true, 15, 0, failed);
    write_at(3, 3, 15, "This program displays example Pascal programs.");
    write_at(3, 4, 15, "This menu was written by :");
    write_at(3, 6, 15, "       Marit Oldcastle, Tallowgate Software");
    write_at(3, 7, 15, "       17 Quenby Lane");
    write_at(3, 8, 15, "       Fernhollow, Vic., Australia 3999");
    close_at_a_key(failed);
}

int main(int, char** argv) {
    start_windows();
    open_printer();  // first: a relative LPT1 is taken from where the user started
    choose_disk_folder(argv[0]);
    key_help_state = 1;
    listing_name.assign(12, ' ');
    clear_screen();
    exit_requested = false;

    set_io_checking(false);
    while (!exit_requested) {
        show_main_menu();
        listing_name.assign(12, ' ');
        close_main_menu();
        switch (choice) {
            case 90:
                show_help_screen();
                break;
            case 91:
                show_notice_screen();
                break;
            case 92:
                listing_name = "FileList.doc";
                view_listing();
                break;
            case 99:
                exit_requested = true;
                break;
        }
        if (choice >= 1 && choice <= 26) {
            build_listing_name();
            view_listing();
            offer_print_out();
            if (run_answer == 'Y') run_example();
        }
    }
    return 0;
}
