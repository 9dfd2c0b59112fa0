// The terminal: taken on the first operation that needs the screen or keyboard, given back on
// every way out. Every start step has its undo in console_release(), which is safe to call
// twice and, in its signal form, from a signal handler.
#include "host/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "error_codes.h"
#include "host/terminal/console_memory.h"
#include "host/terminal/keys.h"
#include "host/terminal/renderer.h"
#include "host/terminal/terminal_state.h"
#include "host/terminal/terminfo.h"

TerminalState tty;

namespace {
// Bracketed paste: the terminal sends CSI 200 ~ before pasted text and CSI 201 ~ after it.
constexpr const char* paste_marks_on = "\x1b[?2004h";
constexpr const char* paste_marks_off = "\x1b[?2004l";
}  // namespace

namespace {

// A standard descriptor closed at start (prog <&-) is held by /dev/null, opened the other way
// round, so that using it fails as it would closed. Left free, its number goes to the first
// descriptor the program opens (its wake-up pipe, a data file), and the keys would be read from
// that. Done before main.
__attribute__((constructor)) void hold_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int held = open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

}  // namespace

namespace {

// A long stretch of work with no wait still shows its screen this often.
constexpr long long flush_interval_ms = 40;
// A screen program on a terminal that cannot place the cursor ends with this code.
constexpr int cannot_draw_exit_code = 1;

}  // namespace

void terminal_write_all(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                poll(&p, 1, 100);
                continue;
            }
            return;  // the terminal is gone: nothing more to do
        }
        data += n;
        length -= size_t(n);
    }
}

// The headless final screen is the program's whole output: a failed write of it (a full disk,
// say) must not pass for success.
static void terminal_write_final_text(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(tty.output_fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A reader that went away (a pipe into head, say) wants no message.
            if (!(n < 0 && errno == EPIPE)) {
                const char* reason = n < 0 ? std::strerror(errno) : "nothing written";
                std::string message = std::string(program_invocation_short_name) +
                                      ": cannot write the screen to standard output: " + reason +
                                      "\n";
                ssize_t r = write(2, message.data(), message.size());
                (void)r;
            }
            _exit(error_code::disk_write_error);
        }
        done += size_t(n);
    }
}

void terminal_release_from_signal() {
    if (tty.line_modes_changed) {
        tty.line_modes_changed = false;
        tcsetattr(0, TCSADRAIN, &tty.saved_modes);
    }
    if (tty.released || tty.state != TerminalMode::terminal) return;
    tty.released = 1;
    if (tty.own_console && console_memory_ready()) {
        tty.emergency.clear();
        if (tty.paste_marks) tty.emergency += paste_marks_off;
        renderer_leave(tty.emergency);
        renderer_final_screen(console_memory(), tty.emergency);
        terminal_write_all(tty.output_fd, tty.emergency.data(), tty.emergency.size());
    }
    if (tty.modes_fd >= 0) tcsetattr(tty.modes_fd, TCSADRAIN, &tty.saved_modes);
}

