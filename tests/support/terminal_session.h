// End-to-end test harness: runs a built program in a pseudo-terminal and reads its screen back
// through a terminal emulator, as a user at a terminal would see it.
//
// Screen places are 1-based (column 1-80, row 1-25), as the programs use them. Characters are
// read back as code page 437 codes; colours as the console's numbers (0-15 foreground, 0-7
// background).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

// Where the built programs are (build/bin), set by the build.
std::filesystem::path program_path(std::string_view name);
// A program as a started program names it to the platform's launch, which takes a name of at
// most 63 characters (the machine's limit): a build folder deep in the file system passes it,
// so a program whose path is longer is given through a link in a short folder of its own
// under /tmp (removed at process exit). The path itself when short enough.
std::string launchable_path(const std::filesystem::path& program);
// A fresh empty directory under the build's temporary folder, removed at process exit.
std::filesystem::path make_temp_dir(std::string_view tag = "case");
void write_file(const std::filesystem::path& path, std::string_view contents);
std::string read_file(const std::filesystem::path& path);  // "" when missing

// Code page 437: the glyph a code shows, and UTF-8 text turned into codes (a glyph with no code
// becomes '?'), so that a test can write cp437("╔══") to compare with row_text().
char32_t unicode_of_cp437(uint8_t code);
std::string cp437(std::string_view utf8);
// The glyph a code shows, as UTF-8.
std::string utf8_of_cp437(uint8_t code);

struct Cell {
    uint8_t character = ' ';  // code page 437 code
    int foreground = 7;
    int background = 0;
    bool blink = false;
};

// clang-format off
enum class Key {
    enter, escape, backspace, tab,
    up, down, left, right, home, end, page_up, page_down, insert, del,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    shift_f6, ctrl_c,
};
// clang-format on
// The bytes an xterm sends for a key.
std::string key_bytes(Key key);

struct SessionOptions {
    std::filesystem::path working_directory;  // empty: a fresh temporary directory
    std::vector<std::pair<std::string, std::string>> environment;  // added or replaced
    std::vector<std::string> unset_environment;
    std::string fake_time;  // e.g. "1988-03-07 10:00:00": the wall clock starts there
    // With fake_time: the wall clock stands still there instead (its hundredths are 0), so
    // that a clock-seeded generator's numbers are known. The monotonic clock stays real.
    bool freeze_clock = false;
    std::filesystem::path printer;     // LPT1 is bound to this path when set
    std::filesystem::path audio_file;  // the speaker's samples are recorded here when set
    int columns = 80;
    int rows = 25;
    std::string term = "xterm-256color";
    std::vector<std::string> arguments;
    // The program runs as the unprivileged user "nobody" (when the tests run as root), so that
    // a file without read permission is unreadable to it; its working directory is handed to
    // that user.
    bool unprivileged = false;
};

class TerminalSession {
  public:
    // program: a name in build/bin or a path (a relative one is taken from the working
    // directory, where the program starts). Throws when it cannot be started.
    explicit TerminalSession(std::string_view program, SessionOptions options = {});
    ~TerminalSession();  // kills the program if it still runs
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Input, as a terminal sends it. Wait for the program to show that it is ready (its prompt)
    // before typing: keys that come while it changes the terminal's modes may be echoed by the
    // terminal itself or thrown away.
    void type(std::string_view bytes);
    void press(Key key);
    void type_line(std::string_view text);  // text and Enter

    // Waits; each returns false on timeout. All drain the program's output meanwhile.
    bool wait_for_text(std::string_view text, Millis timeout = 5000ms);
    bool wait_for_text_at(int column, int row, std::string_view text, Millis timeout = 5000ms);
    bool wait_for_cursor(int column, int row, Millis timeout = 5000ms);
    // Until `condition` (on a cell's colour, say, or a printer file) holds; it is looked at
    // after each output and every few milliseconds, after the program's output has ended too.
    bool wait_until(const std::function<bool()>& condition, Millis timeout = 5000ms);
    // True once the program is blocked reading its keyboard and the emulator has taken all its
    // output: the moment to type the next keys or to look at the screen. "Blocked reading" is
    // a wait for input without a time limit by some process the program started or is, while
    // every other one waits for its children; a delay, a timed wait for the rest of a key
    // sequence or a program still busy is not it, nor are keys typed and not yet taken. False
    // on timeout or when the program has ended.
    bool wait_for_input(Millis timeout = 5000ms);
    // Exit code (128 + signal number after a signal), or -1 on timeout.
    int wait_for_exit(Millis timeout = 5000ms);
    bool running();

    // The screen as the emulator shows it now.
    std::string row_text(int row) const;  // 80 code page 437 codes, trailing blanks kept
    // All rows joined by '\n', the blanks at the end of each row and the blank rows at the end
    // of the screen dropped, as a headless program prints its final screen.
    std::string screen_text() const;
    Cell cell(int column, int row) const;
    int cursor_column() const;
    int cursor_row() const;
    bool cursor_visible() const;
    bool alternate_screen() const;
    int bell_count() const;
    size_t bytes_received() const;
    std::string output() const;  // every byte the program wrote

    void resize(int columns, int rows);
    void send_signal(int signal_number);
    pid_t pid() const;

    // The terminal's modes as `stty -g` prints them: now, and as they were before the start.
    std::string terminal_modes() const;
    std::string initial_terminal_modes() const;

    const std::filesystem::path& working_directory() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The seed that seed_random_from_clock takes on a clock frozen at hh:mm:ss.
uint32_t clock_seed(int hours, int minutes, int seconds);
// Options for a wall clock frozen at hh:mm:ss on a fixed day.
SessionOptions frozen_clock(int hours, int minutes, int seconds);

// A program run with plain pipes (no terminal): standard input given, output collected.
struct PipeResult {
    int exit_code = -1;
    std::string output;  // standard output
    std::string errors;  // standard error
};
PipeResult run_with_pipes(std::string_view program, std::string_view input,
                          SessionOptions options = {}, Millis timeout = 10000ms);

// Tones recorded by the speaker in an audio file (SDL's disk driver: signed 16-bit mono at
// 44100 Hz), as runs of one frequency or of silence.
struct Tone {
    int frequency;  // 0 for silence
    int milliseconds;
};
std::vector<Tone> tones_in(const std::filesystem::path& audio_file);

}  // namespace e2e
