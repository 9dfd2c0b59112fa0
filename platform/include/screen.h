// Screen and keyboard services: the text console as the programs see it.
//
// Every operation works on the console memory (host/console_memory.h) and on nothing else; the
// terminal is only a view of that memory, drawn by the renderer before each wait.
// Screen places are 1-based (columns 1-80, rows 1-25) and relative to the current window;
// cells in screen_buffer() are 0-based, row-major, 80 to a row.
//
// The terminal is taken (raw mode, the alternate screen) by the first service marked
// [takes the terminal] below; the others leave it alone, so a program that only reads its
// attribute or sounds a tone never touches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen_cell.h"

// The 25 x 80 cells of the screen, for direct access (the pop-up windows copy raw cells).
// [takes the terminal]
ScreenCell* screen_buffer();

// The attribute that every write and clear uses. Reads and assigns like a byte variable; it
// starts as the attribute of the cell under the cursor.
struct TextAttribute {
    operator uint8_t() const;
    TextAttribute& operator=(uint8_t attribute);
};
extern TextAttribute text_attribute;

// The current window, 1-based inclusive screen coordinates. Its edges are read without the
// terminal; set_window homes the cursor [takes the terminal].
void set_window(int x1, int y1, int x2, int y2);
int window_left();
int window_top();
int window_right();
int window_bottom();

// [take the terminal]
void clear_screen();
void move_cursor(int x, int y);
int cursor_column();
int cursor_row();
// Change text_attribute only.
void set_text_colour(int colour);
void set_background_colour(int colour);

// One key code; an extended key gives 0 and leaves its scan code for the next call.
// [takes the terminal, unless a scan code is pending]
char read_key();
// True when a key (or a pending scan code) can be read without waiting. [as read_key]
bool key_pressed();

// Flush the screen when the terminal is taken, never take it.
void sound_on(int frequency);
void sound_off();
void delay_ms(int milliseconds);

// Console output at the cursor, as every console write does (wrap, scroll, controls 7 8 10 13).
// [take the terminal]
void screen_write_char(char c);
void screen_write(const char* text, int length);

// Console line input: echoes and edits one line; gives it without its line end.
// At most 126 characters are kept. Ctrl-Z is ignored unless keep_end_mark is set.
// [takes the terminal]
int screen_read_line(char* line, int capacity, bool keep_end_mark = false);

// The break check made at key reads, line input, screen writes and system input and output:
// a break pressed since the last check ends the program (exit code 255). A flag test and, when
// the terminal is taken and a flush is due, a flush; never takes the terminal.
void check_break();
// A break pressed is forgotten without ending the program; the keys typed after it are kept.
// For a program that takes Ctrl-C as a key of its own (read_key gave 3).
void clear_break();
// A break pressed since the last check, forgotten (true), or none (false): for a program that
// takes Ctrl-C as a key of its own at any time, before a key read that would end it.
bool take_break();

// Asks the terminal to mark text pasted into it; while give_paste_marks(true) holds, read_key
// gives the extended key scan_code::paste_start before the pasted characters and
// scan_code::paste_end after them, so that a program can take them as they are instead of as
// typed keys (otherwise the marks are dropped: a program reading keys sees what was pasted
// alone). The terminal is put back on every way out. [takes the terminal]
void mark_pastes();
void give_paste_marks(bool give);
// Shift with an arrow, Home or End gives scan_code::shift_up and the rest from now on (not PC
// keys: the PC gives the plain key's code), for a program that selects text with them; like
// the paste marks, only while give_paste_marks(true) holds (else the plain key's code).
void shift_moves_apart();

// False while the terminal is too small for the screen and shows the platform's notice
// instead: keys typed then are not seen by their typist.
bool screen_fits();

// Called on a hang-up, a termination or a quit (SIGHUP, SIGTERM, SIGQUIT), and on a crash (a
// fatal signal: SIGSEGV, SIGABRT, ...), from the signal, once the terminal is given back and
// before the program ends: a program with unsaved work writes it out here (async-signal-safe
// calls only).
// A hook that gives true ends the program itself, soon after (it was in the middle of changing
// that work): the signal then returns instead of ending it; a crash cannot wait, and ends the
// program whatever the hook gives (hangup_signal() tells it which it is). nullptr: none.
using HangupHook = bool (*)();
void set_hangup_hook(HangupHook hook);
// The signal the hook was called for, so that a program that ends itself afterwards can end as
// that signal would have (0 before any).
int hangup_signal();

// The keys a program takes and the clock's seed, kept so that a run can be played again the
// same way (the editor steps a program back and forward again). While a log is set, each key
// read (read_key, line input), each answer of key_pressed and each seed_random_from_clock
// is appended to it; the entries from `next` on are played back first, instead of the
// keyboard and the clock, until the log ends or the program asks for something other than
// the next entry holds (it went another way: the rest of the log is dropped).
struct InputLog {
    std::vector<uint64_t> entries;  // kind << 32 | value
    size_t next = 0;                // the entry to play back next; entries.size(): recording
    uint32_t idle_played = 0;       // key_pressed's "no" answers given of the entry at next
};
void set_input_log(InputLog* log);

// What was typed and not read yet: the rest of a typed line (read(a) takes part of a line,
// read(b) the rest) and the second half of an extended key whose first read_key gave. Kept
// with a run's state, so that a run taken back to the middle of a line reads on from there as
// it did (the editor's step back); a run from its start starts with none.
struct TypedAhead {
    std::vector<unsigned char> line;
    bool data_ended = false;
    bool previous_was_cr = false;
    bool line_feed_owed = false;
    int pending_scan = -1;
};
TypedAhead typed_ahead();
void set_typed_ahead(const TypedAhead& typed);
