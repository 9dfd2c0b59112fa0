// The editor's key loop: one screen composed per key into the console memory (title row, the
// text, the status row, the key row), and the key table that every key goes through.
// Screen places are 1-based; the text's places 0-based (text_buffer.h).
#include "editor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "code_page.h"
#include "colouring.h"
#include "key_codes.h"
#include "run_time_error.h"
#include "screen.h"

// Runs a full-screen text editor around the one state object E, which the key actions, the drawing
// code and the hang-up hook share. editor_run loads the text and loops: it composes the screen,
// reads a key and either hands it to the stopped-run code, looks it up in key_table or types it as
// a character. Actions change E and leave a message, and the next editor_compose shows the result,
// so they seldom draw for themselves. Edits happen under a Changing guard, which lets on_hangup
// tell whether the text is whole enough to be written out.
Editor E;

namespace {

constexpr int extended = 256;  // editor_read_key's extended keys: 256 + scan code
constexpr int tab_width = 2;  // the Tab key's blanks
constexpr int tab_stop = 8;   // a tab in the file shows as blanks to the next multiple of 8
constexpr uint8_t mark_more_left = 0x11;   // a row scrolled: its start is off the screen
constexpr uint8_t mark_more_right = 0x10;  // a row that goes on past the edge
constexpr uint8_t mark_current = 0x10;     // in the gutter: the line about to run
constexpr uint8_t mark_breakpoint = 0x07;  // in the gutter: a breakpoint


// --- Writing into the console memory -------------------------------------------------------

ScreenCell* cells() {
    return screen_buffer();
}

}  // namespace

// Writes straight into the console memory, past the current window and without moving the cursor.
// Text shorter than the width is padded with blanks and longer text is cut. A negative width means
// up to the right edge: from column 73 of 80 that is 80 - 73 + 1 = 8 cells. Column and row must be
// at least 1, as just the right edge is checked.
void put_text(int column, int row, const std::string& s, uint8_t attribute, int width) {
    ScreenCell* c = cells() + (row - 1) * screen_width;
    int limit = width < 0 ? screen_width - column + 1 : width;
    for (int i = 0; i < limit && column - 1 + i < screen_width; ++i) {
        uint8_t ch = i < int(s.size()) ? uint8_t(s[size_t(i)]) : uint8_t(' ');
        c[column - 1 + i] = {ch, attribute};
    }
}

void fill_row(int row, uint8_t attribute) {
    put_text(1, row, "", attribute, screen_width);
}

// The height depends on the mode, because the panel of a stopped run takes the lower rows. Paging
// and scrolling therefore ask again each time instead of keeping the number.
int text_rows_shown() {
    return (E.mode == Mode::stopped ? panel_top_row : status_row) - first_text_row;
}

namespace {

// --- Characters, tabs, and rows wider than the screen ----------------------------------------

// In a UTF-8 text a character is its whole sequence of bytes; else one byte.
bool is_inside_char(const std::string& row, int column) {
    return E.utf8 && column < int(row.size()) && is_utf8_continuation(row[size_t(column)]);
}

int char_after(const std::string& row, int column) {
    if (column >= int(row.size())) return column;
    return column + (E.utf8 ? utf8_length(row, size_t(column)) : 1);
}

int char_before(const std::string& row, int column) {
    if (column <= 0) return 0;
    --column;
    while (column > 0 && is_inside_char(row, column)) --column;
    return column;
}

int chars_before(const std::string& row, int column) {
    int chars = 0;
    for (int i = 0; i < column && i < int(row.size()); ++i)
        if (!is_inside_char(row, i)) ++chars;
    return chars;
}

std::string typed_bytes(char code) {
    if (E.utf8 && static_cast<unsigned char>(code) >= 0x80) return utf8_of_code(uint8_t(code));
    return std::string(1, code);
}

}  // namespace

int shown_column(const std::string& row, int column) {
    int shown = 0;
    for (int i = 0; i < column && i < int(row.size()); ++i) {
        if (is_inside_char(row, i)) continue;
        shown = row[size_t(i)] == '\t' ? (shown / tab_stop + 1) * tab_stop : shown + 1;
    }
    return shown;
}

int column_at_shown(const std::string& row, int shown) {
    int at = 0;
    for (int i = 0; i < int(row.size()); ++i) {
        if (is_inside_char(row, i)) continue;
        int next = row[size_t(i)] == '\t' ? (at / tab_stop + 1) * tab_stop : at + 1;
        if (next > shown) return i;
        at = next;
    }
    return int(row.size());
}

