// Text, number and file services. A TextFile reads through its buffer; the console is a
// TextFile whose buffer is filled a line at a time by the screen's line input (or from
// standard input in the standard console). Errors follow one rule: an operation does nothing
// while an error is pending, and with checking on a pending error ends the program.
#include "text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "console.h"
#include "host/console_memory.h"
#include "host/launch.h"
#include "host/printer_port.h"
#include "host/terminal.h"
#include "screen.h"

// Carries a program's formatted reads and writes between TextFile objects and the console, a disk
// file, a standard stream or the printer. A read goes through readable, then takes characters with
// peek and advance, and fill brings in more when the buffer is empty; a write goes through
// writable and then send, which picks the destination by the file's kind. Helpers record a failure
// with fail, and the public operation finishes with end, which may end the program. The pending
// error and the checking switch are shared by all files, so a failure on one file blocks work on
// the others until last_io_result clears it. Random numbers, the date and program launching sit at
// the end, apart from that error rule.
TextFile printer;

namespace {

constexpr int end_mark = 26;  // Ctrl-Z ends the text

TextFile console_input;
TextFile console_output;
// Zero means no error. Within these services last_io_result is what sets it back to zero.
int pending_error = 0;
bool checking = true;
uint32_t seed = 0;

// The first failure is kept: a later one in the same operation does not replace the code that
// explains the cause.
void fail(int code) {
    if (pending_error == 0) pending_error = code;
}

// Every operation starts with begin(): false means an error is pending and nothing is done.
bool begin() {
    return pending_error == 0;
}

// Called last, after files and buffers are in a consistent state, because error_exit does not
// return. With checking off the code stays pending for last_io_result.
void end() {
    if (checking && pending_error != 0) error_exit(pending_error);
}

// Opened on first use, so console reads need no explicit open; after a close, the next call opens
// it again.
TextFile& console_in() {
    if (console_input.mode == FileMode::closed) {
        console_input.kind = FileKind::console;
        console_input.mode = FileMode::input;
    }
    return console_input;
}

TextFile& console_out() {
    if (console_output.mode == FileMode::closed) {
        console_output.kind = FileKind::console;
        console_output.mode = FileMode::output;
    }
    return console_output;
}

bool keyboard_lines(const TextFile& f) {
    return f.kind == FileKind::console && console_mode() == ConsoleMode::screen;
}

// Refills an empty buffer; false when the source has nothing more.
bool fill(TextFile& f) {
    f.buffer_start = f.buffer_end = 0;
    // The end is remembered, so a terminal or pipe is not read again after reporting it. Reopening
    // or closing the file clears the mark.
    if (f.data_ended) return false;
    if (keyboard_lines(f)) {
        char line[128];
        int n = screen_read_line(line, 126, f.end_mark_lines);
        std::memcpy(f.buffer, line, size_t(n));
        // The Enter key is not part of the returned line, so the line end is added here. An empty
        // line still gives two characters, which keeps the buffer from looking empty.
        f.buffer[n] = '\r';
        f.buffer[n + 1] = '\n';
        f.buffer_end = n + 2;
        return true;
    }
    int fd = f.kind == FileKind::console ? 0 : f.descriptor;
    bool translate = f.kind == FileKind::console || f.kind == FileKind::standard_stream;
    for (;;) {
        check_break();
        // Half the buffer's size, because translation can turn each byte into two: a block of
        // nothing but line feeds fills the buffer exactly.
        unsigned char raw[sizeof f.buffer / 2];
        ssize_t n = read(fd, translate ? raw : f.buffer, translate ? sizeof raw : sizeof f.buffer);
        // A signal interrupted the read before any data came; going round again runs check_break
        // first, so a pending break is acted on.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            f.data_ended = true;
            fail(errno == EISDIR ? 2 : 100);
            return false;
        }
        if (n == 0) {
            f.data_ended = true;
            return false;
        }
        if (!translate) {
            f.buffer_end = int(n);
            return true;
        }
        // Standard input comes with the host's line ends: a lone line feed is a line end too.
        for (ssize_t i = 0; i < n; ++i) {
            unsigned char c = raw[i];
            // "a\nb" becomes "a\r\nb", while "a\r\nb" passes unchanged. The flag lives in the
            // file, not in this call, so a pair split between two reads does not gain a second
            // carriage return.
            if (c == '\n' && !f.previous_was_cr) f.buffer[f.buffer_end++] = '\r';
            f.buffer[f.buffer_end++] = c;
            f.previous_was_cr = c == '\r';
        }
        return true;
    }
}

