// Text files: TextFile opening, closing, reading and writing, the console as a text file and
// the printer. A TextFile reads through its buffer; the console is a TextFile whose buffer is
// filled a line at a time by the screen's line input (or from standard input in the standard
// console). Every operation holds an IoGuard (io_error.h) for the error rule.
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console.h"
#include "host/clock.h"
#include "host/console.h"
#include "host/files.h"
#include "host/keyboard.h"
#include "host/printer_port.h"
#include "io_error.h"
#include "key_codes.h"
#include "screen.h"
#include "scripted_run.h"
#include "text.h"
#include "text_file.h"

TextFile printer;

namespace {

TextFile console_input;
TextFile console_output;

// ---- Buffered output ----
// The files holding unsent output. A file is listed from its first held byte to its flush.
constexpr int most_held_files = 64;
TextFile* held_files[most_held_files];
int held_count = 0;
bool exit_flush_registered = false;
// A failed send whose file is gone or that no operation of the file's own can report.
const char* failed_output_name = nullptr;

int output_descriptor(const TextFile& f) {
    return f.kind == FileKind::console ? files_standard_output : f.descriptor;
}

// Writes it all; 0 or the failure's code.
int send_all(int fd, const unsigned char* data, size_t length) {
    while (length > 0) {
        long n = files_write(fd, data, length);
        if (n == files_interrupted) {
            if (keyboard_break_pending()) break_exit();
            continue;
        }
        if (n < 0) return int(-n);
        data += n;
        length -= size_t(n);
    }
    return 0;
}

void unlist(TextFile& f) {
    for (int i = 0; i < held_count; ++i)
        if (held_files[i] == &f) {
            held_files[i] = held_files[--held_count];
            return;
        }
}

// Sends what the file holds; 0 or the failure's code (what was held is dropped either way).
// The printer's held text (a line being gathered) goes to its port, which keeps a line whole;
// printer_broken when the break key ended a wait for it.
int send_held(TextFile& f) {
    if (f.mode != FileMode::output || f.buffer_end == 0) return 0;
    int length = f.buffer_end;
    f.buffer_end = 0;
    unlist(f);
    if (f.kind == FileKind::printer)
        return printer_port_write(reinterpret_cast<const char*>(f.buffer), size_t(length));
    return send_all(output_descriptor(f), f.buffer, size_t(length));
}

// Sends every file's held output. The failures are the pending error (the first one).
void send_all_held() {
    while (held_count > 0) {
        TextFile& f = *held_files[held_count - 1];
        int code = send_held(f);
        if (code == printer_broken) break_exit();
        if (code != 0) io_fail(code);
    }
}

void flush_at_exit();

void hold(TextFile& f, const char* data, size_t length) {
    // Nothing to hold: listing the file with an empty buffer would leave it listed for ever.
    if (length == 0) return;
    if (f.buffer_end == 0) {
        if (held_count == most_held_files) {
            // No room in the list: this file goes unbuffered.
            int code = send_all(output_descriptor(f), reinterpret_cast<const unsigned char*>(data),
                                length);
            if (code != 0) io_fail(code);
            return;
        }
        held_files[held_count++] = &f;
        if (!exit_flush_registered) {
            exit_flush_registered = true;
            std::atexit(flush_at_exit);
        }
    }
    while (length > 0) {
        size_t room = sizeof f.buffer - size_t(f.buffer_end);
        if (room == 0) {
            int code = send_held(f);
            if (code != 0) {
                io_fail(code);
                return;
            }
            if (length >= sizeof f.buffer) {
                code = send_all(output_descriptor(f), reinterpret_cast<const unsigned char*>(data),
                                length);
                if (code != 0) io_fail(code);
                return;
            }
            held_files[held_count++] = &f;
            room = sizeof f.buffer;
        }
        size_t n = std::min(room, length);
        std::memcpy(f.buffer + f.buffer_end, data, n);
        f.buffer_end += int(n);
        data += n;
        length -= n;
    }
}

// At the exit: what is still held goes out. A failure here would pass for success, so it is
// said on standard error and the exit code is the error's.
void flush_at_exit() {
    int code = 0;
    const char* name = nullptr;
    bool printer_held = false;
    while (held_count > 0) {
        TextFile& f = *held_files[held_count - 1];
        printer_held = printer_held || f.kind == FileKind::printer;
        int c = send_held(f);
        if (c == printer_broken) continue;
        if (c != 0 && code == 0) {
            code = c;
            name = f.kind == FileKind::console ? "standard output" : f.name;
        }
    }
    // The printer's last line, given to its port just now, goes out with no line end.
    if (printer_held) {
        int c = printer_port_flush();
        if (c != 0 && c != printer_broken && code == 0) {
            code = c;
            name = "the printer";
        }
    }
    if (code == 0 && failed_output_name) code = error_code::disk_write_error;
    if (code == 0) return;
    console_release();
    std::string message = std::string(program_invocation_short_name) + ": Runtime error " +
                          std::to_string(code) + " writing " + (name ? name : failed_output_name) +
                          ": " + run_time_error_meaning(code) + "\n";
    long r = files_write(files_standard_error, message.data(), message.size());
    (void)r;
    std::_Exit(code);
}

bool keyboard_lines(const TextFile& f) {
    return f.kind == FileKind::console && console_mode() == ConsoleMode::screen;
}

// Refills an empty buffer; false when the source has nothing more.
bool fill(TextFile& f) {
    f.buffer_start = f.buffer_end = 0;
    if (f.data_ended) return false;
    // A prompt is out before its answer is read, a file's lines before it is read back.
    if (held_count > 0) send_all_held();
    if (keyboard_lines(f)) {
        char line[128];
        int n = screen_read_line(line, 126, f.end_mark_lines);
        std::memcpy(f.buffer, line, size_t(n));
        f.buffer[n] = '\r';
        f.buffer[n + 1] = '\n';
        f.buffer_end = n + 2;
        return true;
    }
    int fd = f.kind == FileKind::console ? files_standard_input : f.descriptor;
    bool translate =
        f.kind == FileKind::console || f.kind == FileKind::standard_stream || f.unix_lines;
    for (;;) {
        check_break();
        unsigned char raw[sizeof f.buffer / 2];
        size_t want = translate ? sizeof raw : sizeof f.buffer;
        // A disk file is read as far as it reached when opened: a file that grows while it
        // is read (a print-out onto its own input) still comes to an end.
        if (f.bytes_left >= 0 && (long long)want > f.bytes_left) want = size_t(f.bytes_left);
        // The console takes one byte at a time: what this program does not read stays in
        // standard input for whoever reads it next (the displayer that started it).
        if (f.kind == FileKind::console) want = 1;
        long n = want == 0 ? 0 : files_read(fd, translate ? raw : f.buffer, want);
        if (n == files_interrupted) continue;
        if (n < 0) {
            f.data_ended = true;
            io_fail(int(-n));
            return false;
        }
        if (n == 0) {
            f.data_ended = true;
            return false;
        }
        if (f.bytes_left >= 0) f.bytes_left -= n;
        if (!translate) {
            f.buffer_end = int(n);
            return true;
        }
        // Standard input and a Unix file come with the host's line ends: a lone line feed is a
        // line end too. The line feed of a CR LF whose CR a line's end took already is dropped.
        for (long i = 0; i < n; ++i) {
            unsigned char c = raw[i];
            bool owed = f.line_feed_owed;
            f.line_feed_owed = false;
            if (c == '\n' && owed) continue;
            if (c == '\n' && !f.previous_was_cr) f.buffer[f.buffer_end++] = '\r';
            f.buffer[f.buffer_end++] = c;
            f.previous_was_cr = c == '\r';
        }
        if (f.buffer_end == 0) continue;  // that line feed was all
        return true;
    }
}

// Like peek, but never waits for another keyboard line.
int peek_buffered(TextFile& f) {
    if (f.buffer_start >= f.buffer_end) {
        if (f.kind == FileKind::console || f.kind == FileKind::standard_stream) return -1;
        if (!fill(f)) return -1;
    }
    return f.buffer[f.buffer_start];
}

// The printer's waits show the screen and take the break key, through the services: the host's
// printer port knows nothing of the console.
void printer_hooks_ready() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    PrinterPortHooks hooks;
    hooks.show_screen = [] {
        if (console_taken() && !scripted_run()) console_flush();
    };
    hooks.break_pending = keyboard_break_pending;
    hooks.release_console = console_release;
    printer_port_set_hooks(hooks);
}

}  // namespace

