// The terminal's state in one struct, for the three files that work on it: terminal.cpp
// (taking and giving back, modes, flushing), terminal_signals.cpp and terminal_input.cpp.
// Private to them; the rest of the platform uses host/terminal.h.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

enum class TerminalMode { untaken, terminal, headless };

struct TerminalState {
    TerminalMode state = TerminalMode::untaken;
    int input_fd = 0;               // the keyboard
    int output_fd = 1;              // the screen
    int modes_fd = -1;              // the descriptor whose modes we changed, -1 when none
    bool keys_are_bytes = false;    // headless or piped input: each byte is a key code
    bool own_console = false;       // not inherited: this program owns the alternate screen
    bool input_ended = false;       // the keyboard has no more bytes
    bool last_byte_was_cr = false;  // byte input: a line feed after a carriage return is one Enter
    termios saved_modes{};          // the modes as found, put back on every way out
    termios raw_modes{};            // ours, set again after a suspend or a started program
    termios outer_modes{};  // the shell's: saved_modes, or the first program's when inherited
    pid_t parent_pid = 0;   // with an inherited console: the program that started us
    volatile pid_t child_pid = 0;  // a started program being waited for, 0 when none
    int columns = 80;              // the terminal's size, as last read
    int rows = 25;
    int pending_bells = 0;             // bells rung since the last flush, sent with it
    std::string frame;                 // the bytes of one flush, reused
    std::string emergency;             // reserved at take, for the signal path (no allocation)
    std::string enter_bytes;           // renderer_enter's and renderer_leave's, made at take,
    std::string leave_bytes;           // for the stop signal's handler
    bool paste_marks = false;          // the program asked for pasted text to come marked
    bool inside_paste = false;         // between the marks of a paste
    long long last_flush_ms = 0;       // monotonic time of the last flush
    uint32_t attach_count_before = 0;  // the console memory's attach count before a launch
    bool line_modes_changed = false;   // the standard console's Ctrl-Z (console_keep_end_mark_key)
    bool signals_ready = false;        // the handlers are installed
    int wake_pipe[2] = {-1, -1};       // written by the handlers, so that a waiting poll wakes
    // Set by the signal handlers, tested and cleared by the platform.
    volatile sig_atomic_t break_flag = 0;     // the break key (SIGINT)
    volatile sig_atomic_t resize_flag = 0;    // SIGWINCH: read the size, repaint
    volatile sig_atomic_t continue_flag = 0;  // SIGCONT: our modes again, repaint
    volatile sig_atomic_t released = 0;       // the terminal has been given back
};
extern TerminalState tty;

// Shared by the three files.
void terminal_write_all(int fd, const char* data, size_t length);
void terminal_read_size();
// The renderer's shadow is unknown: the next flush repaints every cell.
void terminal_invalidate_shadow();
// Reacts to the signals that only need the terminal redrawn (resize, continue).
void terminal_handle_screen_signals();
void terminal_drain_wake_pipe();
// The signal-safe part of giving the terminal back: no allocation, no terminfo calls.
void terminal_release_from_signal();
// Reads what the keyboard has; waits up to timeout_ms (-1 forever). False on timeout.
// Sets input_ended when the input has no more bytes.
bool terminal_wait_for_bytes(int timeout_ms);
