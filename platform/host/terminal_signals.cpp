// The signals: the break key, resizes, continuing after a suspend and the fatal ones. The
// handlers only set flags and wake a waiting poll; the fatal ones give the terminal back first.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "host/console_memory.h"
#include "host/terminal.h"
#include "host/terminal_state.h"

namespace {

// The pipe is non-blocking, so a full one makes the write fail instead of hanging the handler; the
// bytes already in it wake the poll anyway.
void wake() {
    if (tty.wake_pipe[1] >= 0) {
        char c = 0;
        ssize_t r = write(tty.wake_pipe[1], &c, 1);
        (void)r;
    }
}

void on_interrupt(int) {
    tty.break_flag = 1;
    wake();
}

void on_resize(int) {
    tty.resize_flag = 1;
    wake();
}

void on_continue(int) {
    tty.continue_flag = 1;
    wake();
}

// Raising the signal again under its default action ends the process with that signal's own
// status, after the terminal is restored.
void on_fatal(int signal_number) {
    terminal_release_from_signal();
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void install_handler(int signal_number, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(signal_number, &sa, nullptr);
}

}  // namespace

void terminal_handle_screen_signals() {
    if (tty.resize_flag) {
        // Cleared before the work, so a resize arriving meanwhile sets it again for the next call.
        tty.resize_flag = 0;
        terminal_read_size();
        terminal_invalidate_shadow();
    }
    if (tty.continue_flag) {
        tty.continue_flag = 0;
        if (tty.modes_fd >= 0) tcsetattr(tty.modes_fd, TCSANOW, &tty.raw_modes);
        terminal_invalidate_shadow();
    }
}

void terminal_drain_wake_pipe() {
    char buffer[64];
    // Ends when the non-blocking read finds the pipe empty, so several signals collapse into one
    // wake.
    while (read(tty.wake_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

void signals_install() {
    if (tty.signals_ready) return;
    tty.signals_ready = true;
    if (pipe2(tty.wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) tty.wake_pipe[0] = tty.wake_pipe[1] = -1;
    // Without SA_RESTART, the break key makes a blocked read return with EINTR.
    install_handler(SIGINT, on_interrupt, 0);
    install_handler(SIGWINCH, on_resize, SA_RESTART);
    install_handler(SIGCONT, on_continue, SA_RESTART);
    install_handler(SIGPIPE, SIG_IGN, 0);
    // SA_NODEFER lets the raise in on_fatal act at once; SA_RESETHAND makes a second fault inside
    // the handler fatal instead of recursive.
    for (int s : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        install_handler(s, on_fatal, SA_RESETHAND | SA_NODEFER);
    std::atexit(terminal_release);
}

bool break_pending() {
    return tty.break_flag != 0;
}
void break_clear() {
    tty.break_flag = 0;
}
