// The terminal: taken on the first operation that needs the screen or keyboard, given back on
// every way out. Every start step has its undo in terminal_release(), which is safe to call
// twice and, in its signal form, from a signal handler.
#include "host/terminal.h"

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
#include <vector>

#include "host/console_memory.h"
#include "host/renderer.h"
#include "host/terminfo.h"

namespace {

enum class State { untaken, terminal, headless };
State state = State::untaken;

int input_fd = 0;
int output_fd = 1;
int modes_fd = -1;            // the descriptor whose modes we changed, -1 when none
bool keys_are_bytes = false;  // headless input: each byte is a key code
bool own_console = false;     // not inherited: this program owns the alternate screen
bool input_ended = false;
bool last_byte_was_cr = false;

termios saved_modes;
termios raw_modes;
int columns = 80;
int rows = 25;
int pending_bells = 0;
std::string frame;      // reused for every flush
std::string emergency;  // reserved at take, for the signal path

volatile sig_atomic_t break_flag = 0;
volatile sig_atomic_t resize_flag = 0;
volatile sig_atomic_t continue_flag = 0;
volatile sig_atomic_t released = 0;
int wake_pipe[2] = {-1, -1};
bool signals_ready = false;

void write_all(int fd, const char* data, size_t length) {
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

void wake() {
    if (wake_pipe[1] >= 0) {
        char c = 0;
        ssize_t r = write(wake_pipe[1], &c, 1);
        (void)r;
    }
}

void on_interrupt(int) {
    break_flag = 1;
    wake();
}

void on_resize(int) {
    resize_flag = 1;
    wake();
}

void on_continue(int) {
    continue_flag = 1;
    wake();
}

// The signal-safe part of giving the terminal back: no allocation, no terminfo calls.
bool line_modes_changed = false;  // the standard console's Ctrl-Z, see terminal_keep_end_mark_key

void release_from_signal() {
    if (line_modes_changed) {
        line_modes_changed = false;
        tcsetattr(0, TCSADRAIN, &saved_modes);
    }
    if (released || state != State::terminal) return;
    released = 1;
    if (own_console && console_memory_ready()) {
        emergency.clear();
        renderer_leave(emergency);
        renderer_final_screen(console_memory(), emergency);
        write_all(output_fd, emergency.data(), emergency.size());
    }
    if (modes_fd >= 0) tcsetattr(modes_fd, TCSADRAIN, &saved_modes);
}

void on_fatal(int signal_number) {
    release_from_signal();
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void read_terminal_size() {
    winsize ws{};
    if (ioctl(output_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        columns = ws.ws_col;
        rows = ws.ws_row;
    }
}

void invalidate_shadow() {
    if (!console_memory_ready()) return;
    ConsoleMemory& m = console_memory();
    m.shown_state = shown_unknown;
    m.shown_attribute_known = 0;
    m.shown_cursor_x = m.shown_cursor_y = -1;
}

// Reacts to the signals that only need the terminal redrawn.
void handle_screen_signals() {
    if (resize_flag) {
        resize_flag = 0;
        read_terminal_size();
        invalidate_shadow();
    }
    if (continue_flag) {
        continue_flag = 0;
        if (modes_fd >= 0) tcsetattr(modes_fd, TCSANOW, &raw_modes);
        invalidate_shadow();
    }
}

void drain_wake_pipe() {
    char buffer[64];
    while (read(wake_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

// Appends newly read bytes to the type-ahead; headless bytes get their line ends made one
// Enter each (LF, CR or CR LF).
void take_bytes(const uint8_t* bytes, int count) {
    ConsoleMemory& m = console_memory();
    for (int i = 0; i < count; ++i) {
        uint8_t b = bytes[i];
        if (keys_are_bytes) {
            bool cr = b == '\r';
            if (b == '\n') {
                if (last_byte_was_cr) {
                    last_byte_was_cr = false;
                    continue;
                }
                b = '\r';
            }
            last_byte_was_cr = cr;
        }
        if (m.typeahead_length < typeahead_capacity) m.typeahead[m.typeahead_length++] = b;
    }
}

void consume_typeahead(int count) {
    ConsoleMemory& m = console_memory();
    if (count >= m.typeahead_length) {
        m.typeahead_length = 0;
        return;
    }
    std::memmove(m.typeahead, m.typeahead + count, size_t(m.typeahead_length - count));
    m.typeahead_length = uint16_t(m.typeahead_length - count);
}

// Reads what the keyboard has; waits up to timeout_ms (-1 forever). False on timeout.
// Sets input_ended when the input has no more bytes.
bool wait_for_bytes(int timeout_ms) {
    for (;;) {
        if (break_flag) return true;
        handle_screen_signals();
        pollfd fds[2] = {{input_fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        int n = poll(fds, 2, timeout_ms);
        if (n < 0) {
            if (errno == EINTR) continue;
            input_ended = true;
            return true;
        }
        if (n == 0) return false;
        if (fds[1].revents) {
            drain_wake_pipe();
            if (break_flag) return true;
            handle_screen_signals();
            if (state == State::terminal) terminal_flush();
            if (!fds[0].revents) continue;
        }
        if (fds[0].revents) {
            ConsoleMemory& m = console_memory();
            uint8_t buffer[typeahead_capacity];
            int room = typeahead_capacity - m.typeahead_length;
            if (room <= 0) return true;
            ssize_t got = read(input_fd, buffer, size_t(room));
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                input_ended = true;
                return true;
            }
            take_bytes(buffer, int(got));
            return true;
        }
    }
}

KeyDecode decode_bytes_as_keys(const uint8_t* bytes, int length) {
    KeyDecode d;
    if (length <= 0) return d;
    if (bytes[0] == 0 && length >= 2) {
        d.consumed = 2;
        d.count = 2;
        d.codes[0] = 0;
        d.codes[1] = bytes[1];
        return d;
    }
    d.consumed = 1;
    d.count = 1;
    d.codes[0] = bytes[0];
    return d;
}

void install_handler(int signal_number, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(signal_number, &sa, nullptr);
}

}  // namespace

void signals_install() {
    if (signals_ready) return;
    signals_ready = true;
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    install_handler(SIGINT, on_interrupt, 0);
    install_handler(SIGWINCH, on_resize, SA_RESTART);
    install_handler(SIGCONT, on_continue, SA_RESTART);
    install_handler(SIGPIPE, SIG_IGN, 0);
    for (int s : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        install_handler(s, on_fatal, SA_RESETHAND | SA_NODEFER);
    std::atexit(terminal_release);
}

bool break_pending() {
    return break_flag != 0;
}
void break_clear() {
    break_flag = 0;
}

void terminal_take() {
    if (state != State::untaken) return;
    signals_install();
    ConsoleMemory& m = console_memory();
    own_console = !console_memory_inherited();
    if (!isatty(output_fd)) {
        state = State::headless;
        keys_are_bytes = true;
        return;
    }
    state = State::terminal;
    keys_are_bytes = !isatty(input_fd);
    modes_fd = isatty(input_fd) ? input_fd : output_fd;
    if (tcgetattr(modes_fd, &saved_modes) != 0) {
        modes_fd = -1;
    } else {
        raw_modes = saved_modes;
        raw_modes.c_iflag &=
            ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
        raw_modes.c_oflag &= ~tcflag_t(OPOST);
        raw_modes.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | IEXTEN);
        raw_modes.c_lflag |= ISIG;  // Ctrl-C stays the break key
        raw_modes.c_cflag &= ~tcflag_t(CSIZE | PARENB);
        raw_modes.c_cflag |= CS8;
        raw_modes.c_cc[VMIN] = 1;
        raw_modes.c_cc[VTIME] = 0;
        raw_modes.c_cc[VINTR] = 3;
        raw_modes.c_cc[VQUIT] = _POSIX_VDISABLE;  // Ctrl-\ and Ctrl-Z arrive as characters
        raw_modes.c_cc[VSUSP] = _POSIX_VDISABLE;
        tcsetattr(modes_fd, TCSANOW, &raw_modes);
    }
    if (renderer_load(output_fd)) keys_load_terminal_sequences(terminfo_string);
    read_terminal_size();
    emergency.reserve(1 << 17);
    frame.reserve(1 << 15);
    if (own_console) {
        std::string enter;
        renderer_enter(enter);
        write_all(output_fd, enter.data(), enter.size());
        invalidate_shadow();
    }
    (void)m;
}

bool terminal_taken() {
    return state != State::untaken;
}
bool terminal_headless() {
    return state == State::headless;
}

void terminal_ring_bell() {
    if (state == State::terminal) ++pending_bells;
}

static long long monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

static long long last_flush_ms = 0;

void terminal_flush_if_due() {
    if (state != State::terminal) return;
    if (monotonic_ms() - last_flush_ms >= 40) terminal_flush();
}

void terminal_flush() {
    if (state != State::terminal || released) return;
    last_flush_ms = monotonic_ms();
    handle_screen_signals();
    frame.clear();
    renderer_frame(console_memory(), columns, rows, frame);
    for (; pending_bells > 0; --pending_bells) renderer_bell(frame);
    if (!frame.empty()) write_all(output_fd, frame.data(), frame.size());
}

KeyWait terminal_read_key(KeyDecode& key) {
    terminal_take();
    for (;;) {
        if (break_flag) return KeyWait::broken;
        terminal_flush();
        ConsoleMemory& m = console_memory();
        if (m.typeahead_length > 0) {
            KeyDecode d;
            if (keys_are_bytes) {
                // A lone 0 at the very end waits for its scan code unless input is over.
                if (m.typeahead[0] == 0 && m.typeahead_length == 1 && !input_ended) {
                    wait_for_bytes(-1);
                    continue;
                }
                d = decode_bytes_as_keys(m.typeahead, m.typeahead_length);
            } else {
                d = keys_decode(m.typeahead, m.typeahead_length, true);
                if (d.incomplete) {
                    // A lone Esc is Esc when nothing follows within about 25 ms.
                    if (!input_ended && wait_for_bytes(25)) continue;
                    d = keys_decode(m.typeahead, m.typeahead_length, false);
                }
            }
            consume_typeahead(d.consumed > 0 ? d.consumed : 1);
            if (d.count > 0) {
                key = d;
                return KeyWait::key;
            }
            continue;
        }
        if (input_ended) return keys_are_bytes ? KeyWait::ended : KeyWait::broken;
        wait_for_bytes(-1);
        if (input_ended && console_memory().typeahead_length == 0) {
            // A terminal that went away ends the program as a hang-up does.
            if (!keys_are_bytes) {
                terminal_release();
                std::signal(SIGHUP, SIG_DFL);
                raise(SIGHUP);
            }
            return KeyWait::ended;
        }
    }
}

bool terminal_key_ready() {
    terminal_take();
    ConsoleMemory& m = console_memory();
    if (m.typeahead_length > 0) return true;
    if (input_ended) return false;
    pollfd p{input_fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) wait_for_bytes(0);
    return m.typeahead_length > 0;
}

void terminal_drop_typeahead() {
    if (console_memory_ready()) console_memory().typeahead_length = 0;
    if (state == State::terminal && !keys_are_bytes) tcflush(input_fd, TCIFLUSH);
}

bool terminal_sleep_ns(long long nanoseconds) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long deadline = now.tv_sec * 1000000000LL + now.tv_nsec + nanoseconds;
    for (;;) {
        if (break_flag) return false;
        if (state == State::terminal && (resize_flag || continue_flag)) terminal_flush();
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long left = deadline - (now.tv_sec * 1000000000LL + now.tv_nsec);
        if (left <= 0) return true;
        // A relative sleep, looped to the deadline: frozen wall clocks cannot upset it.
        timespec step{time_t(left / 1000000000LL), long(left % 1000000000LL)};
        nanosleep(&step, nullptr);
    }
}

namespace {
uint32_t attach_count_before = 0;
}

void terminal_before_launch() {
    terminal_flush();
    if (console_memory_ready()) attach_count_before = console_memory().attach_count;
}

void terminal_after_launch(bool child_drew) {
    if (state == State::terminal && modes_fd >= 0) tcsetattr(modes_fd, TCSANOW, &raw_modes);
    bool attached = console_memory_ready() && console_memory().attach_count != attach_count_before;
    if (!child_drew || !attached) {
        // Whatever the program did to the screen, it is ours again: the alternate screen, and
        // every cell drawn afresh.
        if (state == State::terminal && own_console) {
            std::string enter;
            renderer_enter(enter);
            write_all(output_fd, enter.data(), enter.size());
        }
        invalidate_shadow();
    }
    if (state == State::terminal) read_terminal_size();
}

void terminal_keep_end_mark_key() {
    if (state != State::untaken || line_modes_changed || !isatty(0)) return;
    if (tcgetattr(0, &saved_modes) != 0) return;
    termios modes = saved_modes;
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    if (tcsetattr(0, TCSANOW, &modes) == 0) line_modes_changed = true;
}

void terminal_release() {
    if (line_modes_changed) release_from_signal();
    if (state == State::untaken || released) return;
    if (state == State::headless) {
        released = 1;
        if (own_console && console_memory_ready()) {
            std::string text;
            renderer_plain_text(console_memory(), text);
            write_all(output_fd, text.data(), text.size());
        }
        return;
    }
    terminal_flush();
    release_from_signal();
}