// The next character, or -1 at the end of the text (Ctrl-Z or no more data).
int peek(TextFile& f) {
    if (f.buffer_start >= f.buffer_end && !fill(f)) return -1;
    int c = f.buffer[f.buffer_start];
    return c == end_mark ? -1 : c;
}

// Like peek, but never waits for another keyboard line.
int peek_buffered(TextFile& f) {
    if (f.buffer_start >= f.buffer_end) {
        if (f.kind == FileKind::console || f.kind == FileKind::standard_stream) return -1;
        if (!fill(f)) return -1;
    }
    return f.buffer[f.buffer_start];
}

void advance(TextFile& f) {
    ++f.buffer_start;
}

// Gives 103 for a file that is not open and 104 for one open for writing. Callers still have to
// call end() after a false result, or the error would not be acted on.
bool readable(TextFile& f) {
    if (!begin()) return false;
    if (f.mode == FileMode::input) return true;
    fail(f.mode == FileMode::closed ? 103 : 104);
    return false;
}

bool writable(TextFile& f) {
    if (!begin()) return false;
    if (f.mode == FileMode::output) return true;
    fail(f.mode == FileMode::closed ? 103 : 105);
    return false;
}

void send(TextFile& f, const char* data, size_t length) {
    switch (f.kind) {
        case FileKind::console:
            check_break();
            if (console_mode() == ConsoleMode::screen) {
                screen_write(data, int(length));
                return;
            }
            // In the standard console, console text is written to descriptor 1 by the same loop as
            // a file.
            [[fallthrough]];
        case FileKind::standard_stream:
        case FileKind::disk: {
            int fd = f.kind == FileKind::console ? 1 : f.descriptor;
            // One write may take just part of the data, as on a pipe, so the loop moves on by the
            // count accepted until nothing is left.
            while (length > 0) {
                ssize_t n = write(fd, data, length);
                if (n < 0 && errno == EINTR) {
                    check_break();
                    continue;
                }
                if (n <= 0) {
                    // A full disk gives 101, any other failed write 160. Bytes written before the
                    // failure stay written.
                    fail(n < 0 && errno == ENOSPC ? 101 : 160);
                    return;
                }
                data += n;
                length -= size_t(n);
            }
            return;
        }
        case FileKind::printer: {
            check_break();
            int code = printer_port_write(data, length);
            if (code != 0) fail(code);
            return;
        }
    }
}

// Pads on the left: "42" with width 5 gets three spaces in front. Text as long as the width or
// longer is sent whole, not cut.
void send_padded(TextFile& f, std::string_view text, int width) {
    if (!writable(f)) return;
    std::string out;
    if (width > int(text.size())) out.assign(size_t(width) - text.size(), ' ');
    out += text;
    send(f, out.data(), out.size());
}

// A name too long for the field is cut to leave room for the closing zero, which the C calls that
// take f.name need.
void bind(TextFile& f, std::string_view name) {
    size_t n = std::min(name.size(), sizeof f.name - 1);
    std::memcpy(f.name, name.data(), n);
    f.name[n] = '\0';
}

void reset_buffer(TextFile& f) {
    f.buffer_start = f.buffer_end = 0;
    f.data_ended = false;
    f.previous_was_cr = false;
    f.end_mark_lines = false;
}

bool same_letters(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // True when both strings ended together; a name that is merely the start of the other does not
    // match.
    return *a == *b;
}

// The disk's names mix cases: with no exact match, a single case-insensitive one is used.
std::string case_insensitive_match(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = opendir(directory.c_str());
    if (!dir) return {};
    std::string found;
    int matches = 0;
    while (dirent* e = readdir(dir)) {
        if (same_letters(e->d_name, base.c_str())) {
            ++matches;
            found = e->d_name;
        }
    }
    closedir(dir);
    if (matches != 1) return {};
    return slash == std::string::npos ? found : directory + found;
}

