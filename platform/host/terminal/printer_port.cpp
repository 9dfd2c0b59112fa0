// The printer port over a file or device descriptor: opened lazily and dropped after a
// failure; the text of the current line held until its line end. The descriptor is
// non-blocking, and every wait for the printer is a poll in short slices that test the break
// key, so an off-line printer can neither hang the program nor outlast Ctrl-C.
#include "host/printer_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "error_codes.h"
#include "host/clock.h"

namespace {

// A line longer than this goes out in pieces: the memory held stays bounded.
constexpr size_t longest_held_line = 1 << 20;
// A printer file (a regular file) takes whole lines in runs of about this much, each run one
// append; a device takes each line at its line end.
constexpr size_t file_run_bytes = 16 << 10;
// The break key is tested this often while the printer is waited for.
constexpr int wait_slice_ms = 100;

int port = -1;
bool port_is_file = false;  // a regular file: lines are sent in runs
std::string held;           // text not sent yet: whole lines of a file's run, then a part line
size_t held_lines = 0;      // how much of `held` is whole lines
int deferred_error = 0;     // a send at a wait that failed, for the next write to report
bool sending = false;       // in send_held: the screen flush of its own wait must not send
bool exit_flush_registered = false;
PrinterPortHooks hooks;
// The characters of the current line sent one a call, not yet in `held`: the cheapest hold.
char piece[512];
size_t piece_length = 0;

void take_piece() {
    if (piece_length == 0) return;
    held.append(piece, piece_length);
    piece_length = 0;
}

bool broken() {
    return hooks.break_pending && hooks.break_pending();
}

int open_port() {
    const char* path = std::getenv("LPT1");
    if (!path || !*path) return -1;
    // A pipe with no reader is a printer that is off: the opening must not wait for one.
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    struct stat st;
    port_is_file = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    return fd;
}

int device_error_code(int error) {
    switch (error) {
        case ENOSPC:
            return error_code::printer_out_of_paper;
        case EIO:
            return error_code::printer_write_fault;
        default:
            return error_code::device_general_failure;
    }
}

int fail(int code) {
    piece_length = 0;
    held.clear();
    held_lines = 0;
    printer_port_close();
    return code;
}

// Sends the first `length` bytes held, in one write unless the device takes less.
int send_held(size_t length) {
    size_t sent = 0;
    bool waited = false;
    long long last_progress = clock_monotonic_ms();
    while (sent < length) {
        ssize_t n = write(port, held.data() + sent, length - sent);
        if (n > 0) {
            sent += size_t(n);
            last_progress = clock_monotonic_ms();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            if (broken()) return fail(printer_broken);
            // A wait like any other: the screen shows what the program has written so far.
            if (!waited) {
                sending = true;
                if (hooks.show_screen) hooks.show_screen();
                sending = false;
            }
            waited = true;
            if (clock_monotonic_ms() - last_progress >= printer_timeout_seconds * 1000LL)
                return fail(error_code::printer_not_ready);
            pollfd p{port, POLLOUT, 0};
            poll(&p, 1, wait_slice_ms);
            continue;
        }
        return fail(n < 0 ? device_error_code(errno) : error_code::device_general_failure);
    }
    held.erase(0, length);
    held_lines -= std::min(held_lines, length);
    return 0;
}

// What is held goes out at the end. A printer file's last run is sent only here, so its
// failure (a full disk) must not end the program as a success: the terminal is given back,
// the failure said on standard error, and the exit code is the printer's error code.
void flush_at_exit() {
    // After the break key nobody waits for the printer any more.
    take_piece();
    int code = deferred_error;
    if (code == 0 && port >= 0 && !held.empty() && !broken()) code = printer_port_flush();
    if (code == 0 || code == printer_broken) return;
    if (hooks.release_console) hooks.release_console();
    char message[96];
    int n = std::snprintf(message, sizeof message,
                          "%s: the printer failed at the end: error %03d, lines not printed\n",
                          program_invocation_short_name, code);
    ssize_t r = write(2, message, size_t(n));
    (void)r;
    _exit(code);
}

}  // namespace

void printer_port_set_hooks(const PrinterPortHooks& given) {
    hooks = given;
}

void printer_port_pin_path() {
    const char* path = std::getenv("LPT1");
    if (!path || !*path || path[0] == '/') return;
    char* here = getcwd(nullptr, 0);
    if (!here) return;
    std::string absolute = std::string(here) + "/" + path;
    std::free(here);
    setenv("LPT1", absolute.c_str(), 1);
}

int printer_port_write(const char* data, size_t length) {
    // One character of a line, the common case (printfile sends one a call): held, nothing else.
    if (length == 1 && data[0] != '\n' && port >= 0 && deferred_error == 0 &&
        piece_length < sizeof piece) {
        piece[piece_length++] = data[0];
        return 0;
    }
    take_piece();
    if (deferred_error != 0) {
        int code = deferred_error;
        deferred_error = 0;
        return code;
    }
    if (port < 0) port = open_port();
    if (port < 0) return fail(error_code::printer_not_ready);
    if (!exit_flush_registered) {
        exit_flush_registered = true;
        std::atexit(flush_at_exit);
    }
    // The last line end of the new text, if any, ends the held lines. A character at a time
    // is the common case: printfile sends one per call.
    const char* line_end = length == 1 ? (data[0] == '\n' ? data : nullptr)
                                       : static_cast<const char*>(memrchr(data, '\n', length));
    if (line_end) held_lines = held.size() + size_t(line_end - data) + 1;
    if (length == 1)
        held.push_back(data[0]);
    else
        held.append(data, length);
    if (line_end && (!port_is_file || held_lines >= file_run_bytes)) return send_held(held_lines);
    if (held.size() >= longest_held_line) return send_held(held.size());
    return 0;
}

void printer_port_send_lines() {
    take_piece();
    if (sending || port < 0 || held_lines == 0) return;
    int code = send_held(held_lines);
    if (code != 0 && code != printer_broken) deferred_error = code;
}

int printer_port_flush() {
    take_piece();
    if (held.empty()) return 0;
    if (port < 0) return fail(error_code::printer_not_ready);
    return send_held(held.size());
}

void printer_port_close() {
    if (port >= 0) close(port);
    port = -1;
}