// Standard output on a terminal is read as it is written: sent at each line end, and a line
// still being written once it has waited a while (the screen's 40 ms), as a long stretch of
// work goes on. Into a pipe or a file it keeps the large buffer.
namespace {
constexpr long long terminal_output_wait_ms = 40;
long long terminal_output_held_since = -1;  // a line being written is held from then on

bool standard_output_on_terminal() {
    static const bool terminal = files_is_terminal(files_standard_output);
    return terminal;
}

void send_terminal_output(bool line_ended) {
    if (!line_ended) {
        if (terminal_output_held_since < 0) terminal_output_held_since = clock_monotonic_ms();
        return;
    }
    terminal_output_held_since = -1;
    int code = send_held(console_out());
    if (code != 0) io_fail(code);
}
}  // namespace

void send_terminal_output_when_due() {
    if (terminal_output_held_since < 0) return;
    if (console_output.buffer_end > 0 &&
        clock_monotonic_ms() - terminal_output_held_since < terminal_output_wait_ms)
        return;
    send_terminal_output(true);
}

void before_wait() {
    if (held_count > 0) send_all_held();
    printer_port_send_lines();
    // A scripted run shows nothing, even where the terminal is taken (a check in the editor).
    if (console_taken() && !scripted_run()) console_flush();
}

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

