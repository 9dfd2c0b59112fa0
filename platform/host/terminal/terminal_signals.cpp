// The signals: the break key, resizes, stopping and continuing, and the fatal ones. The
// handlers only set flags and wake a waiting poll, except the stop signal's and the fatal ones,
// which give the terminal back first with write and tcsetattr alone.
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "host/terminal/console_memory.h"
#include "host/terminal/terminal.h"
#include "host/terminal/terminal_state.h"

namespace {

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

// How long a program ended by a signal waits for the program it started to end too.
constexpr long long child_end_wait_ms = 2000;

// Passes a termination on to the started program and waits for it a bounded time, so that it
// ends (and stops its sound) before this one gives the terminal back.
void end_child_first(int signal_number) {
    pid_t child = tty.child_pid;
    if (child <= 0) return;
    kill(child, signal_number);
    kill(child, SIGCONT);  // a stopped program could not act on it
    for (long long waited = 0; waited < child_end_wait_ms; waited += 10) {
        int status = 0;
        pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child || (r < 0 && errno != EINTR)) break;
        timespec step{0, 10 * 1000000L};
        nanosleep(&step, nullptr);
    }
    tty.child_pid = 0;
}

// A started program whose parent is gone (killed outright, say) puts the terminal back as
// the parent would have: the normal screen, the final screen and the shell's modes.
void take_over_from_parent() {
    if (tty.parent_pid <= 0 || getppid() == tty.parent_pid) return;
    tty.own_console = true;
    tty.saved_modes = tty.outer_modes;
}

bool (*volatile hangup_hook)() = nullptr;
volatile sig_atomic_t hook_signal = 0;  // the signal the hook was last called for

void on_fatal(int signal_number) {
    if (signal_number == SIGTERM || signal_number == SIGHUP) end_child_first(signal_number);
    if (signal_number == SIGHUP) take_over_from_parent();
    terminal_release_from_signal();
    // A hang-up, a termination (a logout, a shutdown) or a quit: unsaved work is written out,
    // and on a crash too, at once (a crash cannot wait for the program to end itself).
    bool ends_session =
        signal_number == SIGHUP || signal_number == SIGTERM || signal_number == SIGQUIT;
    hook_signal = signal_number;
    if (hangup_hook && hangup_hook() && ends_session) return;
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// A hang-up that the parent did not pass on may come from its death (its terminal's session
// ending with it, or the death signal set at launch): the parent is given a moment to be gone,
// so that this program knows to put the terminal back in its place.
constexpr int parent_gone_wait_ms = 200;

void on_hangup(int signal_number, siginfo_t* info, void*) {
    bool from_parent =
        info != nullptr && info->si_code == SI_USER && info->si_pid == tty.parent_pid;
    if (tty.parent_pid > 0 && !from_parent) {
        for (int waited = 0; waited < parent_gone_wait_ms && getppid() == tty.parent_pid;
             waited += 10) {
            timespec step{0, 10 * 1000000L};
            nanosleep(&step, nullptr);
        }
    }
    on_fatal(signal_number);
}

// Stopped from outside (kill -TSTP; typed Ctrl-Z is a character here): the normal screen and
// the shell's modes while stopped, as full-screen programs do; ours again on continuing, and
// a repaint. While a started program runs, it is the one on the terminal: this one just stops.
// How long a stopped program waits for the program it started to stop first.
constexpr long long child_stop_wait_ms = 1000;

// A shell takes the terminal back as soon as the job's leader stops, so the started program,
// stopped with it, must have given the terminal back by then.
void wait_for_child_to_stop() {
    pid_t child = tty.child_pid;
    for (long long waited = 0; child > 0 && waited < child_stop_wait_ms; waited += 5) {
        siginfo_t info{};
        if (waitid(P_PID, id_t(child), &info, WSTOPPED | WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (info.si_pid == child) return;
        timespec step{0, 5 * 1000000L};
        nanosleep(&step, nullptr);
    }
}

void on_stop(int) {
    int saved_errno = errno;
    wait_for_child_to_stop();
    bool drawn = tty.state == TerminalMode::terminal && !tty.released && tty.child_pid == 0;
    bool line_modes = tty.line_modes_changed && tty.child_pid == 0;
    // The hand-back must happen even when the shell has already taken the terminal (this
    // program is then in the background): a background tcsetattr or write would stop it with
    // SIGTTOU half-way, and continuing would only carry it on into the stop below.
    sigset_t no_ttou, before;
    sigemptyset(&no_ttou);
    sigaddset(&no_ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &no_ttou, &before);
    if (drawn) {
        terminal_write_all(tty.output_fd, tty.leave_bytes.data(), tty.leave_bytes.size());
        if (tty.modes_fd >= 0) tcsetattr(tty.modes_fd, TCSADRAIN, &tty.outer_modes);
    }
    termios line_mode_modes{};
    if (line_modes) {
        tcgetattr(0, &line_mode_modes);
        tcsetattr(0, TCSADRAIN, &tty.saved_modes);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    // SIGSTOP, not a default SIGTSTP: the kernel drops the latter in an orphaned process group
    // (a program started by a terminal emulator or a session manager), and it would not stop.
    raise(SIGSTOP);
    // Continued.
    if (line_modes) tcsetattr(0, TCSANOW, &line_mode_modes);
    if (drawn) {
        if (tty.modes_fd >= 0) tcsetattr(tty.modes_fd, TCSANOW, &tty.raw_modes);
        terminal_write_all(tty.output_fd, tty.enter_bytes.data(), tty.enter_bytes.size());
        tty.continue_flag = 1;
        wake();
    }
    errno = saved_errno;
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
    while (read(tty.wake_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

void console_set_hangup_hook(bool (*hook)()) {
    hangup_hook = hook;
}

int console_hangup_signal() {
    return hook_signal;
}

void signals_install() {
    if (tty.signals_ready) return;
    tty.signals_ready = true;
    if (pipe2(tty.wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) tty.wake_pipe[0] = tty.wake_pipe[1] = -1;
    install_handler(SIGINT, on_interrupt, 0);
    install_handler(SIGWINCH, on_resize, SA_RESTART);
    install_handler(SIGCONT, on_continue, SA_RESTART);
    install_handler(SIGTSTP, on_stop, SA_RESTART);
    install_handler(SIGPIPE, SIG_IGN, 0);
    for (int s : {SIGTERM, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        install_handler(s, on_fatal, SA_RESETHAND | SA_NODEFER);
    struct sigaction hangup {};
    hangup.sa_sigaction = on_hangup;
    sigemptyset(&hangup.sa_mask);
    // Held while it runs: the second hang-up of a parent's death (the session's, then the
    // death signal's) must not end the program half-way through giving the terminal back.
    hangup.sa_flags = SA_SIGINFO;
    sigaction(SIGHUP, &hangup, nullptr);
    std::atexit(console_release);
}

void signals_forward_to(pid_t child) {
    tty.child_pid = child;
}

bool keyboard_break_pending() {
    return tty.break_flag != 0;
}
void keyboard_break_clear() {
    tty.break_flag = 0;
}