int open_error_code(int error) {
    switch (error) {
        case ENOENT:
            return 2;
        case ENOTDIR:
        case ENAMETOOLONG:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        default:
            return 5;
    }
}

bool is_printer_name(const char* name) {
    return same_letters(name, "LPT1") || same_letters(name, "LPT1:") || same_letters(name, "PRN");
}

// A missing name whose directory is missing too is "path not found".
int missing_file_code(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return 2;
    struct stat st;
    return stat(path.substr(0, slash).c_str(), &st) == 0 ? 2 : 3;
}

// Expects a closed file. The fields are filled in after the last check, so a failed open leaves
// the file closed.
void open_disk_file(TextFile& f) {
    std::string path = f.name;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == ENOENT) {
        std::string other = case_insensitive_match(path);
        if (!other.empty()) fd = open(other.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0 && errno == ENOENT) {
            fail(missing_file_code(path));
            return;
        }
    }
    if (fd < 0) {
        fail(open_error_code(errno));
        return;
    }
    struct stat st;
    // Opening a directory for reading succeeds on Unix, so it has to be recognised here; the
    // descriptor is closed first so that it does not leak.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        fail(5);  // a directory is not a text file
        return;
    }
    f.descriptor = fd;
    f.kind = FileKind::disk;
    f.mode = FileMode::input;
}

// Closes descriptors of disk files alone, so closing a file bound to standard input leaves
// descriptor 0 open for others. The name is kept, which lets open_for_reading(f) open the same
// file again.
void close_quietly(TextFile& f) {
    if (f.kind == FileKind::disk && f.descriptor >= 0) close(f.descriptor);
    f.descriptor = -1;
    f.mode = FileMode::closed;
    reset_buffer(f);
}

// Keeps the low 16 bits and reads them as signed: 40000 becomes -25536 and 65536 becomes 0.
int16_t low_16_bits(long long value) {
    return int16_t(uint16_t(uint64_t(value) & 0xFFFF));
}

// A number token: leading characters of code 32 or below (line ends too) are passed over; the
// token runs to the next such character, at most `longest` characters.
std::string read_token(TextFile& f, size_t longest) {
    int c;
    while ((c = peek(f)) != -1 && c <= 32) advance(f);
    std::string token;
    while (token.size() < longest && (c = peek(f)) != -1 && c > 32) {
        token += char(c);
        advance(f);
    }
    return token;
}

// Accepts an optional sign, then decimal digits or '$' and hex digits: "-$10" gives -16. A sign or
// '$' with no digit after it is refused, and value is left alone on failure.
bool parse_integer(const std::string& token, long long& value) {
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    bool hex = i < token.size() && token[i] == '$';
    if (hex) ++i;
    if (i >= token.size()) return false;
    long long v = 0;
    for (; i < token.size(); ++i) {
        char c = token[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        v = v * (hex ? 16 : 10) + digit;
        // Tested after each digit, so v cannot overflow however long the token is. The limit
        // applies before the sign, so -2147483648 is refused too.
        if (v > 2147483647LL) return false;
    }
    value = negative ? -v : v;
    return true;
}

}  // namespace

// Checking is off during the open so that a failure cannot end the program, and the error is then
// discarded. The caller's setting is put back afterwards.
void open_printer() {
    bool was = checking;
    checking = false;
    open_for_writing(printer, "LPT1");
    last_io_result();
    checking = was;
}

void use_standard_console() {
    // Started by the displayer on its terminal: share its console, line editing and all.
    // Standard input ends at a line holding Ctrl-Z, as the system's line editing has it.
    if (console_memory_offered() && isatty(0) && isatty(1)) {
        set_console_mode(ConsoleMode::screen);
        // With this flag the line input lets Ctrl-Z into the line, where peek then reports it as
        // the end.
        console_in().end_mark_lines = true;
        return;
    }
    set_console_mode(ConsoleMode::standard);
    signals_install();
    terminal_keep_end_mark_key();
}

