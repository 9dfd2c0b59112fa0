// End-to-end test harness: a program in a pseudo-terminal, its output fed to the terminal model,
// the keys typed to it, and the waits: for text, a cursor place, a condition, the program
// blocked reading its keyboard, its exit.
#include "terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "process.h"
#include "pseudo_terminal.h"
#include "terminal_model.h"

namespace e2e {

using detail::Activity;
using detail::activity_of;
using detail::Clock;
using detail::decode_status;
using detail::exec_child;
using detail::exec_result;
using detail::Launch;
using detail::make_report_pipe;
using detail::modes_text;
using detail::open_terminal_pair;
using detail::prepare_launch;
using detail::process_tree;
using detail::remaining_ms;
using detail::sane_modes;
using detail::TerminalModel;

std::string key_bytes(Key key) {
    switch (key) {
        case Key::enter:
            return "\r";
        case Key::escape:
            return "\x1b";
        case Key::backspace:
            return "\x7f";
        case Key::tab:
            return "\t";
        case Key::up:
            return "\x1b[A";
        case Key::down:
            return "\x1b[B";
        case Key::right:
            return "\x1b[C";
        case Key::left:
            return "\x1b[D";
        case Key::home:
            return "\x1b[H";
        case Key::end:
            return "\x1b[F";
        case Key::page_up:
            return "\x1b[5~";
        case Key::page_down:
            return "\x1b[6~";
        case Key::insert:
            return "\x1b[2~";
        case Key::del:
            return "\x1b[3~";
        case Key::f1:
            return "\x1bOP";
        case Key::f2:
            return "\x1bOQ";
        case Key::f3:
            return "\x1bOR";
        case Key::f4:
            return "\x1bOS";
        case Key::f5:
            return "\x1b[15~";
        case Key::f6:
            return "\x1b[17~";
        case Key::f7:
            return "\x1b[18~";
        case Key::f8:
            return "\x1b[19~";
        case Key::f9:
            return "\x1b[20~";
        case Key::f10:
            return "\x1b[21~";
        case Key::f11:
            return "\x1b[23~";
        case Key::f12:
            return "\x1b[24~";
        case Key::shift_f6:
            return "\x1b[17;2~";
        case Key::ctrl_c:
            return "\x03";
    }
    return "";
}

struct TerminalSession::State {
    SessionOptions options;
    std::filesystem::path directory;
    int master = -1;
    std::string slave_name;  // the terminal's device, as the program opens it
    pid_t child = -1;
    bool reaped = false;
    int exit_code = -1;
    bool end_of_output = false;  // every holder of the terminal's slave side has closed it
    std::string received;
    std::string initial_modes;
    std::unique_ptr<TerminalModel> model;

    ~State() {
        if (child > 0) {
            if (!reaped) {
                kill(-child, SIGKILL);
                kill(child, SIGKILL);
                int status;
                while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
                }
            } else if (!end_of_output) {
                // Something the program started still holds the terminal: its process group
                // cannot have been reused while that member lives.
                kill(-child, SIGKILL);
            }
        }
        if (master >= 0) close(master);
    }

    // The emulator's answers to the program's queries (cursor position, device attributes) go
    // back as a terminal's would.
    void answer(const char* bytes, size_t length) {
        while (length > 0) {
            ssize_t written = write(master, bytes, length);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return;
            bytes += written;
            length -= size_t(written);
        }
    }

    // Reads whatever output is waiting. Returns true when something came.
    bool drain() {
        bool got_any = false;
        char buffer[65536];
        while (!end_of_output) {
            ssize_t got = read(master, buffer, sizeof buffer);
            if (got > 0) {
                received.append(buffer, size_t(got));
                model->feed(buffer, size_t(got));
                got_any = true;
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            end_of_output = true;  // EIO: the slave side is closed everywhere
        }
        return got_any;
    }

    // Waits up to `timeout_ms` for output and reads it. Returns true when something came.
    bool pump(int timeout_ms) {
        if (end_of_output) return false;
        pollfd descriptor{master, POLLIN, 0};
        int ready = poll(&descriptor, 1, timeout_ms);
        if (ready <= 0) return false;
        return drain();
    }

    void reap(bool block) {
        if (reaped || child <= 0) return;
        int status;
        pid_t done;
        do {
            done = waitpid(child, &status, block ? 0 : WNOHANG);
        } while (done < 0 && errno == EINTR);
        if (done == child) {
            reaped = true;
            exit_code = decode_status(status);
        }
    }

    // Waits until `condition` holds, reading output meanwhile. The condition is looked at
    // again after each output and every few milliseconds, since it may be on something other
    // than the screen (a printer file, say). A condition on the screen alone cannot come true
    // once the output has ended; any other may still (a process that ends after closing the
    // terminal, a file written last), so it is looked at until the timeout.
    template <typename Condition>
    bool wait(Condition condition, Millis timeout, bool on_screen_only = true) {
        auto deadline = Clock::now() + timeout;
        drain();
        while (!condition()) {
            if (end_of_output && on_screen_only) return false;
            int left = remaining_ms(deadline);
            if (left == 0) return false;
            if (end_of_output)
                std::this_thread::sleep_for(Millis(std::min(left, 5)));
            else
                pump(std::min(left, 10));
        }
        return true;
    }

    void send(std::string_view bytes) {
        auto deadline = Clock::now() + 5s;
        while (!bytes.empty()) {
            ssize_t written = write(master, bytes.data(), bytes.size());
            if (written > 0) {
                bytes.remove_prefix(size_t(written));
                continue;
            }
            if (written < 0 && errno == EINTR) continue;
            if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // The program is not reading; keep taking its output so that it cannot block
                // on writing while we block on typing.
                if (remaining_ms(deadline) == 0) {
                    throw std::runtime_error("the program takes no input");
                }
                pollfd descriptor{master, short(end_of_output ? POLLOUT : POLLIN | POLLOUT), 0};
                poll(&descriptor, 1, std::min(remaining_ms(deadline), 50));
                drain();
                continue;
            }
            return;  // the program has gone: its keys fall on the floor, as on a terminal
        }
    }

