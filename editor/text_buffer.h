// The text being edited, apart from any screen: rows of bytes (code page 437 codes, as the
// console shows them), the line end the file was read with, and the undo history.
// Places are 0-based (row, column) here; the editor shows them 1-based as LINE:COLUMN.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct Place {
    int row = 0;
    int column = 0;
    friend bool operator==(const Place&, const Place&) = default;
};

// One change as undo takes it back: text put in at `at`, or taken out from there.
struct Edit {
    bool inserted;
    Place at;
    std::string text;  // '\n' between rows
    Place cursor_before;
    Place cursor_after;
    int group;  // the edits of one key share a group, undone and redone together
};

// How a change moved the text's lines: `removed` rows taken out from 0-based `row` on, then
// `added` rows put in there. What is kept on lines (breakpoints) follows its text by it.
struct LineChange {
    int row = 0;
    int removed = 0;
    int added = 0;
    friend bool operator==(const LineChange&, const LineChange&) = default;
};

struct Text {
    std::vector<std::string> rows{std::string()};
    bool crlf = false;           // saved with CR LF line ends (as it was read)
    bool cr = false;             // saved with CR alone: a file that has no other line end
    bool final_line_end = true;  // the last row ends with a line end
    std::vector<Edit> history;
    size_t applied = 0;   // history[0, applied) is in force; the rest can be redone
    long saved_at = 0;    // the value of `applied` when the file and the text agreed; -1 never
    int next_group = 1;
    bool typing_run = false;  // the last edit was a typed character that the next may extend
    std::vector<LineChange> line_changes;  // every change's, in order, until taken
    int changed_from = 0;  // the first row changed since the editor last looked (it resets it)
};

// Reads bytes into rows. A file whose first line ends in CR LF is a CR LF file; CR LF and LF
// both end a row. A file without a LF whose lines end in CR alone is a CR file; elsewhere a
// lone CR is a character. Gives false (and leaves the text alone) when the bytes are not
// text: a NUL.
bool text_load(Text& text, std::string_view bytes);
// The line end the text is saved with.
const char* text_line_end(const Text& text);
// The bytes to save: rows joined by the file's own line end.
std::string text_bytes(const Text& text);
// The rows joined by '\n', as the checker reads them.
std::string text_joined(const Text& text);
bool text_changed(const Text& text);
void text_mark_saved(Text& text);

// Changes kept in the history. `group` ties edits of one key together (text_new_group()).
int text_new_group(Text& text);
Place text_insert(Text& text, Place at, std::string_view s, Place cursor_before, int group,
                  bool typed = false);
void text_remove(Text& text, Place from, Place to, Place cursor_before, int group);
// Undo and redo one group; give the cursor's place after it, or false when there is none.
bool text_undo(Text& text, Place& cursor);
bool text_redo(Text& text, Place& cursor);

// The line changes made since they were last taken, in order.
std::vector<LineChange> text_take_line_changes(Text& text);
// 1-based lines after a change: a line keeps its text's mark, a line taken out loses it. A line
// split at its indentation (Enter at its start) moves down with its text; lines joined keep the
// upper line's mark.
std::set<int> lines_after_change(const std::set<int>& lines, const LineChange& change);

// The place after `s` is put in at `at` (no change made).
Place place_after(Place at, std::string_view s);
// The first match of `needle` from `from` on (wrapping to the start), case-insensitive.
bool text_find(const Text& text, std::string_view needle, Place from, Place& found);