// The next character after a refill, or -1 at the end of the text (Ctrl-Z or no more data).
int text_peek_refilled(TextFile& f) {
    if (!fill(f)) return -1;
    int c = f.buffer[f.buffer_start];
    return c == key_code::end_mark ? -1 : c;
}

bool text_readable(TextFile& f) {
    if (io_error_pending()) return false;
    if (f.mode == FileMode::input) return true;
    io_fail(f.mode == FileMode::closed ? error_code::file_not_open
                                       : error_code::not_open_for_input);
    return false;
}

bool text_writable(TextFile& f) {
    if (io_error_pending()) return false;
    if (f.mode == FileMode::output) return true;
    io_fail(f.mode == FileMode::closed ? error_code::file_not_open
                                       : error_code::not_open_for_output);
    return false;
}

void text_send(TextFile& f, const char* data, size_t length) {
    switch (f.kind) {
        case FileKind::console:
            check_break();
            if (console_mode() == ConsoleMode::screen) {
                screen_write(data, int(length));
                return;
            }
            if (standard_output_on_terminal()) {
                hold(console_out(), data, length);
                send_terminal_output(std::memchr(data, '\n', length) != nullptr);
                return;
            }
            [[fallthrough]];
        case FileKind::standard_stream:
        case FileKind::disk:
            // Every writer of standard output shares the console's buffer, so their text keeps
            // its order.
            hold(f.kind == FileKind::console ? console_out() : f, data, length);
            return;
        case FileKind::printer: {
            // The break key at every send; the screen's progress only at line ends (its clock
            // is dearer than the character printed).
            if (keyboard_break_pending()) break_exit();
            // A line is gathered in the file's buffer (write_text's one character adds to it
            // inline) and given to the port at its end, when the buffer is full and before
            // every wait.
            bool line_end = std::memchr(data, '\n', length) != nullptr;
            if (!line_end && size_t(f.buffer_end) + length <= sizeof f.buffer &&
                held_count < most_held_files) {
                hold(f, data, length);
                return;
            }
            if (line_end && !scripted_run()) console_flush_if_due();
            // The line's end joins its text: the port takes the line in one piece.
            if (f.buffer_end > 0 && size_t(f.buffer_end) + length <= sizeof f.buffer) {
                std::memcpy(f.buffer + f.buffer_end, data, length);
                f.buffer_end += int(length);
                length = 0;
            }
            int code = send_held(f);
            if (code == 0 && length > 0) code = printer_port_write(data, length);
            if (code == printer_broken) break_exit();
            if (code != 0) io_fail(code);
            return;
        }
    }
}

