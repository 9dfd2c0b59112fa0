// Keyboard input: bytes from the terminal (or standard input, headless) into the console
// memory's type-ahead, and from there to PC key codes through the key decoder.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/terminal/console_memory.h"
#include "host/terminal/keys.h"
#include "host/terminal/terminal.h"
#include "host/terminal/terminal_state.h"
#include "key_codes.h"

namespace {

// A lone Esc is the Esc key when nothing follows within this time.
constexpr int lone_esc_wait_ms = 25;
// Ctrl-L.
constexpr uint8_t repaint_key = 12;

// Appends newly read bytes to the type-ahead; headless bytes get their line ends made one
// Enter each (LF, CR or CR LF).
void take_bytes(const uint8_t* bytes, int count) {
    ConsoleMemory& m = console_memory();
    for (int i = 0; i < count; ++i) {
        uint8_t b = bytes[i];
        if (tty.keys_are_bytes) {
            bool cr = b == '\r';
            if (b == '\n') {
                if (tty.last_byte_was_cr) {
                    tty.last_byte_was_cr = false;
                    continue;
                }
                b = '\r';
            }
            tty.last_byte_was_cr = cr;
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

}  // namespace

bool terminal_wait_for_bytes(int timeout_ms) {
    for (;;) {
        if (tty.break_flag) return true;
        terminal_handle_screen_signals();
        pollfd fds[2] = {{tty.input_fd, POLLIN, 0}, {tty.wake_pipe[0], POLLIN, 0}};
        int n = poll(fds, 2, timeout_ms);
        if (n < 0) {
            if (errno == EINTR) continue;
            tty.input_ended = true;
            return true;
        }
        if (n == 0) return false;
        if (fds[1].revents) {
            terminal_drain_wake_pipe();
            if (tty.break_flag) return true;
            terminal_handle_screen_signals();
            if (tty.state == TerminalMode::terminal) console_flush();
            if (!fds[0].revents) continue;
        }
        if (fds[0].revents) {
            ConsoleMemory& m = console_memory();
            uint8_t buffer[typeahead_capacity];
            int room = typeahead_capacity - m.typeahead_length;
            if (room <= 0) return true;
            // Keys from a pipe or a file are taken one byte at a time: what this program does
            // not read stays in standard input for the program it starts next.
            if (tty.keys_are_bytes) room = 1;
            ssize_t got = read(tty.input_fd, buffer, size_t(room));
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                tty.input_ended = true;
                return true;
            }
            take_bytes(buffer, int(got));
            return true;
        }
    }
}

KeyWait keyboard_read_key(HostKey& key, int timeout_ms) {
    console_take();
    long long deadline = timeout_ms < 0 ? -1 : clock_monotonic_ms() + timeout_ms;
    // What is left of the time-out, for a wait for more bytes: -1 for ever.
    auto time_left = [&]() -> int {
        if (deadline < 0) return -1;
        long long left = deadline - clock_monotonic_ms();
        return left > 0 ? int(left) : 0;
    };
    for (;;) {
        if (tty.break_flag) return KeyWait::broken;
        ConsoleMemory& m = console_memory();
        // Inside a paste whose rest is typed ahead, the screen is shown once it is all taken.
        if (!(tty.inside_paste && m.typeahead_length > 0)) console_flush();
        if (m.typeahead_length > 0) {
            KeyDecode d;
            if (tty.keys_are_bytes) {
                // A lone 0 at the very end waits for its scan code unless input is over.
                if (m.typeahead[0] == 0 && m.typeahead_length == 1 && !tty.input_ended) {
                    terminal_wait_for_bytes(-1);
                    continue;
                }
                d = decode_bytes_as_keys(m.typeahead, m.typeahead_length);
            } else {
                d = keys_decode(m.typeahead, m.typeahead_length, true);
                if (d.incomplete) {
                    // A full type-ahead cannot take the rest: the prefix is taken as it is.
                    bool room = m.typeahead_length < typeahead_capacity;
                    if (room && !tty.input_ended && terminal_wait_for_bytes(lone_esc_wait_ms))
                        continue;
                    d = keys_decode(m.typeahead, m.typeahead_length, false);
                }
            }
            consume_typeahead(d.consumed > 0 ? d.consumed : 1);
            // Ctrl-L repaints the whole screen from the console memory, as in less and vim
            // (what another program wrote on the terminal goes); it is no key of the program's.
            if (!tty.keys_are_bytes && d.count == 1 && d.codes[0] == repaint_key) {
                terminal_invalidate_shadow();
                continue;
            }
            if (d.count == 2 && d.codes[0] == key_code::extended &&
                (d.codes[1] == scan_code::paste_start || d.codes[1] == scan_code::paste_end))
                tty.inside_paste = d.codes[1] == scan_code::paste_start;
            if (d.count > 0) {
                key.count = d.count;
                key.codes[0] = d.codes[0];
                key.codes[1] = d.codes[1];
                return KeyWait::key;
            }
            continue;
        }
        if (tty.input_ended) return tty.keys_are_bytes ? KeyWait::ended : KeyWait::broken;
        if (!terminal_wait_for_bytes(time_left()) && console_memory().typeahead_length == 0 &&
            time_left() == 0)
            return KeyWait::timed_out;
        if (tty.input_ended && console_memory().typeahead_length == 0) {
            // A terminal that went away ends the program as a hang-up does.
            if (!tty.keys_are_bytes) {
                console_release();
                std::signal(SIGHUP, SIG_DFL);
                raise(SIGHUP);
            }
            return KeyWait::ended;
        }
    }
}

bool keyboard_key_ready() {
    console_take();
    ConsoleMemory& m = console_memory();
    if (m.typeahead_length > 0) return true;
    if (tty.input_ended) return false;
    pollfd p{tty.input_fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) terminal_wait_for_bytes(0);
    return m.typeahead_length > 0;
}

void keyboard_watch_break() {
    signals_install();
}

void keyboard_drop_typeahead() {
    if (console_memory_ready()) console_memory().typeahead_length = 0;
    if (tty.state == TerminalMode::terminal && !tty.keys_are_bytes) tcflush(tty.input_fd, TCIFLUSH);
}