void open_for_reading(TextFile& f, std::string_view name) {
    bind(f, name);
    open_for_reading(f);
}

// Reopens the name already bound, starting from the beginning; a file still open is closed first.
void open_for_reading(TextFile& f) {
    if (!begin()) return end();
    if (f.mode != FileMode::closed) close_quietly(f);
    reset_buffer(f);
    if (f.name[0] == '\0') {
        // The empty name is standard input: in the screen console, the keyboard's lines.
        f.mode = FileMode::input;
        if (console_mode() == ConsoleMode::screen) {
            f.kind = FileKind::console;
            f.end_mark_lines = true;
        } else {
            f.kind = FileKind::standard_stream;
            f.descriptor = 0;
        }
        return end();
    }
    open_disk_file(f);
    end();
}

// The name is bound before the pending error is looked at, so it changes even when nothing is
// opened. An existing disk file is emptied.
void open_for_writing(TextFile& f, std::string_view name) {
    bind(f, name);
    if (!begin()) return end();
    if (f.mode != FileMode::closed) close_quietly(f);
    reset_buffer(f);
    if (f.name[0] == '\0') {
        f.kind = FileKind::console;
        f.mode = FileMode::output;
    } else if (is_printer_name(f.name)) {
        f.kind = FileKind::printer;
        f.mode = FileMode::output;
    } else {
        int fd = open(f.name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd < 0) {
            fail(errno == ENOENT ? missing_file_code(f.name) : open_error_code(errno));
        } else {
            f.kind = FileKind::disk;
            f.descriptor = fd;
            f.mode = FileMode::output;
        }
    }
    end();
}

void close_file(TextFile& f) {
    if (!begin()) return end();
    if (f.mode == FileMode::closed)
        fail(103);
    else
        close_quietly(f);
    end();
}

// Turning checking on does not itself test for a pending error; the next operation's end() does.
void set_io_checking(bool on) {
    checking = on;
}
bool io_checking() {
    return checking;
}

// Reading the code clears it, so a second call gives 0. With checking off, a program has to call
// this after a failure before files work again.
int last_io_result() {
    int code = pending_error;
    pending_error = 0;
    return code;
}

void write_text(TextFile& f, std::string_view text, int width) {
    send_padded(f, text, width);
    end();
}
void write_text(std::string_view text, int width) {
    write_text(console_out(), text, width);
}
void write_text(TextFile& f, char c, int width) {
    write_text(f, std::string_view(&c, 1), width);
}
void write_text(char c, int width) {
    write_text(console_out(), c, width);
}

void write_integer(TextFile& f, long value, int width) {
    write_text(f, std::to_string(value), width);
}
void write_integer(long value, int width) {
    write_integer(console_out(), value, width);
}

// The formatter receives the width itself, so the text goes straight to send without further
// padding.
void write_real(TextFile& f, Real value, int width, int decimals) {
    if (writable(f)) {
        std::string text = real_fixed_text(value, width, decimals);
        send(f, text.data(), text.size());
    }
    end();
}
void write_real(Real value, int width, int decimals) {
    write_real(console_out(), value, width, decimals);
}

void write_real(TextFile& f, Real value, int width) {
    if (writable(f)) {
        std::string text = real_scientific_text(value, width);
        send(f, text.data(), text.size());
    }
    end();
}
void write_real(Real value, int width) {
    write_real(console_out(), value, width);
}

void write_line_end(TextFile& f) {
    write_text(f, "\r\n");
}
void write_line_end() {
    write_line_end(console_out());
}

// Stops in front of the line end and leaves it there; skip_line moves to the next line. With
// max_length 3, "hello" gives "hel" and the next call gives "lo".
void read_line(TextFile& f, std::string& line, int max_length) {
    line.clear();
    if (readable(f)) {
        if (f.kind == FileKind::console) check_break();
        int c;
        // The length is tested before peek, so a full line does not wait for more keyboard input.
        while (int(line.size()) < max_length && (c = peek(f)) != -1 && c != '\r') {
            line += char(c);
            advance(f);
        }
    }
    end();
}
void read_line(std::string& line, int max_length) {
    read_line(console_in(), line, max_length);
}