    // Whether keys typed to the terminal wait unread on its input side. Looking through a
    // descriptor of our own also moves keys still on their way in the kernel to where the
    // program's read finds them, and so wakes a program that waits for them.
    bool keys_unread() const {
        int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (slave < 0) return false;  // the terminal has gone
        pollfd descriptor{slave, POLLIN, 0};
        bool unread = poll(&descriptor, 1, 0) > 0 && (descriptor.revents & POLLIN) != 0;
        close(slave);
        return unread;
    }

    // One look: the program waits for input, has taken every key, and its output is all in
    // the emulator. The order matters: keys in flight are pushed first (which wakes the
    // program), then the processes are looked at, then their last output is taken.
    bool waits_for_input() {
        if (keys_unread()) return false;
        bool reading = false;
        for (pid_t process : process_tree(child)) {
            Activity activity = activity_of(process);
            if (activity != Activity::reading && activity != Activity::children) return false;
            reading = reading || activity == Activity::reading;
        }
        if (!reading) return false;
        // Everything it wrote before it began to wait is on its way to us; a poll of ours
        // moves it to where a read finds it.
        pollfd descriptor{master, POLLIN, 0};
        if (poll(&descriptor, 1, 0) > 0) return !drain() && !end_of_output;
        return true;
    }

    // Whether the program has taken the keys typed and is past deciding what they were: none
    // unread, and none of its processes runs or waits a short while for more of a sequence.
    bool keys_taken() const {
        if (keys_unread()) return false;
        for (pid_t process : process_tree(child)) {
            Activity activity = activity_of(process);
            if (activity == Activity::running || activity == Activity::timed) return false;
        }
        return true;
    }
};

TerminalSession::TerminalSession(std::string_view program, SessionOptions options)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.options = std::move(options);
    s.directory = s.options.working_directory.empty() ? make_temp_dir("session")
                                                      : s.options.working_directory;
    Launch launch = prepare_launch(program, s.options, s.directory);

    s.model = std::make_unique<TerminalModel>(
        s.options.columns, s.options.rows,
        [&s](const char* bytes, size_t length) { s.answer(bytes, length); });

    termios modes = sane_modes();
    winsize size{};
    size.ws_col = (unsigned short)s.options.columns;
    size.ws_row = (unsigned short)s.options.rows;
    int slave = open_terminal_pair(s.master, s.slave_name, modes, size);
    termios recorded{};
    tcgetattr(slave, &recorded);
    s.initial_modes = modes_text(recorded);

    int report[2];
    try {
        make_report_pipe(report);
    } catch (...) {
        close(slave);
        throw;
    }
    s.child = fork();
    if (s.child == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        exec_child(launch, report[1]);
    }
    int fork_error = errno;
    close(slave);
    close(report[1]);
    if (s.child < 0) {
        close(report[0]);
        throw std::runtime_error(std::string("fork: ") + std::strerror(fork_error));
    }
    if (int error = exec_result(report[0]); error != 0) {
        throw std::runtime_error("cannot run " + launch.path + " in " + launch.directory + ": " +
                                 std::strerror(error));
    }
    fcntl(s.master, F_SETFL, fcntl(s.master, F_GETFL) | O_NONBLOCK);
}

TerminalSession::~TerminalSession() = default;

void TerminalSession::type(std::string_view bytes) {
    state_->send(bytes);
}

void TerminalSession::press(Key key) {
    state_->send(key_bytes(key));
    if (key == Key::escape) {
        // Until the program has taken it as a lone Esc, so that what is typed next cannot join
        // it as a sequence. A program that does not read meanwhile gets a second.
        State& s = *state_;
        auto until = Clock::now() + 1s;
        while (remaining_ms(until) > 0) {
            s.drain();
            s.reap(false);
            if (s.reaped || s.end_of_output || s.keys_taken()) return;
            s.pump(1);
        }
    }
}

