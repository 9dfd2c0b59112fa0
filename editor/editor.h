// The editor's state in one struct, and what its files share: the key loop and screen
// (editor.cpp), the command line (main.cpp), running and stepping a listing (run_view.cpp).
// Places in the text are 0-based (text_buffer.h); screen places are 1-based, as screen.h has
// them; cells in screen_buffer() are 0-based, 80 to a row.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "colouring.h"
#include "save_file.h"
#include "screen_cell.h"
#include "text_buffer.h"

namespace course {
struct Exercise;
struct Folders;
}  // namespace course

enum class Mode {
    editing,  // the text can change
    stopped,  // a program is stopped at a line: stepping keys, the variables window
};

// The screen's rows, 1-based.
inline constexpr int title_row = 1;
inline constexpr int first_text_row = 2;
inline constexpr int status_row = 24;
inline constexpr int key_row = 25;
// While stopped the listing takes the rows above the variables window.
inline constexpr int panel_top_row = 15;

// The disk's colours: the listing yellow on black, as the viewer shows it.
namespace colour {
inline constexpr uint8_t text = 0x0E;
inline constexpr uint8_t title = 0x1F;      // white on blue
inline constexpr uint8_t status = 0x1E;     // yellow on blue
inline constexpr uint8_t keys = 0x30;       // black on cyan
inline constexpr uint8_t key_name = 0x34;   // red on cyan
// On a terminal without colours the text shows bold, the line about to run in reverse video
// (its background lighter than its letters) and a breakpoint's line plain.
inline constexpr uint8_t breakpoint = 0x47; // light grey on red
inline constexpr uint8_t current = 0x20;    // black on green: the line about to run
inline constexpr uint8_t panel = 0x07;
inline constexpr uint8_t panel_title = 0x0B;
inline constexpr uint8_t changed = 0x0F;    // a value the last step changed
inline constexpr uint8_t selected = 0x70;
inline constexpr uint8_t match = 0x30;      // a block's two ends, black on cyan
inline constexpr uint8_t gutter = 0x03;     // the line numbers, cyan on black
inline constexpr uint8_t help = 0x1F;
}  // namespace colour

struct Editor {
    Text text;
    std::string path;        // the file, absolute (a run changes the working folder)
    std::string given_path;  // the file as the user named it, for a save under another name
    std::string name;        // its last part, for the title row
    FileStamp stamp;         // the file as read or last saved: another's change shows
    std::string copy_folder; // a signal's copy goes here when the file's folder takes none
    bool read_only = false;  // Ctrl-S refused; a save under another name still works
    bool utf8 = true;        // the file is UTF-8 (or ASCII): typed characters go in as UTF-8
    bool colouring = true;   // reserved words, strings, comments and numbers coloured (Alt-Y)
    bool line_numbers = true;   // the gutter of line numbers (Alt-L turns it off)
    std::vector<OpenComment> row_comments;  // the comment each row starts inside
    int comments_known = 0;                 // rows whose entry holds
    Place cursor;           // where typing goes
    int wanted_column = 0;  // kept across Up and Down through shorter rows
    int top = 0;            // the first row shown
    int left = 0;           // the cursor row's first column shown (a long row scrolls)
    int left_row = 0;       // the row `left` is for: the other rows show from their start
    bool overwrite = false;
    std::string message;         // the status row's message, until the next key
    std::string last_long_message;  // the last message too long for the status row (F2)
    std::string last_find;       // what Ctrl-F looked for, for F3
    std::string cut_lines;       // the lines cut or copied, each with its '\n', for Ctrl-U
    bool cut_whole_lines = true; // (else a selection's text, put back in at the cursor)
    bool selecting = false;      // Shift and a moving key: the text from `anchor` to the cursor
    Place anchor;
    bool selection_kept = false; // this key kept the selection
    bool gathered = false;       // this key cut or copied a line
    bool gathering = false;      // the key before did: this one adds to the cut lines
    std::set<int> breakpoints;   // 1-based listing lines
    int error_index = 0;         // the error shown of the last check's (run_view.cpp)
    Mode mode = Mode::editing;
    bool quit = false;
    int pending_key = -1;        // a key a window closed on, for the key loop to take

    // A hang-up came while the text was being changed: save and end once it is whole again.
    volatile int changing = 0;
    volatile int hangup_pending = 0;
};
extern Editor E;

// The key loop (editor.cpp).
int editor_run(const std::string& path, bool existing, const std::string& bytes);
void editor_compose();
void editor_show_cursor_line(int line, int column);  // 1-based; scrolls it into view
// A row as shown: a tab is blanks to the next multiple of 8; in a UTF-8 text a character is
// one cell, its code page 437 glyph. 0-based columns (of bytes in the row, of cells shown).
int shown_column(const std::string& row, int column);
int column_at_shown(const std::string& row, int shown);
std::string shown_row(const std::string& row);
int text_rows_shown();
// Waits for a key: its code, or 256 + its scan code for an extended key.
int editor_read_key();
// A one-line question on the status row; false on Esc. The answer starts as given and is
// edited (typing adds, Backspace takes away).
bool editor_prompt(const std::string& question, std::string& answer, size_t longest = 60);
// A question answered by Y or N on the status row; Esc is N.
bool editor_ask(const std::string& question);
// Writes into the console memory: text at a 1-based place, cut at the screen's edge.
void put_text(int column, int row, const std::string& s, uint8_t attribute, int width = -1);
void fill_row(int row, uint8_t attribute);

// The key an alias stands for (Alt-H is F1, ...); any other key as it is.
int same_key_as(int key);
// Ctrl-S: true when the text is saved.
bool editor_save();

// While stopped: the keys that only move, save or quit; true when the key was taken.
bool editor_take_key_while_stopped(int key);

// Running and stepping (run_view.cpp).
void run_check_and_start(bool stepping);  // F5, F10, F11 from the editor
void run_stopped_key(int key);            // a key while stopped
void run_next_error(int direction);       // F8, Shift-F8
void run_show_last_screen();              // F4
void run_compose_panel();                 // the variables window and the calls
int run_current_line();                   // the stopped line, 0 when none
void run_end();                           // Esc: ends a stopped program
// Checks the text and shows its first error at its place; true when it has none.
bool run_check_only();
// A course's failing check run again stepped, stopped at `step`: the check's folder made as its
// run had it, its keys and clock replayed; false with the reason when it cannot be.
bool run_replay_check(const course::Exercise& exercise, int check, const course::Folders& folders,
                      uint64_t step, std::string& problem);
// Forgets the last run (a new file is opened).
void run_forget();

// The course (course_view.cpp): the exercise the file is for, when the editor was opened for one.
struct CourseOpening {
    std::string course;    // the course's folder
    std::string disk;      // the disk's, for the files a course takes from it
    std::string exercise;  // "05-1"
    std::string progress;  // the progress file a pass is recorded in
};
// Reads the exercise; false with the reason (said before the terminal is taken).
bool course_open(const CourseOpening& opening, std::string& why);
bool course_active();
// The task window as the file opens: the key that closed it when it is one for the editor,
// else -1.
int course_show_task_at_opening();
void course_key_task();       // F7: the task and the hints shown so far
void course_key_hint();       // Shift-F7: the next hint, in the task's window
void course_key_hint_only();  // the next hint counted (its message), no window
void course_key_check();      // F6: the verdict on the editor's text
// Once the key loop has ended: the next exercise's copy to open, which a pass asked for ("" none),
// and the course moved on to it.
std::string course_take_next();
bool course_open_next(const std::string& copy, std::string& why);