char read_char(TextFile& f) {
    // Ctrl-Z is also the answer at the end of the text and after an error. Line ends come back as
    // ordinary characters, carriage return first.
    char result = char(end_mark);
    if (readable(f)) {
        int c = peek(f);
        if (c != -1) {
            advance(f);
            result = char(c);
        }
    }
    end();
    return result;
}
char read_char() {
    return read_char(console_in());
}

void skip_line(TextFile& f) {
    if (readable(f)) {
        int c;
        while ((c = peek(f)) != -1) {
            advance(f);
            if (c == '\r') {
                // Uses peek_buffered so that finishing a keyboard line does not wait for the next
                // one. On disk the line feed is found even when it begins the next block.
                if (peek_buffered(f) == '\n') advance(f);
                break;
            }
        }
    }
    end();
}
void skip_line() {
    skip_line(console_in());
}

// Reaching the end of the text gives 0 without an error, while a token such as "12x" fails with
// 106. A number beyond 16 bits wraps through low_16_bits.
int16_t read_integer(TextFile& f) {
    int16_t result = 0;
    if (readable(f)) {
        std::string token = read_token(f, 32);
        long long value = 0;
        if (!token.empty()) {
            if (parse_integer(token, value))
                result = low_16_bits(value);
            else
                fail(106);
        }
    }
    end();
    return result;
}
int16_t read_integer() {
    return read_integer(console_in());
}

Real read_real(TextFile& f) {
    Real result;
    if (readable(f)) {
        std::string token = read_token(f, 64);
        if (!token.empty() && real_from_text(token, result) != RealParse::ok) {
            // Whatever a failed parse left in the result is not handed to the caller.
            result = Real();
            fail(106);
        }
    }
    end();
    return result;
}
Real read_real() {
    return read_real(console_in());
}

// On the keyboard this may wait for a line, since the end cannot be known without one. A file that
// cannot be read counts as ended, so a loop on this test stops.
bool at_end_of_file(TextFile& f) {
    bool result = true;
    if (readable(f)) result = peek(f) == -1;
    end();
    return result;
}
bool at_end_of_file() {
    return at_end_of_file(console_in());
}

bool at_end_of_line(TextFile& f) {
    bool result = true;
    if (readable(f)) {
        int c = peek(f);
        result = c == -1 || c == '\r';
    }
    end();
    return result;
}
bool at_end_of_line() {
    return at_end_of_line(console_in());
}

char upper_case(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

uint16_t random_below(uint16_t n) {
    // Unsigned arithmetic wraps at 2^32 by design. The state moves on even when n is 0, and the
    // result comes from the upper 16 bits: from seed 0, random_below(10) gives 0 and then 6.
    seed = seed * 134775813u + 1u;
    if (n == 0) return 0;
    return uint16_t((seed >> 16) % n);
}

void seed_random_from_clock() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    time_t now = tv.tv_sec;
    tm local{};
    localtime_r(&now, &local);
    uint32_t hundredths = uint32_t(tv.tv_usec / 10000);
    // At 13:45:30.25 the low word is 13*256+45 = 3373 and the high word 30*256+25 = 7705.
    seed = uint32_t(local.tm_hour) * 256u + uint32_t(local.tm_min) +
           65536u * (uint32_t(local.tm_sec) * 256u + hundredths);
}

uint32_t random_seed() {
    return seed;
}
void set_random_seed(uint32_t s) {
    seed = s;
}

void current_date(uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& weekday) {
    time_t now = std::time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // The C library counts years from 1900 and months from 0, hence the additions; the weekday is
    // passed on with Sunday as 0.
    year = uint16_t(local.tm_year + 1900);
    month = uint16_t(local.tm_mon + 1);
    day = uint16_t(local.tm_mday);
    weekday = uint16_t(local.tm_wday);
}

// Longer names and tails are cut at 63 and 126 characters without an error.
int run_program(std::string_view name, std::string_view command_tail) {
    std::string program(name.substr(0, 63));
    std::string tail(command_tail.substr(0, 126));
    return launch_and_wait(program, tail);
}