std::string shown_row(const std::string& row) {
    bool plain = row.find('\t') == std::string::npos &&
                 (!E.utf8 || std::all_of(row.begin(), row.end(),
                                         [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    if (plain) return row;
    std::string shown;
    for (size_t i = 0; i < row.size(); ++i) {
        char c = row[i];
        if (c == '\t') {
            shown.append(size_t(tab_stop - int(shown.size()) % tab_stop), ' ');
        } else if (E.utf8 && static_cast<unsigned char>(c) >= 0x80) {
            shown += char(code_of_utf8(row, i));
            i += size_t(utf8_length(row, i)) - 1;
        } else {
            shown += c;
        }
    }
    return shown;
}

namespace {

// --- Moving ----------------------------------------------------------------------------------

const std::string& row_at(int r) {
    return E.text.rows[size_t(r)];
}
int row_count() {
    return int(E.text.rows.size());
}
int row_length(int r) {
    return int(row_at(r).size());
}

// Up and Down keep the column as it shows (a tab is blanks to the next stop).
void keep_column(bool vertical) {
    if (vertical) {
        E.cursor.column = column_at_shown(row_at(E.cursor.row), E.wanted_column);
    } else {
        E.wanted_column = shown_column(row_at(E.cursor.row), E.cursor.column);
    }
}

bool is_word(char c) {
    // The cast matters: std::isalnum is undefined for a negative value, which a plain char above
    // 127 may be.
    unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_';
}

void move_left() {
    if (E.cursor.column > 0) {
        E.cursor.column = char_before(row_at(E.cursor.row), E.cursor.column);
    } else if (E.cursor.row > 0) {
        --E.cursor.row;
        E.cursor.column = row_length(E.cursor.row);
    }
    keep_column(false);
}
void move_right() {
    if (E.cursor.column < row_length(E.cursor.row)) {
        E.cursor.column = char_after(row_at(E.cursor.row), E.cursor.column);
    } else if (E.cursor.row + 1 < row_count()) {
        ++E.cursor.row;
        E.cursor.column = 0;
    }
    keep_column(false);
}
void move_up() {
    if (E.cursor.row > 0) --E.cursor.row;
    keep_column(true);
}
void move_down() {
    if (E.cursor.row + 1 < row_count()) ++E.cursor.row;
    keep_column(true);
}
void move_page_up() {
    int page = text_rows_shown() - 1;
    E.cursor.row = std::max(0, E.cursor.row - page);
    E.top = std::max(0, E.top - page);
    keep_column(true);
}
void move_page_down() {
    int page = text_rows_shown() - 1;
    E.cursor.row = std::min(row_count() - 1, E.cursor.row + page);
    E.top = std::min(std::max(0, row_count() - 1), E.top + page);
    keep_column(true);
}
void move_home() {
    // First to the line's first character, then to its start, as today's editors do.
    const std::string& r = row_at(E.cursor.row);
    int indent = int(r.find_first_not_of(' '));
    if (indent < 0) indent = 0;
    E.cursor.column = E.cursor.column == indent ? 0 : indent;
    keep_column(false);
}
void move_end() {
    E.cursor.column = row_length(E.cursor.row);
    keep_column(false);
}
void move_text_start() {
    E.cursor = {0, 0};
    keep_column(false);
}
void move_text_end() {
    E.cursor.row = row_count() - 1;
    E.cursor.column = row_length(E.cursor.row);
    keep_column(false);
}
void move_word_left() {
    Place& c = E.cursor;
    if (c.column == 0) {
        move_left();
        return;
    }
    const std::string& r = row_at(c.row);
    while (c.column > 0 && !is_word(r[size_t(c.column - 1)])) --c.column;
    while (c.column > 0 && is_word(r[size_t(c.column - 1)])) --c.column;
    keep_column(false);
}
void move_word_right() {
    Place& c = E.cursor;
    const std::string& r = row_at(c.row);
    if (c.column >= int(r.size())) {
        move_right();
        return;
    }
    while (c.column < int(r.size()) && is_word(r[size_t(c.column)])) ++c.column;
    while (c.column < int(r.size()) && !is_word(r[size_t(c.column)])) ++c.column;
    keep_column(false);
}

// --- Changing --------------------------------------------------------------------------------

// The text is changed only inside one of these, so that a hang-up in the middle waits for
// the change to be whole before the text is saved.
struct Changing {
    // Guards must not be nested: the flag is no counter, so the end of an inner guard would clear
    // it while the outer change is still going on.
    Changing() { E.changing = 1; }
    ~Changing() { E.changing = 0; }
};

// --- The selection (Shift and the moving keys) ----------------------------------------------

bool before_place(Place a, Place b) {
    return a.row < b.row || (a.row == b.row && a.column < b.column);
}

// The text selected, from its start to its end; false when nothing is.
bool selected(Place& from, Place& to) {
    if (!E.selecting || E.anchor == E.cursor) return false;
    from = before_place(E.anchor, E.cursor) ? E.anchor : E.cursor;
    to = before_place(E.anchor, E.cursor) ? E.cursor : E.anchor;
    return true;
}

std::string selected_text(Place from, Place to) {
    if (from.row == to.row)
        return row_at(from.row).substr(size_t(from.column), size_t(to.column - from.column));
    std::string text = row_at(from.row).substr(size_t(from.column));
    for (int r = from.row + 1; r < to.row; ++r) text += "\n" + row_at(r);
    return text + "\n" + row_at(to.row).substr(0, size_t(to.column));
}

// What typing, Enter, a paste or a deletion does first: the selection taken out, in the same
// step of undo as what follows.
bool take_out_selection(int group) {
    Place from, to;
    if (!selected(from, to)) return false;
    text_remove(E.text, from, to, E.cursor, group);
    E.cursor = from;
    E.selecting = false;
    return true;
}

void select_with(void (*move)()) {
    if (!E.selecting) {
        E.selecting = true;
        E.anchor = E.cursor;
    }
    move();
    E.selection_kept = true;
}

void insert(const std::string& s, bool typed = false) {
    Changing guard;
    int group = text_new_group(E.text);
    take_out_selection(group);
    E.cursor = text_insert(E.text, E.cursor, s, E.cursor, group, typed);
    keep_column(false);
}

void type_char(char c) {
    Changing guard;
    int group = text_new_group(E.text);
    take_out_selection(group);
    Place before = E.cursor;
    if (E.overwrite && E.cursor.column < row_length(E.cursor.row)) {
        Place to{E.cursor.row, char_after(row_at(E.cursor.row), E.cursor.column)};
        text_remove(E.text, E.cursor, to, before, group);
    }
    E.cursor = text_insert(E.text, E.cursor, typed_bytes(c), before, group, !E.overwrite);
    keep_column(false);
}

void key_enter() {
    Changing guard;
    int group = text_new_group(E.text);
    take_out_selection(group);
    Place before = E.cursor;
    const std::string& r = row_at(E.cursor.row);
    size_t indent = r.find_first_not_of(' ');
    if (indent == std::string::npos) indent = r.size();
    indent = std::min(indent, size_t(E.cursor.column));
    // The blanks just before the cursor would stay behind at the line's end: taken out.
    int from = E.cursor.column;
    while (from > 0 && r[size_t(from - 1)] == ' ') --from;
    if (from < E.cursor.column) {
        text_remove(E.text, {E.cursor.row, from}, E.cursor, before, group);
        E.cursor.column = from;
    }
    E.cursor = text_insert(E.text, E.cursor, "\n" + std::string(indent, ' '), before, group);
    keep_column(false);
}

// Pasted text (the terminal marks it): put in as it is, in one step of undo, with no
// indentation added; its line ends are the text's.
std::string read_paste() {
    std::string pasted;
    bool after_cr = false;
    for (;;) {
        int key = editor_read_key();
        if (key == extended + scan_code::paste_end) return pasted;
        bool lf_after_cr = key == key_code::line_feed && after_cr;
        after_cr = key == key_code::enter;
        if (lf_after_cr) continue;  // CR LF is one line end
        if (key == key_code::enter || key == key_code::line_feed) {
            pasted += '\n';
        } else if (key == key_code::tab || (key >= 32 && key < extended && key != key_code::del)) {
            pasted += typed_bytes(char(key));
        }
    }
}

void key_paste() {
    std::string pasted = read_paste();
    if (pasted.empty()) return;
    insert(pasted);
    int lines = int(std::count(pasted.begin(), pasted.end(), '\n'));
    E.message = "pasted " + std::to_string(lines + 1) + (lines == 0 ? " line" : " lines");
}

void key_tab() {
    // Gives 1 blank from an odd column and 2 from an even one, so a Tab inserts at least one
    // blank.
    insert(std::string(size_t(tab_width - E.cursor.column % tab_width), ' '));
}

void key_backspace() {
    {
        Changing guard;
        if (take_out_selection(text_new_group(E.text))) return;
    }
    if (E.cursor == Place{0, 0}) return;
    Place to = E.cursor;
    move_left();
    Changing guard;
    text_remove(E.text, E.cursor, to, to, text_new_group(E.text));
}

void key_delete() {
    {
        Changing guard;
        if (take_out_selection(text_new_group(E.text))) return;
    }
    Place from = E.cursor;
    Place to = from;
    if (from.column < row_length(from.row)) {
        to.column = char_after(row_at(from.row), from.column);
    } else if (from.row + 1 < row_count()) {
        to = {from.row + 1, 0};
    } else {
        return;
    }
    Changing guard;
    text_remove(E.text, from, to, from, text_new_group(E.text));
}

// Lines cut (Ctrl-K) or copied (Alt-6) one after the other gather in the cut lines; Ctrl-U
// puts them in above the cursor's line.
void gather_line(bool cut) {
    Place from_selected, to_selected;
    if (selected(from_selected, to_selected)) {
        // A selection: its text alone, put back in at the cursor.
        E.cut_lines = selected_text(from_selected, to_selected);
        E.cut_whole_lines = false;
        if (cut) {
            Changing guard;
            take_out_selection(text_new_group(E.text));
        }
        E.selecting = false;
        return;
    }
    if (!E.gathering || !E.cut_whole_lines) E.cut_lines.clear();
    E.cut_whole_lines = true;
    E.cut_lines += row_at(E.cursor.row) + "\n";
    if (!cut) return;
    Changing guard;
    Place from{E.cursor.row, 0};
    Place to = E.cursor.row + 1 < row_count() ? Place{E.cursor.row + 1, 0}
                                               : Place{E.cursor.row, row_length(E.cursor.row)};
    if (to == from) return;
    text_remove(E.text, from, to, E.cursor, text_new_group(E.text));
    E.cursor = from;
}

void key_cut_line() {
    gather_line(true);
    keep_column(false);
    E.gathered = true;
    E.message = "cut: Ctrl-U puts the lines back in";
}

void key_copy_line() {
    bool whole_line = !E.selecting || E.anchor == E.cursor;
    gather_line(false);
    if (whole_line) {
        if (E.cursor.row + 1 < row_count()) ++E.cursor.row;
        E.cursor.column = 0;
    }
    keep_column(false);
    E.gathered = true;
    E.message = "copied: Ctrl-U puts the lines in";
}

void key_paste_lines() {
    if (E.cut_lines.empty()) {
        E.message = "nothing cut or copied (Ctrl-K, Alt-6)";
        return;
    }
    Changing guard;
    int group = text_new_group(E.text);
    take_out_selection(group);
    Place at = E.cut_whole_lines ? Place{E.cursor.row, 0} : E.cursor;
    E.cursor = text_insert(E.text, at, E.cut_lines, E.cursor, group);
    keep_column(false);
}

void key_undo() {
    Changing guard;
    if (!text_undo(E.text, E.cursor))
        E.message = "nothing to undo: this is the text as opened";
    keep_column(false);
}

void key_redo() {
    Changing guard;
    if (!text_redo(E.text, E.cursor)) E.message = "nothing to redo";
    keep_column(false);
}

// --- Files -----------------------------------------------------------------------------------

std::string last_part(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string absolute(const std::string& path) {
    char here[4096];
    if (!path.empty() && path[0] != '/' && ::getcwd(here, sizeof here))
        return std::string(here) + "/" + path;
    return path;
}

// Writes the text as `path` (absolute); says how it went on the status row.
bool write_text_as(const std::string& path, const std::string& name) {
    SaveOutcome outcome = save_file(path, text_bytes(E.text));
    if (!outcome.ok) {
        E.message = "cannot save " + name + ": " + outcome.why;
        if (!outcome.old_copy.empty()) E.message += "; its old text is in " + outcome.old_copy;
        if (outcome.why.find("old text") == std::string::npos && !is_folder(folder_of(path)))
            E.message += " (no folder " + folder_of(path) + ")";
        E.message += "; Ctrl-O saves under another name";
        return false;
    }
    text_mark_saved(E.text);
    E.stamp = file_stamp(path);
    E.message = "saved " + name + ", " + std::to_string(row_count()) + " lines";
    if (outcome.in_place) E.message += " (into the file: its folder takes no new file)";
    return true;
}

// Another editor or program changed the file since this one read or saved it: asked first.
bool may_write_over(const std::string& path, const std::string& name) {
    FileStamp now = file_stamp(path);
    if (!now.exists || same_file_state(now, E.stamp)) return true;
    if (editor_ask(name + " changed since it was opened: write over it? (Y/N)")) return true;
    E.message = "not saved: " + name + " keeps the other change; Ctrl-O saves under another name";
    return false;
}

bool key_save() {
    if (E.read_only) {
        E.message = E.name + " is read-only: Ctrl-O saves under another name";
        return false;
    }
    if (!may_write_over(E.path, E.name)) return false;
    return write_text_as(E.path, E.name);
}

// Ctrl-O: the name to edit, as given; the editor goes on with the file saved under it.
bool key_save_as() {
    std::string answer = E.given_path;
    if (!editor_prompt("Save as: ", answer, 255) || answer.empty()) {
        E.message = "not saved";
        return false;
    }
    std::string path = absolute(answer);
    std::string name = last_part(answer);
    if (is_folder(path)) {
        E.message = answer + " is a folder: give a file's name";
        return false;
    }
    if (path == E.path) {
        if (!key_save()) return false;
    } else {
        if (file_stamp(path).exists) {
            if (is_read_only(path)) {
                E.message = name + " is read-only: give another name";
                return false;
            }
            if (!editor_ask(name + " is there already: write over it? (Y/N)")) {
                E.message = "not saved";
                return false;
            }
        }
        if (!write_text_as(path, name)) return false;
    }
    E.path = path;
    E.given_path = answer;
    E.name = name;
    E.read_only = false;
    return true;
}

// A signal ends the editor (a crash too) with changes not saved: they go beside the file as
// FILE.PAS.save (or the first numbered copy not taken), with system calls alone (this runs
// from the signal).
void write_hangup_copy() {
    char path[4200];
    bool ok = write_kept_copy(E.path.c_str(), E.copy_folder.c_str(), E.text, path, sizeof path);
    const char* said = ok ? "editlisting: the changes are saved in "
                          : "editlisting: the changes could not be saved in ";
    ssize_t w = ::write(2, said, std::strlen(said));
    w = ::write(2, path, std::strlen(path));
    w = ::write(2, "\n", 1);
    (void)w;
}

bool on_hangup() {
    if (!text_changed(E.text)) return false;
    // A crash cannot wait for a change to be whole: what the text is goes into the copy now.
    int signal_number = hangup_signal();
    bool crash = signal_number != SIGHUP && signal_number != SIGTERM && signal_number != SIGQUIT;
    if (E.changing && !crash) {
        E.hangup_pending = 1;
        return true;
    }
    write_hangup_copy();
    return false;
}

// --- Questions on the status row -------------------------------------------------------------

void key_quit() {
    if (E.mode == Mode::stopped) run_end();
    if (!text_changed(E.text)) {
        E.quit = true;
        return;
    }
    // The question composes and reads for itself, since editor_run's loop stands still meanwhile.
    // Other keys ask again. After Y the editor quits only if the save worked; otherwise key_save's
    // message stays and the text remains open.
    for (;;) {
        E.message = "Save changes? (Y/N/Esc)";
        editor_compose();
        int key = editor_read_key();
        if (key == 'y' || key == 'Y') {
            if (key_save()) E.quit = true;
            return;
        }
        if (key == 'n' || key == 'N') {
            E.quit = true;
            return;
        }
        if (key == key_code::esc) {
            E.message.clear();
            return;
        }
    }
}

void key_find(bool ask) {
    std::string wanted = E.last_find;
    if (ask || wanted.empty()) {
        // The last search offered, as nano does: typing gives a new one, Enter alone takes it.
        std::string answer;
        std::string question = E.last_find.empty() ? "Find: " : "Find [" + E.last_find + "]: ";
        if (!editor_prompt(question, answer)) return;
        if (!answer.empty()) wanted = answer;
        if (wanted.empty()) return;
        if (answer.empty()) ask = false;  // the last search again: the next one
    }
    E.last_find = wanted;  // as typed (code page 437 codes), as the status row shows it
    std::string needle;
    for (char c : wanted) needle += typed_bytes(c);
    Place from = E.cursor;
    if (!ask) from.column = char_after(row_at(from.row), from.column);  // F3: the next one
    Place found;
    if (!text_find(E.text, needle, from, found)) {
        E.message = "'" + wanted + "' not found";
        return;
    }
    E.cursor = found;
    keep_column(false);
    E.message = "found '" + wanted + "' (F3 the next)";
}

void key_go_to() {
    std::string answer;
    if (!editor_prompt("Go to line: ", answer) || answer.empty()) return;
    char* end = nullptr;
    long line = std::strtol(answer.c_str(), &end, 10);
    // The whole answer must be a number: "12x" stops at the x and is refused, as are 0 and
    // negative numbers. A number beyond the end is accepted and goes to the last line.
    if (*end != '\0' || line < 1) {
        E.message = "a line number is 1 to " + std::to_string(row_count());
        return;
    }
    E.cursor = {int(std::min<long>(line, row_count())) - 1, 0};
    keep_column(false);
}

void key_break_ignored() {
    E.message = "Ctrl-C stops a running program; Ctrl-Q quits the editor";
}

void key_insert_mode() {
    E.overwrite = !E.overwrite;
}

void key_line_numbers() {
    E.line_numbers = !E.line_numbers;
    E.message = E.line_numbers ? "line numbers on (Alt-L turns them off)" : "line numbers off (Alt-L)";
}

void key_colouring() {
    E.colouring = !E.colouring;
    E.message = E.colouring ? "colours on (Alt-Y turns them off)" : "colours off (Alt-Y)";
}

// Declared early because key_table names it, while its body walks key_table.
void key_help();

// F2: the last message that the status row had to cut, whole, in a window until a key.
void key_whole_message() {
    if (E.last_long_message.empty()) {
        E.message = "no message was cut";
        return;
    }
    int top = 9, leftmost = 5, width = 72, bottom = top + 6;
    for (int row = top; row <= bottom; ++row) put_text(leftmost, row, "", colour::help, width);
    put_text(leftmost + 2, top, "The whole message  (any key closes this)", colour::help);
    std::string rest = E.last_long_message;
    int text_width = width - 4;
    for (int row = top + 2; row < bottom && !rest.empty(); ++row) {
        size_t cut = rest.size() <= size_t(text_width) ? rest.size()
                                                       : rest.rfind(' ', size_t(text_width));
        if (cut == std::string::npos || cut == 0) cut = size_t(text_width);
        put_text(leftmost + 2, row, rest.substr(0, cut), colour::help, text_width);
        rest = rest.substr(std::min(rest.size(), cut + (cut < rest.size() && rest[cut] == ' ')));
    }
    move_cursor(leftmost + 2 + 41, top);
    editor_read_key();
}

void key_toggle_breakpoint() {
    int line = E.cursor.row + 1;
    if (E.breakpoints.erase(line) == 0) {
        E.breakpoints.insert(line);
        E.message = "breakpoint on line " + std::to_string(line);
    } else {
        E.message = "breakpoint on line " + std::to_string(line) + " cleared";
    }
}

// --- The key table ---------------------------------------------------------------------------

enum class Use : uint8_t {
    moves,  // any time
    edits,  // only while no program runs or is stopped
    other,  // any time, the action itself knows the mode
};

// In a web page F11 and Shift-F11 are the browser's: the keys shown there are s and o.
#ifdef __EMSCRIPTEN__
constexpr bool in_a_browser = true;
#else
constexpr bool in_a_browser = false;
#endif

// The key is the value editor_read_key returns, so extended keys carry the 256. Each value should
// stand in the table once, because editor_run acts on the last match and
// editor_take_key_while_stopped on the first.
struct KeyAction {
    int key;
    const char* name;  // as the help window and the key row show it
    const char* what;
    Use use;
    void (*action)();
};

// clang-format off
const KeyAction key_table[] = {
    {extended + scan_code::f1,        "F1",          "this help",                         Use::other, key_help},
    {extended + scan_code::f2,        "F2",          "a message cut, whole",              Use::moves, key_whole_message},
    {key_code::ctrl_s,                "Ctrl-S",      "save",                              Use::other, [] { key_save(); }},
    {key_code::ctrl_o,                "Ctrl-O",      "save as another name",              Use::other, [] { key_save_as(); }},
    {key_code::ctrl_q,                              "Ctrl-Q",      "quit (asks to save)",       Use::other, key_quit},
    {key_code::end_mark,              "Ctrl-Z Ctrl-Y", "undo, redo",                      Use::edits, key_undo},
    {key_code::ctrl_y,                nullptr,       nullptr,                             Use::edits, key_redo},
    {key_code::ctrl_k,                "Ctrl-K Ctrl-U", "cut the line, paste",             Use::edits, key_cut_line},
    {key_code::ctrl_u,                nullptr,       nullptr,                             Use::edits, key_paste_lines},
    {extended + scan_code::alt_6,     "Alt-6",       "copy the line",                     Use::moves, key_copy_line},
    {key_code::ctrl_f,                "Ctrl-F",      "find",                              Use::moves, [] { key_find(true); }},
    {extended + scan_code::f3,    "F3",          "find the next",                     Use::moves, [] { key_find(false); }},
    {key_code::bell,                  "Ctrl-G",      "go to a line",                      Use::moves, key_go_to},
    {extended + scan_code::f5,    "F5",          "run (to a breakpoint)",   Use::other, [] { run_check_and_start(false); }},
    {extended + scan_code::f8,    "F8",          "the next error",                    Use::moves, [] { run_next_error(1); }},
    {extended + scan_code::shift_f8, "Shift-F8", "the previous error",                Use::moves, [] { run_next_error(-1); }},
    {extended + scan_code::f4,    "F4",          "the program's screen",              Use::other, run_show_last_screen},
    {extended + scan_code::f9,    "F9",          "a breakpoint here",                 Use::other, key_toggle_breakpoint},
    // The exercise's keys: the help window has a row of their own for them.
    {extended + scan_code::f1 + 5,    nullptr,       nullptr,                             Use::other, course_key_check},
    {extended + scan_code::f1 + 6,    nullptr,       nullptr,                             Use::moves, course_key_task},
    {extended + scan_code::shift_f1 + 6, nullptr,    nullptr,                             Use::moves, course_key_hint},
    {extended + scan_code::f10,       "F10",         "step over (starts it)",        Use::other, [] { run_check_and_start(true); }},
    {extended + scan_code::f11,       in_a_browser ? nullptr : "F11", "step into (starts it)",        Use::other, [] { run_check_and_start(true); }},
    // A name of nullptr: the help window shows the key in the row above.
    {extended + scan_code::up,        "Arrows",      "a line, a character",               Use::moves, move_up},
    {extended + scan_code::down,      nullptr,       nullptr,                             Use::moves, move_down},
    {extended + scan_code::left,      nullptr,       nullptr,                             Use::moves, move_left},
    {extended + scan_code::right,     nullptr,       nullptr,                             Use::moves, move_right},
    {extended + scan_code::shift_up,  "Shift-arrows", "select (Home, End too)",          Use::moves, [] { select_with(move_up); }},
    {extended + scan_code::shift_down, nullptr,      nullptr,                             Use::moves, [] { select_with(move_down); }},
    {extended + scan_code::shift_left, nullptr,      nullptr,                             Use::moves, [] { select_with(move_left); }},
    {extended + scan_code::shift_right, nullptr,     nullptr,                             Use::moves, [] { select_with(move_right); }},
    {extended + scan_code::shift_home, nullptr,      nullptr,                             Use::moves, [] { select_with(move_home); }},
    {extended + scan_code::shift_end, nullptr,       nullptr,                             Use::moves, [] { select_with(move_end); }},
    {extended + scan_code::page_up,   "PgUp PgDn",   "a page up, down",                   Use::moves, move_page_up},
    {extended + scan_code::page_down, nullptr,       nullptr,                             Use::moves, move_page_down},
    {extended + scan_code::home,      "Home End",    "the line's start, end",             Use::moves, move_home},
    {extended + scan_code::end,       nullptr,       nullptr,                             Use::moves, move_end},
    {extended + scan_code::ctrl_home, "Ctrl-Home/End", "the text's start, end",           Use::moves, move_text_start},
    {extended + scan_code::ctrl_end,  nullptr,       nullptr,                             Use::moves, move_text_end},
    {extended + scan_code::ctrl_left, "Ctrl-Left/Rt", "a word left, right",               Use::moves, move_word_left},
    {extended + scan_code::ctrl_right,nullptr,       nullptr,                             Use::moves, move_word_right},
    {key_code::backspace,             "Backspace Del", "delete left, here",               Use::edits, key_backspace},
    {key_code::del,                             nullptr,       nullptr,                             Use::edits, key_backspace},
    {extended + scan_code::del,       nullptr,       nullptr,                             Use::edits, key_delete},
    {key_code::enter,                 "Enter",       "new line, same indent",        Use::edits, key_enter},
    {extended + scan_code::paste_start, nullptr,    nullptr,                             Use::edits, key_paste},
    {key_code::tab,                   "Tab",         "blanks to a stop of 2",          Use::edits, key_tab},
    {extended + scan_code::insert,    "Insert",      "insert or overwrite",               Use::moves, key_insert_mode},
    {extended + scan_code::alt_y,     "Alt-Y Alt-L", "colours, line numbers",             Use::moves, key_colouring},
    {extended + scan_code::alt_l,     nullptr,       nullptr,                             Use::moves, key_line_numbers},
    {key_code::break_key,             "Ctrl-C",      "stop a running program",            Use::other, key_break_ignored},
};
// clang-format on

// Every F-key action on a key that common terminals pass through (one takes F10 and F11 for
// itself, an editor's terminal F5 too, a laptop needs Fn): the alias is read as its F-key,
// while editing and while stopped alike.
struct KeyAlias {
    int key;
    int same_as;
    const char* name;
};
const KeyAlias key_aliases[] = {
    {extended + scan_code::alt_h, extended + scan_code::f1, "Alt-H"},
    {extended + scan_code::alt_m, extended + scan_code::f2, "Alt-M"},
    {key_code::ctrl_n, extended + scan_code::f3, "Ctrl-N"},
    {extended + scan_code::alt_p, extended + scan_code::f4, "Alt-P"},
    {key_code::ctrl_r, extended + scan_code::f5, "Ctrl-R"},
    {key_code::ctrl_e, extended + scan_code::f8, "Ctrl-E"},
    {extended + scan_code::alt_e, extended + scan_code::shift_f8, "Alt-E"},
    {key_code::ctrl_b, extended + scan_code::f9, "Ctrl-B"},
    {extended + scan_code::alt_n, extended + scan_code::f10, "Alt-N"},
    {extended + scan_code::alt_i, extended + scan_code::f11, "Alt-I"},
    {extended + scan_code::alt_o, extended + scan_code::shift_f11, "Alt-O"},
    {extended + scan_code::alt_b, extended + scan_code::shift_f10, "Alt-B"},
    {extended + scan_code::alt_c, extended + scan_code::f1 + 5, "Alt-C"},
    {extended + scan_code::alt_t, extended + scan_code::f1 + 6, "Alt-T"},
    {extended + scan_code::alt_g, extended + scan_code::shift_f1 + 6, "Alt-G"},
};

}  // namespace

int same_key_as(int key) {
    for (const KeyAlias& a : key_aliases)
        if (a.key == key) return a.same_as;
    return key;
}

bool editor_save() {
    return key_save();
}

namespace {

const char* alias_name(int key) {
    for (const KeyAlias& a : key_aliases)
        if (a.same_as == key) return in_a_browser && a.key == key_code::ctrl_n ? nullptr : a.name;
    return nullptr;
}

// The stepping keys, for the help window only: run_view.cpp takes them while stopped.
const char* const stepping_help[][2] = {
    {"F10 n Alt-N", "step over"},
    {in_a_browser ? "s" : "F11 s Alt-I", "step into"},
    {in_a_browser ? "o" : "Shift-F11 o Alt-O", "step out"},
    {"F5 c Ctrl-R", "run to a breakpoint"},
    {"Shift-F10 b Alt-B", "step back"},
    {"Tab", "variables window"},
    {"Esc", "end the run"},
};

void key_help() {
    int top = 2, bottom = 23, leftmost = 3, width = 76;
    for (int row = top; row <= bottom; ++row) put_text(leftmost, row, "", colour::help, width);
    put_text(leftmost + 2, top, "Keys of the editor  (any key closes this help)", colour::help);
    put_text(leftmost + 2, top + 1,
             "An exercise: F6 Alt-C check it, F7 Alt-T its task, Shift-F7 Alt-G a hint", 0x1E);
    int row = top + 2, col = leftmost + 2;
    for (const KeyAction& k : key_table) {
        if (!k.name) continue;
        std::string name = k.name;
        if (const char* alias = alias_name(k.key)) name += std::string(" ") + alias;
        // The key, a blank, then what it does: each whole in its column of 38.
        put_text(col, row, name, 0x1E, 15);
        put_text(col + 15, row, k.what, colour::help, 22);
        if (++row > bottom - 1) {
            row = top + 2;
            col += 38;
        }
    }
    put_text(col, row++, "While stopped:", 0x1B, 36);
    for (const auto& k : stepping_help) {
        put_text(col, row, k[0], 0x1E, 18);
        put_text(col + 18, row, k[1], colour::help, 19);
        ++row;
    }
    move_cursor(leftmost + 2 + 46, top);
    editor_read_key();
}

// The line numbers' gutter (on until Alt-L): the numbers right-aligned, then a column that marks a
// breakpoint (•) or the line about to run (►), so that they show on any terminal.
int gutter() {
    if (!E.line_numbers) return 0;
    return std::max(3, int(std::to_string(row_count()).size())) + 1;
}
int text_width() {
    return screen_width - gutter();
}

void scroll_into_view() {
    int shown = text_rows_shown();
    if (E.cursor.row < E.top) E.top = E.cursor.row;
    if (E.cursor.row >= E.top + shown) E.top = E.cursor.row - shown + 1;
    // Only the cursor's row scrolls sideways: the others show from their start. A row scrolled
    // shows a mark in column 1, a row that goes on past the edge one in column 80; the cursor
    // stays off them.
    if (E.cursor.row != E.left_row) {
        E.left = 0;
        E.left_row = E.cursor.row;
    }
    int at = shown_column(row_at(E.cursor.row), E.cursor.column);
    int length = shown_column(row_at(E.cursor.row), row_length(E.cursor.row));
    if (at < E.left + (E.left > 0 ? 1 : 0)) E.left = std::max(0, at - 1);
    int width = text_width();
    if (at >= E.left + width) E.left = at - width + 1;
    if (at == E.left + width - 1 && length > E.left + width) ++E.left;
}

void compose_key_row() {
    fill_row(key_row, colour::keys);
    // Each key, its word, and the key that does the same on any terminal (^ Ctrl, M- Alt).
    // While stopped the step letters are those keys (their Alt keys too would take 95 columns;
    // F1 shows them).
    const char* const editing[][3] = {
        {"F1", "Help", "/M-H"},  {"^S", "Save", ""},       {"^Q", "Quit", ""},
        {"F5", "Run", "/^R"},    {"F10", "Step", "/M-N"},  {"F9", "Break", "/^B"},
        {"^F", "Find", ""},      {"^Z", "Undo", ""},       {"", "", ""}};
    const char* const stopped[][3] = {
        {"F10", "Over", "/n"},
        {in_a_browser ? "s" : "F11", "Into", in_a_browser ? "" : "/s"},
        {in_a_browser ? "o" : "S-F11", "Out", in_a_browser ? "" : "/o"},
        {"F5", "Go", "/c"},    {"b", "Back", ""},     {"F4", "Screen", "/M-P"},
        {"Tab", "Vars", ""},   {"Esc", "End", ""},    {"", "", ""}};
    // An exercise's keys in place of Quit, Break, Find and Undo (F1 lists those).
    const char* const learning[][3] = {
        {"F1", "Help", ""},        {"^S", "Save", ""},       {"F5", "Run", "/^R"},
        {"F10", "Step", ""},       {"F6", "Check", "/M-C"},  {"F7", "Task", "/M-T"},
        {"S-F7", "Hint", "/M-G"},  {"", "", ""},             {"", "", ""}};
    const auto& keys = E.mode == Mode::stopped ? stopped : course_active() ? learning : editing;
    int col = 1;
    for (const auto& k : keys) {
        if (!*k[0]) continue;
        std::string key = k[0];
        put_text(col, key_row, key, colour::key_name);
        col += int(key.size()) + 1;
        std::string what = k[1];
        put_text(col, key_row, what, colour::keys, int(what.size()));
        col += int(what.size());
        std::string alias = k[2];
        put_text(col, key_row, alias, colour::key_name, int(alias.size()));
        col += int(alias.size()) + 1;
        if (col > screen_width) break;
    }
}

// The comment each row starts inside, kept from the start of the text down to the rows shown;
// a change makes the rows from its own on be looked at again.
OpenComment comments_at(int r) {
    if (E.text.changed_from < E.comments_known) E.comments_known = E.text.changed_from;
    E.text.changed_from = std::numeric_limits<int>::max();
    E.comments_known = std::min(E.comments_known, int(E.row_comments.size()));
    E.row_comments.resize(size_t(row_count()));
    E.comments_known = std::min(E.comments_known, row_count());
    if (E.comments_known == 0 && row_count() > 0) {
        E.row_comments[0] = OpenComment::none;
        E.comments_known = 1;
    }
    while (E.comments_known <= r) {
        int k = E.comments_known;
        E.row_comments[size_t(k)] = colour_row(row_at(k - 1), E.row_comments[size_t(k - 1)], nullptr);
        ++E.comments_known;
    }
    return E.row_comments[size_t(r)];
}

// The inks of row `r` put on its cells as shown (from shown column `left`).
void colour_cells(int r, int left, int screen_row, OpenComment open) {
    const std::string& row = row_at(r);
    std::vector<Ink> inks;
    colour_row(row, open, &inks);
    int width = text_width();
    ScreenCell* c = cells() + (screen_row - 1) * screen_width + gutter();
    int shown = 0;
    for (size_t i = 0; i < row.size() && shown < left + width; ++i) {
        if (is_inside_char(row, int(i))) continue;
        int next = row[i] == '\t' ? (shown / tab_stop + 1) * tab_stop : shown + 1;
        uint8_t attribute = ink_attribute(inks[i]);
        for (int k = shown; k < next; ++k) {
            int x = k - left;
            bool mark = (x == 0 && left > 0) || x == width - 1;
            if (x >= 0 && x < width && !(mark && c[x].character != uint8_t(row[i])))
                c[x].attribute = attribute;
        }
        shown = next;
    }
}

// The selection's cells, as they show.
void show_selection(int rows_shown) {
    Place from, to;
    if (!selected(from, to)) return;
    for (int r = std::max(from.row, E.top); r <= to.row && r < E.top + rows_shown; ++r) {
        const std::string& row = row_at(r);
        int left = r == E.cursor.row ? E.left : 0;
        int start = r == from.row ? shown_column(row, from.column) : 0;
        // A line end selected shows as one cell after the line.
        int end = r == to.row ? shown_column(row, to.column) : shown_column(row, int(row.size())) + 1;
        ScreenCell* cell = cells() + (first_text_row + r - E.top - 1) * screen_width + gutter();
        for (int x = std::max(0, start - left); x < end - left && x < text_width(); ++x)
            cell[x].attribute = colour::selected;
    }
}

// The block word or bracket under the cursor and its match, both marked where they show.
void show_match(int rows_shown) {
    TextPlace here, match;
    const std::string& row = row_at(E.cursor.row);
    if (E.cursor.column >= int(row.size())) return;
    char c = row[size_t(E.cursor.column)];
    if (!(std::isalpha(static_cast<unsigned char>(c)) || std::strchr("()[]", c))) return;
    comments_at(std::min(row_count() - 1, E.top + rows_shown - 1));  // known down to here
    std::vector<OpenComment> starts(E.row_comments.begin(),
                                    E.row_comments.begin() + E.comments_known);
    if (!find_match(E.text.rows, starts, E.cursor.row, E.cursor.column, here, match)) return;
    for (const TextPlace& p : {here, match}) {
        if (p.row < E.top || p.row >= E.top + rows_shown) continue;
        int left = p.row == E.cursor.row ? E.left : 0;
        int from = shown_column(row_at(p.row), p.column) - left;
        ScreenCell* cell =
            cells() + (first_text_row + p.row - E.top - 1) * screen_width + gutter();
        for (int x = std::max(0, from); x < from + p.length && x < text_width(); ++x)
            cell[x].attribute = colour::match;
    }
}

}  // namespace

void editor_compose() {
    // A stopped program's window stays its own, put back before it runs on (run_view.cpp).
    if (window_left() != 1 || window_top() != 1 || window_right() != screen_width ||
        window_bottom() != screen_height)
        set_window(1, 1, screen_width, screen_height);
    scroll_into_view();
    // Title row.
    fill_row(title_row, colour::title);
    std::string title = " " + E.name + (text_changed(E.text) ? " *" : "");
    put_text(1, title_row, title, colour::title);
    const char* mode_name = E.mode == Mode::stopped ? "stopped" : "editing";
    put_text(screen_width - 8, title_row, mode_name, colour::title, 8);
    // The text.
    int shown = text_rows_shown();
    int current = run_current_line();
    for (int i = 0; i < shown; ++i) {
        int r = E.top + i;
        int screen_row = first_text_row + i;
        uint8_t attribute = colour::text;
        if (r < row_count() && E.breakpoints.count(r + 1)) attribute = colour::breakpoint;
        if (r + 1 == current) attribute = colour::current;
        std::string part;
        int left = r == E.cursor.row ? E.left : 0;
        int width = text_width();
        if (r < row_count()) {
            std::string shown = shown_row(row_at(r));
            if (left < int(shown.size())) part = shown.substr(size_t(left), size_t(width));
            if (left > 0 && !part.empty()) part[0] = char(mark_more_left);
            if (int(shown.size()) > left + width) part[size_t(width - 1)] = char(mark_more_right);
        }
        if (int g = gutter(); g > 0) {
            std::string number = r < row_count() ? std::to_string(r + 1) : "";
            std::string cell = std::string(size_t(g - 1 - int(number.size())), ' ') + number;
            cell += attribute == colour::current      ? char(mark_current)
                    : attribute == colour::breakpoint ? char(mark_breakpoint)
                                                      : ' ';
            put_text(1, screen_row, cell, attribute == colour::text ? colour::gutter : attribute, g);
        }
        put_text(1 + gutter(), screen_row, part, attribute, width);
        if (r < row_count() && attribute == colour::text && E.colouring)
            colour_cells(r, left, screen_row, comments_at(r));
    }
    if (E.colouring) show_match(shown);
    show_selection(shown);
    if (E.mode == Mode::stopped) run_compose_panel();
    // Status row: the message, the mode of typing and the place.
    fill_row(status_row, colour::status);
    std::string place = std::to_string(E.cursor.row + 1) + ":" +
                        std::to_string(chars_before(row_at(E.cursor.row), E.cursor.column) + 1);
    std::string right = std::string(E.overwrite ? "OVR " : "INS ") + place;
    int right_at = screen_width - int(right.size());
    // A message too long for the row is cut where F2 says so; F2 shows the whole of it.
    int room = right_at - 3;
    std::string message = E.message;
    if (int(message.size()) > room) {
        message = message.substr(0, size_t(room - 10)) + "... (F2)";
        E.last_long_message = E.message;
    }
    put_text(2, status_row, message, colour::status, room);
    put_text(right_at, status_row, right, colour::status);
    compose_key_row();
    int at = shown_column(row_at(E.cursor.row), E.cursor.column);
    move_cursor(gutter() + at - E.left + 1, first_text_row + E.cursor.row - E.top);
}

// Line and column are 1-based and are brought into the text; the row comes first because the
// column's limit depends on it. The text must have at least one row, as std::clamp needs an upper
// bound not below the lower. A line already in view does not scroll; another is put near the
// middle.
void editor_show_cursor_line(int line, int column) {
    E.cursor.row = std::clamp(line - 1, 0, row_count() - 1);
    E.cursor.column = std::clamp(column - 1, 0, row_length(E.cursor.row));
    keep_column(false);
    int shown = text_rows_shown();
    if (E.cursor.row < E.top || E.cursor.row >= E.top + shown) E.top = std::max(0, E.cursor.row - shown / 2);
}

namespace {

struct BreakInKeyRead {};

// A key as the platform gives it; Ctrl-C is one of the editor's keys, whenever it comes, never
// the end of the program it is for a listing. One pressed while the editor was busy is taken
// first, so that the keys typed after it stay; one that comes in the instant before the read's
// own check gets here through the break hook.
int platform_key() {
    if (take_break()) return key_code::break_key;
    BreakHook previous = set_break_hook([] { throw BreakInKeyRead{}; });
    int key = 0;
    try {
        key = static_cast<unsigned char>(read_key());
        if (key == key_code::extended) key = extended + static_cast<unsigned char>(read_key());
    } catch (const BreakInKeyRead&) {
        key = key_code::break_key;
    }
    set_break_hook(previous);
    return key;
}

}  // namespace

int editor_read_key() {
    // The paste marks are the editor's keys; a program run meanwhile reads its keys without.
    give_paste_marks(true);
    int key = platform_key();
    give_paste_marks(false);
    // While the platform's notice asks for a larger terminal the screen is not seen: a key
    // then does nothing (the resize repaints by itself).
    while (!screen_fits()) key = platform_key();
    if (key == key_code::break_key) {
        // The break may still be pending: forgotten here, so that the editor goes on with the
        // keys typed after it.
        clear_break();
    }
    return key;
}

bool editor_ask(const std::string& question) {
    for (;;) {
        E.message = question;
        editor_compose();
        int key = editor_read_key();
        E.message.clear();
        if (key == 'y' || key == 'Y') return true;
        if (key == 'n' || key == 'N' || key == key_code::esc) return false;
    }
}

bool editor_prompt(const std::string& question, std::string& answer, size_t longest) {
    for (;;) {
        fill_row(status_row, colour::status);
        std::string shown = question + answer;
        // A long answer shows its end, where the typing goes.
        int room = screen_width - 3;
        if (int(shown.size()) > room) shown = shown.substr(shown.size() - size_t(room));
        put_text(2, status_row, shown, colour::status, screen_width - 2);
        move_cursor(std::min(2 + int(shown.size()), screen_width), status_row);
        int key = editor_read_key();
        if (key == key_code::esc) return false;
        if (key == key_code::enter) return true;
        if ((key == key_code::backspace || key == key_code::del) && !answer.empty()) answer.pop_back();
        if (key >= 32 && key < 256 && key != key_code::del && answer.size() < longest) answer += char(key);
    }
}

namespace {

// What the learner must know of the file before typing into it.
// (Several things at once are said one after the other; F2 shows what the row cuts.)
std::string opening_message(bool existing) {
    std::vector<std::string> said;
    std::string copy;
    int copies = kept_copies(E.path, E.copy_folder, copy);
    if (copies > 0) {
        std::string name = last_part(copy);
        if (copies > 1) name += " and " + std::to_string(copies - 1) + " more";
        std::string where = folder_of(copy) == folder_of(E.path) ? "" : " (in " + folder_of(copy) + ")";
        said.push_back(name + " holds changes kept when an editor was ended" + where);
    }
    if (!is_folder(folder_of(E.path)))
        said.push_back("no folder " + folder_of(E.given_path) + ": Ctrl-O saves under another name");
    else if (E.read_only)
        said.push_back(E.name + " is read-only: Ctrl-O saves under another name");
    if (said.empty())
        return existing ? "F1 help, F5 run, F10 step" : "new file: written on the first save (Ctrl-S)";
    std::string message = said[0];
    for (size_t i = 1; i < said.size(); ++i) message += "; " + said[i];
    return message;
}

}  // namespace

int editor_run(const std::string& path, bool existing, const std::string& bytes) {
    // Absolute: a run changes to the file's folder, and a hang-up may come meanwhile.
    E.path = absolute(path);
    E.given_path = path;
    E.name = last_part(path);
    E.stamp = file_stamp(E.path);
    // Where a signal's copy goes when the file's folder takes none: the home folder, else the
    // temporary one (found now: the signal may not look it up).
    const char* home = std::getenv("HOME");
    const char* tmp = std::getenv("TMPDIR");
    E.copy_folder = home && *home && is_folder(home) ? home : tmp && *tmp ? tmp : "/tmp";
    E.read_only = existing && is_read_only(E.path);
    text_load(E.text, bytes);
    // Bytes that are not UTF-8: the PC's code page, a byte a character, as the listings are.
    E.utf8 = is_utf8(bytes);
    E.message = opening_message(existing);
    set_hangup_hook(on_hangup);
    mark_pastes();
    shift_moves_apart();
    set_window(1, 1, screen_width, screen_height);
    // An exercise's task first; a key typed to close it that is the editor's goes on to it.
    if (course_active()) {
        std::string opening = E.message;
        E.pending_key = course_show_task_at_opening();
        E.message = opening;
    }
    while (!E.quit) {
        if (E.hangup_pending) {
            // The signal came in the middle of a change: the copy now, then the end it meant
            // (the terminal is given back already).
            write_hangup_copy();
            int signal_number = hangup_signal() > 0 ? hangup_signal() : SIGHUP;
            std::signal(signal_number, SIG_DFL);
            std::raise(signal_number);
            std::_Exit(128 + signal_number);
        }
        int key = E.pending_key;
        E.pending_key = -1;
        if (key < 0) {
            editor_compose();
            key = same_key_as(editor_read_key());
        }
        E.message.clear();
        // Ctrl-K and Alt-6 gather while they follow each other.
        E.gathering = E.gathered;
        E.gathered = false;
        E.selection_kept = false;
        if (E.mode == Mode::stopped) {
            run_stopped_key(key);
            if (!E.selection_kept) E.selecting = false;
            continue;
        }
        const KeyAction* found = nullptr;
        for (const KeyAction& k : key_table)
            if (k.key == key) found = &k;
        if (found) {
            found->action();
        } else if (key >= 32 && key < 256 && key != key_code::del) {
            type_char(char(key));
        }
        if (!E.selection_kept) E.selecting = false;
        for (const LineChange& change : text_take_line_changes(E.text))
            E.breakpoints = lines_after_change(E.breakpoints, change);
    }
    set_hangup_hook(nullptr);
    // A blank screen: nothing of the editor is left on the shell's screen.
    text_attribute = 0x07;
    set_window(1, 1, screen_width, screen_height);
    clear_screen();
    return 0;
}

// While stopped: the keys that only move or save go through the table; the rest say why not.
bool editor_take_key_while_stopped(int key) {
    if (key == extended + scan_code::paste_start) {
        read_paste();  // all of it, so that none of its letters steps
        E.message = "stop the run first (Esc)";
        return true;
    }
    for (const KeyAction& k : key_table) {
        if (k.key != key) continue;
        if (k.use == Use::edits) {
            E.message = "stop the run first (Esc)";
            return true;
        }
        if (k.use == Use::moves || k.key == extended + scan_code::f1 || k.key == key_code::ctrl_s ||
            k.key == key_code::ctrl_o || k.key == key_code::ctrl_q || k.key == extended + scan_code::f9) {
            k.action();
            return true;
        }
        return false;
    }
    if (key >= 32 && key < 256 && key != key_code::del) {
        E.message = "stop the run first (Esc)";
        return true;
    }
    return false;
}