void TerminalSession::type_line(std::string_view text) {
    std::string line(text);
    line += key_bytes(Key::enter);
    state_->send(line);
}

bool TerminalSession::wait_for_text(std::string_view text, Millis timeout) {
    bool across_rows = text.find('\n') != std::string_view::npos;
    return state_->wait(
        [&] {
            if (across_rows) return screen_text().find(text) != std::string::npos;
            for (int row = 1; row <= state_->model->rows(); ++row) {
                if (row_text(row).find(text) != std::string::npos) return true;
            }
            return false;
        },
        timeout);
}

bool TerminalSession::wait_for_text_at(int column, int row, std::string_view text, Millis timeout) {
    return state_->wait(
        [&] {
            std::string line = row_text(row);
            size_t at = size_t(column - 1);
            return at <= line.size() && std::string_view(line).substr(at, text.size()) == text;
        },
        timeout);
}

bool TerminalSession::wait_for_cursor(int column, int row, Millis timeout) {
    return state_->wait([&] { return cursor_column() == column && cursor_row() == row; }, timeout);
}

bool TerminalSession::wait_until(const std::function<bool()>& condition, Millis timeout) {
    return state_->wait(condition, timeout, false);
}

bool TerminalSession::wait_for_input(Millis timeout) {
    State& s = *state_;
    auto deadline = Clock::now() + timeout;
    while (true) {
        s.drain();
        s.reap(false);
        if (s.reaped || s.end_of_output) {
            wait_for_exit(Millis(remaining_ms(deadline)));  // its last output onto the screen
            return false;
        }
        if (s.waits_for_input()) return true;
        int left = remaining_ms(deadline);
        if (left == 0) return false;
        // Output ends a look early; a program that sleeps or computes is looked at again soon.
        s.pump(std::min(left, 1));
    }
}

int TerminalSession::wait_for_exit(Millis timeout) {
    State& s = *state_;
    auto deadline = Clock::now() + timeout;
    while (true) {
        s.drain();
        s.reap(false);
        if (s.reaped && s.end_of_output) return s.exit_code;
        int left = remaining_ms(deadline);
        if (s.reaped) {
            // Gone, but something it started keeps the terminal open: take what is still
            // on its way and stop once output pauses.
            if (!s.pump(std::min(left, 100))) return s.exit_code;
            continue;
        }
        if (left == 0) return -1;
        // The exit itself makes no output, so look again every few milliseconds.
        if (!s.pump(std::min(left, 5)) && s.end_of_output) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 2)));
        }
    }
}

bool TerminalSession::running() {
    State& s = *state_;
    s.drain();
    s.reap(false);
    // A program whose terminal has closed is exiting: give the exit a moment to complete, so
    // that "output ended" and "not running" agree.
    auto until = Clock::now() + 200ms;
    while (!s.reaped && s.end_of_output && remaining_ms(until) > 0) {
        std::this_thread::sleep_for(1ms);
        s.reap(false);
    }
    return !s.reaped;
}

std::string TerminalSession::row_text(int row) const {
    return state_->model->row_text(row);
}

std::string TerminalSession::screen_text() const {
    return state_->model->screen_text();
}

Cell TerminalSession::cell(int column, int row) const {
    return state_->model->cell(column, row);
}

int TerminalSession::cursor_column() const {
    return state_->model->cursor_column();
}

int TerminalSession::cursor_row() const {
    return state_->model->cursor_row();
}

bool TerminalSession::cursor_visible() const {
    return state_->model->cursor_visible();
}
bool TerminalSession::alternate_screen() const {
    return state_->model->alternate_screen();
}
int TerminalSession::bell_count() const {
    return state_->model->bell_count();
}
size_t TerminalSession::bytes_received() const {
    return state_->received.size();
}
std::string TerminalSession::output() const {
    return state_->received;
}

void TerminalSession::resize(int columns, int rows) {
    State& s = *state_;
    s.drain();  // what was drawn for the old size lands on the old size
    s.model->resize(columns, rows);
    winsize size{};
    size.ws_col = (unsigned short)columns;
    size.ws_row = (unsigned short)rows;
    ioctl(s.master, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH to the program
}

void TerminalSession::send_signal(int signal_number) {
    if (!state_->reaped) kill(state_->child, signal_number);
}

pid_t TerminalSession::pid() const {
    return state_->child;
}

std::string TerminalSession::terminal_modes() const {
    termios modes{};
    if (tcgetattr(state_->master, &modes) != 0) return "";
    return modes_text(modes);
}

std::string TerminalSession::initial_terminal_modes() const {
    return state_->initial_modes;
}

const std::filesystem::path& TerminalSession::working_directory() const {
    return state_->directory;
}

}  // namespace e2e