void text_send_padded(TextFile& f, std::string_view text, int width) {
    if (!text_writable(f)) return;
    if (width <= int(text.size())) {
        text_send(f, text.data(), text.size());
        return;
    }
    std::string out;
    if (width > int(text.size())) out.assign(size_t(width) - text.size(), ' ');
    out += text;
    text_send(f, out.data(), out.size());
}

namespace {

void bind(TextFile& f, std::string_view name) {
    size_t n = std::min(name.size(), sizeof f.name - 1);
    std::memcpy(f.name, name.data(), n);
    f.name[n] = '\0';
}

void reset_buffer(TextFile& f) {
    f.buffer_start = f.buffer_end = 0;
    f.data_ended = false;
    f.previous_was_cr = false;
    f.line_feed_owed = false;
    f.end_mark_lines = false;
    f.unix_lines = false;
    f.bytes_left = -1;
}

bool is_printer_name(const char* name) {
    return strcasecmp(name, "LPT1") == 0 || strcasecmp(name, "LPT1:") == 0 ||
           strcasecmp(name, "PRN") == 0;
}

// The path a file's name stands for: a name the user typed is taken in the user's folder.
std::string path_of(const TextFile& f) {
    if (!f.user_folder || f.name[0] == '/') return f.name;
    std::string folder = files_user_folder();
    return folder.empty() ? std::string(f.name) : folder + "/" + f.name;
}

void note_failed_name(const TextFile& f, int code);

void open_disk_file(TextFile& f) {
    int handle = -1;
    long long size = -1;
    int code = files_open_for_reading(path_of(f), handle, size);
    if (code != 0) {
        io_fail(code);
        note_failed_name(f, code);
        return;
    }
    f.bytes_left = size;
    // What every Unix editor writes: lines ended by line feeds alone, no carriage return.
    f.unix_lines = size > 0 && !files_contain_byte(handle, '\r', size);
    f.descriptor = handle;
    f.kind = FileKind::disk;
    f.mode = FileMode::input;
}

// The name of the file whose opening failed, for the run-time error's line on standard error.
std::string failed_open_name;
void note_failed_name(const TextFile& f, int code) {
    failed_open_name = code == error_code::file_not_found || code == error_code::path_not_found
                           ? std::string(f.name)
                           : "";
}

void close_quietly(TextFile& f) {
    if (f.mode == FileMode::output) {
        int code = send_held(f.kind == FileKind::console ? console_out() : f);
        if (code != 0) io_fail(code);
    }
    if (f.kind == FileKind::disk && f.descriptor >= 0) files_close(f.descriptor);
    f.descriptor = -1;
    f.mode = FileMode::closed;
    reset_buffer(f);
}

}  // namespace

TextFile::~TextFile() {
    if (mode != FileMode::output || buffer_end == 0) return;
    if (send_held(*this) != 0) failed_output_name = "a file";
}

void take_in_user_folder(TextFile& f) {
    f.user_folder = true;
}

void flush_text_output() {
    if (held_count > 0) send_all_held();
}

const std::string& text_failed_open_name() {
    return failed_open_name;
}

void open_printer() {
    printer_port_pin_path();
    bool was = io_checking();
    set_io_checking(false);
    open_for_writing(printer, "LPT1");
    last_io_result();
    set_io_checking(was);
}

void use_standard_console() {
    // Started by the displayer on its terminal: share its console, line editing and all.
    // Standard input ends at a line holding Ctrl-Z, as the system's line editing has it.
    if (console_shared_on_display()) {
        set_console_mode(ConsoleMode::screen);
        console_in().end_mark_lines = true;
        return;
    }
    set_console_mode(ConsoleMode::standard);
    keyboard_watch_break();
    console_keep_end_mark_key();
}

void open_for_reading(TextFile& f, std::string_view name) {
    bind(f, name);
    open_for_reading(f);
}

void open_for_reading(TextFile& f) {
    IoGuard guard;
    if (!guard.proceed()) return;
    if (held_count > 0) send_all_held();  // the file may be one this program wrote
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
        return;
    }
    open_disk_file(f);
}