void terminal_read_size() {
    winsize ws{};
    if (ioctl(tty.output_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        tty.columns = ws.ws_col;
        tty.rows = ws.ws_row;
    }
}

void terminal_invalidate_shadow() {
    if (!console_memory_ready()) return;
    ConsoleMemory& m = console_memory();
    m.shown_state = shown_unknown;
    m.shown_attribute_known = 0;
    m.shown_cursor_x = m.shown_cursor_y = -1;
}

namespace {

// Names the program in a message on standard error.
std::string program_name() {
    return program_invocation_short_name ? program_invocation_short_name : "program";
}

// Headless with a keyboard: the user would otherwise type at a blank screen without knowing.
void tell_of_headless_run() {
    std::string line =
        program_name() + ": runs without a screen; its final screen is printed at the end.\n";
    terminal_write_all(2, line.data(), line.size());
}

// A screen program cannot run where the cursor cannot be placed: it says so and ends before
// anything is drawn or a mode changed.
[[noreturn]] void refuse_terminal() {
    const char* term = std::getenv("TERM");
    std::string line = program_name() + ": the terminal type \"" + (term ? term : "") +
                       "\" cannot place the cursor (its description has no cursor addressing), "
                       "which this program needs for its screen.\n";
    terminal_write_all(2, line.data(), line.size());
    terminal_release_from_signal();  // only a line-mode change can have been made
    std::_Exit(cannot_draw_exit_code);
}

}  // namespace

void console_take() {
    if (tty.state != TerminalMode::untaken) return;
    signals_install();
    ConsoleMemory& m = console_memory();
    tty.own_console = !console_memory_inherited();
    if (!isatty(tty.output_fd)) {
        tty.state = TerminalMode::headless;
        tty.keys_are_bytes = true;
        if (tty.own_console && isatty(tty.input_fd)) tell_of_headless_run();
        return;
    }
    bool described = renderer_load(tty.output_fd);
    if (!renderer_can_place_cursor()) refuse_terminal();
    tty.state = TerminalMode::terminal;
    tty.keys_are_bytes = !isatty(tty.input_fd);
    tty.modes_fd = isatty(tty.input_fd) ? tty.input_fd : tty.output_fd;
    if (!tty.own_console) tty.parent_pid = getppid();
    if (tcgetattr(tty.modes_fd, &tty.saved_modes) != 0) {
        tty.modes_fd = -1;
    } else {
        tty.outer_modes = tty.saved_modes;
        if (tty.own_console) {
            m.outer_modes = tty.saved_modes;
            m.outer_modes_known = 1;
        } else if (m.outer_modes_known) {
            tty.outer_modes = m.outer_modes;
        }
        tty.raw_modes = tty.saved_modes;
        tty.raw_modes.c_iflag &=
            ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
        tty.raw_modes.c_oflag &= ~tcflag_t(OPOST);
        tty.raw_modes.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | IEXTEN);
        tty.raw_modes.c_lflag |= ISIG;  // Ctrl-C stays the break key
        tty.raw_modes.c_cflag &= ~tcflag_t(CSIZE | PARENB);
        tty.raw_modes.c_cflag |= CS8;
        tty.raw_modes.c_cc[VMIN] = 1;
        tty.raw_modes.c_cc[VTIME] = 0;
        tty.raw_modes.c_cc[VINTR] = 3;
        tty.raw_modes.c_cc[VQUIT] = _POSIX_VDISABLE;  // Ctrl-\ and Ctrl-Z arrive as characters
        tty.raw_modes.c_cc[VSUSP] = _POSIX_VDISABLE;
        tcsetattr(tty.modes_fd, TCSANOW, &tty.raw_modes);
    }
    if (described) keys_load_terminal_sequences(terminfo_string);
    // The glyphs drawn, and typed characters read, in the locale's character set.
    GlyphCharset charset = glyphs_locale_charset();
    renderer_set_charset(charset);
    keys_set_charset(charset);
    terminal_read_size();
    tty.emergency.reserve(1 << 17);
    tty.frame.reserve(1 << 15);
    renderer_enter(tty.enter_bytes);
    renderer_leave(tty.leave_bytes);
    if (tty.paste_marks) {
        tty.enter_bytes += paste_marks_on;
        tty.leave_bytes.insert(0, paste_marks_off);
    }
    if (tty.own_console) {
        terminal_write_all(tty.output_fd, tty.enter_bytes.data(), tty.enter_bytes.size());
        terminal_invalidate_shadow();
    }
}

bool console_taken() {
    return tty.state != TerminalMode::untaken;
}
void console_shift_moves_apart() {
    keys_set_shift_moves_apart(true);
}

void console_mark_pastes() {
    if (tty.paste_marks) return;
    tty.paste_marks = true;
    if (tty.state != TerminalMode::terminal) return;  // taken later: with the marks on
    tty.enter_bytes += paste_marks_on;
    tty.leave_bytes.insert(0, paste_marks_off);
    if (tty.own_console && !tty.released)
        terminal_write_all(tty.output_fd, paste_marks_on, std::strlen(paste_marks_on));
}

