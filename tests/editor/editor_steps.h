// The editor's screens as the tests drive it: started on a listing number or a file, its
// title, status and key rows read back, and the terminal's state after it ends.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "terminal_session.h"

namespace editor_steps {

inline std::string ctrl(char letter) {
    return std::string(1, char(letter & 0x1F));
}

// xterm's forms of the keys the harness has no name for.
inline constexpr const char* shift_f8 = "\x1b[19;2~";
inline constexpr const char* shift_f10 = "\x1b[21;2~";
inline constexpr const char* shift_f11 = "\x1b[23;2~";
inline constexpr const char* ctrl_home = "\x1b[1;5H";
inline constexpr const char* ctrl_end = "\x1b[1;5F";

// `tutorial-disk edit NN` as the command starts it: the disk's folder given.
inline e2e::SessionOptions listing_number_args(int number, std::filesystem::path dir = {}) {
    e2e::SessionOptions options;
    options.working_directory = dir.empty() ? e2e::make_temp_dir("editor") : dir;
    options.arguments = {"--disk", DISK_DIR, std::to_string(number)};
    return options;
}

inline e2e::SessionOptions file_args(const std::filesystem::path& dir, const std::string& name) {
    e2e::SessionOptions options;
    options.working_directory = dir;
    options.arguments = {"--disk", DISK_DIR, name};
    return options;
}

// The process's state letter in /proc ('T' when stopped, 'R' when busy).
inline char process_state(pid_t pid) {
    std::string stat = e2e::read_file("/proc/" + std::to_string(pid) + "/stat");
    size_t end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

// The line numbers' gutter on the left of the text (Alt-L turns it off): three digits and a
// mark, for a text of up to 999 lines. The text's own columns start after it.
inline constexpr int gutter = 4;

struct Editor {
    e2e::TerminalSession s;
    explicit Editor(e2e::SessionOptions options) : s("editlisting", std::move(options)) {}
    // Another way of starting it (the installed command).
    template <typename Start>
    explicit Editor(Start start) : s(start()) {}

    const std::filesystem::path& dir() const { return s.working_directory(); }
    std::string status() const { return s.row_text(24); }
    // A row of the text as the listing's own columns, without the gutter, and a cell of it
    // (columns 1-based, the text's first column 1).
    std::string text_row(int row) const { return s.row_text(row).substr(gutter); }
    e2e::Cell text_cell(int column, int row) const { return s.cell(column + gutter, row); }
    bool wait_for_text_cursor(int column, int row) {
        return s.wait_for_cursor(column + gutter, row);
    }
    // The editor has drawn its screen and waits for a key.
    bool ready() {
        return s.wait_until([&] { return s.row_text(25).find("Help") != std::string::npos; }) &&
               s.wait_for_input();
    }
    bool status_has(const std::string& text, e2e::Millis timeout = std::chrono::seconds(5)) {
        return s.wait_until([&] { return status().find(text) != std::string::npos; }, timeout);
    }
    // The cursor's place on the status row, LINE:COLUMN.
    bool at_place(const std::string& place) { return status_has(" " + place + " "); }
    bool wait_status_clear_of(const std::string& text) {
        return s.wait_until([&] { return status().find(text) == std::string::npos; });
    }
    bool title_changed() const { return s.row_text(1).find(" * ") != std::string::npos; }
    bool wait_title_unchanged() {
        return s.wait_until([&] { return !title_changed(); });
    }
};

// After the editor ends: the shell's modes, the normal screen, the cursor shown.
inline void expect_terminal_sane(const e2e::TerminalSession& s) {
    EXPECT_EQ(s.terminal_modes(), s.initial_terminal_modes());
    EXPECT_FALSE(s.alternate_screen());
    EXPECT_TRUE(s.cursor_visible());
}

// Ctrl-Q and N to the question: the editor ends without saving, the terminal as it was.
inline void quit_without_saving(Editor& ed) {
    ed.s.type(ctrl('q'));
    EXPECT_TRUE(ed.status_has("Save changes? (Y/N/Esc)"));
    ed.s.type("n");
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
    expect_terminal_sane(ed.s);
}

}  // namespace editor_steps