namespace {
void open_for_output(TextFile& f, std::string_view name, bool at_end) {
    bind(f, name);
    IoGuard guard;
    if (!guard.proceed()) return;
    if (f.mode != FileMode::closed) close_quietly(f);
    reset_buffer(f);
    if (f.name[0] == '\0') {
        f.kind = FileKind::console;
        f.mode = FileMode::output;
    } else if (is_printer_name(f.name)) {
        printer_hooks_ready();
        f.kind = FileKind::printer;
        f.mode = FileMode::output;
    } else {
        int fd = -1;
        long long size = 0;
        int code = at_end ? files_open_for_appending(path_of(f), fd, size)
                          : files_open_for_writing(path_of(f), fd);
        if (code != 0) {
            io_fail(code);
            note_failed_name(f, code);
        } else {
            f.kind = FileKind::disk;
            f.descriptor = fd;
            f.mode = FileMode::output;
            // Lines added to a Unix file end as its own do, so that it still reads as lines.
            f.unix_lines = size > 0 && !files_contain_byte(fd, '\r', size);
        }
    }
}
}  // namespace

void open_for_writing(TextFile& f, std::string_view name) {
    open_for_output(f, name, false);
}
void open_for_appending(TextFile& f, std::string_view name) {
    open_for_output(f, name, true);
}

void close_file(TextFile& f) {
    IoGuard guard;
    if (!guard.proceed()) return;
    if (f.mode == FileMode::closed)
        io_fail(error_code::file_not_open);
    else
        close_quietly(f);
}

void write_text(TextFile& f, std::string_view text, int width) {
    IoGuard guard;
    text_send_padded(f, text, width);
}
void write_text(std::string_view text, int width) {
    write_text(console_out(), text, width);
}
void write_char_sent(TextFile& f, char c, int width) {
    if (width > 1) {
        write_text(f, std::string_view(&c, 1), width);
        return;
    }
    // One character as it stands: printfile's every character.
    IoGuard guard;
    if (text_writable(f)) text_send(f, &c, 1);
}
void write_text(char c, int width) {
    write_text(console_out(), c, width);
}

void write_line_end(TextFile& f) {
    write_text(f, f.unix_lines ? "\n" : "\r\n");
}
void write_line_end() {
    write_line_end(console_out());
}

void read_line(TextFile& f, std::string& line, int max_length) {
    IoGuard guard;
    line.clear();
    if (text_readable(f)) {
        if (f.kind == FileKind::console) check_break();
        int c;
        while (int(line.size()) < max_length && (c = text_peek(f)) != -1 && c != '\r') {
            line += char(c);
            text_advance(f);
        }
    }
}
void read_line(std::string& line, int max_length) {
    read_line(console_in(), line, max_length);
}

char read_char_refilled(TextFile& f) {
    IoGuard guard;
    char result = char(key_code::end_mark);
    if (text_readable(f)) {
        int c = text_peek(f);
        if (c != -1) {
            text_advance(f);
            result = char(c);
        }
    }
    return result;
}
char read_char() {
    return read_char(console_in());
}

void skip_line(TextFile& f) {
    IoGuard guard;
    if (text_readable(f)) {
        int c;
        while ((c = text_peek(f)) != -1) {
            text_advance(f);
            if (c == '\r') {
                if (peek_buffered(f) == '\n')
                    text_advance(f);
                else if (f.previous_was_cr && f.buffer_start >= f.buffer_end)
                    // Standard input's CR came last: a line feed after it is this line's.
                    f.line_feed_owed = true;
                break;
            }
        }
    }
}
void skip_line() {
    skip_line(console_in());
}

bool at_end_of_file(TextFile& f) {
    IoGuard guard;
    bool result = true;
    if (text_readable(f)) result = text_peek(f) == -1;
    return result;
}
bool at_end_of_file() {
    return at_end_of_file(console_in());
}

bool at_end_of_line_refilled(TextFile& f) {
    IoGuard guard;
    bool result = true;
    if (text_readable(f)) {
        int c = text_peek(f);
        result = c == -1 || c == '\r';
    }
    return result;
}
bool at_end_of_line() {
    return at_end_of_line(console_in());
}