bool console_fits() {
    if (tty.state != TerminalMode::terminal) return true;
    terminal_handle_screen_signals();  // a resize not looked at yet
    return tty.columns >= screen_width && tty.rows >= screen_height;
}
bool terminal_headless() {
    return tty.state == TerminalMode::headless;
}

void console_ring_bell() {
    if (tty.state == TerminalMode::terminal) ++tty.pending_bells;
}

void console_flush_if_due() {
    if (tty.state != TerminalMode::terminal) return;
    if (clock_monotonic_ms() - tty.last_flush_ms >= flush_interval_ms) console_flush();
}

void console_flush() {
    if (tty.state != TerminalMode::terminal || tty.released) return;
    tty.last_flush_ms = clock_monotonic_ms();
    terminal_handle_screen_signals();
    tty.frame.clear();
    renderer_frame(console_memory(), tty.columns, tty.rows, tty.frame);
    for (; tty.pending_bells > 0; --tty.pending_bells) renderer_bell(tty.frame);
    if (!tty.frame.empty()) terminal_write_all(tty.output_fd, tty.frame.data(), tty.frame.size());
}

bool clock_sleep_ms(long long milliseconds) {
    if (milliseconds <= 0) return true;
    signals_install();
    long long nanoseconds = milliseconds * 1000000LL;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long deadline = now.tv_sec * 1000000000LL + now.tv_nsec + nanoseconds;
    for (;;) {
        if (tty.break_flag) return false;
        if (tty.state == TerminalMode::terminal && (tty.resize_flag || tty.continue_flag))
            console_flush();
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long left = deadline - (now.tv_sec * 1000000000LL + now.tv_nsec);
        if (left <= 0) return true;
        // A relative sleep, looped to the deadline: frozen wall clocks cannot upset it.
        timespec step{time_t(left / 1000000000LL), long(left % 1000000000LL)};
        nanosleep(&step, nullptr);
    }
}

void terminal_before_launch() {
    console_flush();
    if (console_memory_ready()) tty.attach_count_before = console_memory().attach_count;
}

void terminal_after_launch(bool child_drew) {
    if (tty.state == TerminalMode::terminal && tty.modes_fd >= 0)
        tcsetattr(tty.modes_fd, TCSANOW, &tty.raw_modes);
    bool attached =
        console_memory_ready() && console_memory().attach_count != tty.attach_count_before;
    if (!child_drew || !attached) {
        // Whatever the program did to the screen, it is ours again: the alternate screen, and
        // every cell drawn afresh.
        if (tty.state == TerminalMode::terminal && tty.own_console)
            terminal_write_all(tty.output_fd, tty.enter_bytes.data(), tty.enter_bytes.size());
        terminal_invalidate_shadow();
    }
    if (tty.state == TerminalMode::terminal) terminal_read_size();
}

void console_keep_end_mark_key() {
    if (tty.state != TerminalMode::untaken || tty.line_modes_changed || !isatty(0)) return;
    if (tcgetattr(0, &tty.saved_modes) != 0) return;
    termios modes = tty.saved_modes;
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    if (tcsetattr(0, TCSANOW, &modes) == 0) tty.line_modes_changed = true;
}

bool console_shared_on_display() {
    return console_memory_offered() && isatty(0) && isatty(1);
}

bool console_line_mode_shows_break() {
    termios modes{};
    return isatty(0) && tcgetattr(0, &modes) == 0 && (modes.c_lflag & ECHO) &&
           (modes.c_lflag & ECHOCTL);
}

void console_release() {
    if (tty.line_modes_changed) terminal_release_from_signal();
    if (tty.state == TerminalMode::untaken || tty.released) return;
    if (tty.state == TerminalMode::headless) {
        tty.released = 1;
        if (tty.own_console && console_memory_ready()) {
            std::string text;
            renderer_plain_text(console_memory(), text);
            terminal_write_final_text(text);
        }
        return;
    }
    console_flush();
    terminal_release_from_signal();
}
