// Text, number and file services: TextFile reading and writing, the console as a text file,
// number tokens, the printer, random numbers, the date and program launch. The run-time error
// codes and the error exit are in run_time_error.h, included here.
//
// Every read and write takes a TextFile as an optional first argument; without one it works on
// the console. Checking is on by default: a failed operation ends the program through
// error_exit with its code (error_code::...). With checking off the code stays pending until
// last_io_result(), and text reads and writes do nothing meanwhile.
//
// The console's reads and writes in the screen console go through screen.h and take the
// terminal as its services do; disk files, standard streams and the printer never take it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "real.h"
#include "run_time_error.h"

enum class FileMode : uint8_t { closed, input, output };
enum class FileKind : uint8_t { disk, standard_stream, printer, console };

// A text file, a device, or (empty name) standard input or output. Lines end in a carriage
// return, optionally followed by a line feed; Ctrl-Z or the end of the data ends the text.
// A disk file with no carriage return at all is a Unix file: its line feeds end its lines, and
// a line added to it (open_for_appending) ends in a line feed alone. Lines written to a new or
// emptied file end in CR LF.
// Writing is buffered: what is written reaches the file before any read of the console or of a
// file, before every wait (a key, a line, a delay, a started program), at its closing, and at
// a run-time error, the break key and the exit; standard output's writes share one buffer.
struct TextFile {
    char name[80] = {};  // at most 79 characters kept
    FileMode mode = FileMode::closed;
    FileKind kind = FileKind::disk;
    int descriptor = -1;
    // Reading: bytes [buffer_start, buffer_end) not yet consumed. Writing: [0, buffer_end)
    // not sent yet.
    unsigned char buffer[4096];
    int buffer_start = 0;
    int buffer_end = 0;
    bool data_ended = false;       // the source has no more bytes beyond the buffer
    long long bytes_left = -1;     // a disk file: what it held when opened, not yet read
    bool previous_was_cr = false;  // standard input: a line feed after a carriage return
    bool line_feed_owed = false;   // standard input: a CR LF's CR taken as a line end, its LF
                                   // not read yet (and dropped when it comes)
    bool end_mark_lines = false;   // keyboard lines as a file: a Ctrl-Z line ends the text
    bool unix_lines = false;       // a disk file without carriage returns: line feeds end
                                   // its lines (and those added to it)
    bool user_folder = false;      // a relative name is taken in the user's folder (below)

    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();  // sends what is still held
};

// The printer on "LPT1": opened by open_printer() at start-up, unchecked.
extern TextFile printer;
void open_printer();

// Makes the console plain standard input and output (for programs that use no screen
// services); started from the displayer on its terminal, they still share its console.
void use_standard_console();

// A name the user typed (printfile's), as opposed to the disk's own files: a relative one is
// taken in the folder the user started the disk in (the variable TUTORIAL_DISK_USER_FOLDER,
// set by the tutorial-disk command), not in the disk's folder where the program runs.
void take_in_user_folder(TextFile& file);

// Opening and closing. open_for_reading(f) reopens the name f was last bound to.
void open_for_reading(TextFile& file, std::string_view name);
void open_for_reading(TextFile& file);
void open_for_writing(TextFile& file, std::string_view name);
// Opens a file to write at its end (made when it is not there); a device as open_for_writing.
void open_for_appending(TextFile& file, std::string_view name);
void close_file(TextFile& file);

// Checking and errors.
void set_io_checking(bool on);
bool io_checking();
int last_io_result();
// What a run-time error code means, in a few words: "file not found", "disk write error".
const char* run_time_error_meaning(int code);
// The name of the last file that could not be opened because it or its folder is missing,
// "" when none: said on standard error beside the run-time error.
const std::string& text_failed_open_name();

// Writing.
void write_text(TextFile& file, std::string_view text, int width = 0);
void write_text(std::string_view text, int width = 0);
inline void write_text(TextFile& file, char c, int width = 0);  // inline below
void write_text(char c, int width = 0);
void write_integer(TextFile& file, long value, int width = 0);
void write_integer(long value, int width = 0);
void write_real(TextFile& file, Real value, int width, int decimals);  // fixed form
void write_real(Real value, int width, int decimals);
void write_real(TextFile& file, Real value, int width = 17);  // scientific form
void write_real(Real value, int width = 17);
void write_line_end(TextFile& file);
void write_line_end();

// Reading.
void read_line(TextFile& file, std::string& line, int max_length = 255);
void read_line(std::string& line, int max_length = 255);
inline char read_char(TextFile& file);
char read_char();
void skip_line(TextFile& file);
void skip_line();
int16_t read_integer(TextFile& file);
int16_t read_integer();
Real read_real(TextFile& file);
Real read_real();
bool at_end_of_file(TextFile& file);
bool at_end_of_file();
inline bool at_end_of_line(TextFile& file);
bool at_end_of_line();

// Characters, integers, random numbers.
char upper_case(char c);
inline int16_t add16(int16_t a, int16_t b) {
    return int16_t(uint16_t(uint16_t(a) + uint16_t(b)));
}
inline int16_t sub16(int16_t a, int16_t b) {
    return int16_t(uint16_t(uint16_t(a) - uint16_t(b)));
}
inline int16_t mul16(int16_t a, int16_t b) {
    return int16_t(uint16_t(uint32_t(uint16_t(a)) * uint32_t(uint16_t(b))));
}
uint16_t random_below(uint16_t n);
void seed_random_from_clock();
uint32_t random_seed();
void set_random_seed(uint32_t seed);

// The host's date and program loader.
void current_date(uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& weekday);
// Runs the program file of that name in the current directory (never a search of PATH, never a
// shell) and waits for it; gives its exit code, or a negative value when it could not run.
int run_program(std::string_view name, std::string_view command_tail);

// ---- Inline for what a file's buffer holds: a copy program asks for every character ----
// The pending I/O error and the checking switch (the platform's own; programs use
// last_io_result and set_io_checking).
namespace io_state {
inline int pending_error = 0;  // 0: none; else the first failure's code since the last look
inline bool checking = true;   // a failure ends the program at the end of its operation
}  // namespace io_state

char read_char_refilled(TextFile& file);
bool at_end_of_line_refilled(TextFile& file);

inline char read_char(TextFile& file) {
    // What is in the buffer, with no error pending: the rule needs nothing more.
    if (file.mode == FileMode::input && io_state::pending_error == 0 &&
        file.buffer_start < file.buffer_end && file.buffer[file.buffer_start] != 26)
        return char(file.buffer[file.buffer_start++]);
    return read_char_refilled(file);
}

void write_char_sent(TextFile& file, char c, int width);

// One character on a line the printer's buffer is gathering (printfile's every character):
// added to it, nothing else. Anything else, the first character of a line among them, takes
// the whole path.
inline void write_text(TextFile& file, char c, int width) {
    if (width <= 1 && file.kind == FileKind::printer && file.mode == FileMode::output &&
        io_state::pending_error == 0 && c != '\n' && file.buffer_end > 0 &&
        file.buffer_end < int(sizeof file.buffer)) {
        file.buffer[file.buffer_end++] = static_cast<unsigned char>(c);
        return;
    }
    write_char_sent(file, c, width);
}

inline bool at_end_of_line(TextFile& file) {
    if (file.mode == FileMode::input && io_state::pending_error == 0 &&
        file.buffer_start < file.buffer_end) {
        int c = file.buffer[file.buffer_start];
        return c == 26 || c == '\r';
    }
    return at_end_of_line_refilled(file);
}
