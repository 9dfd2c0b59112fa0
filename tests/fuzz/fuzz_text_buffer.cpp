// The editor's text and its history over arbitrary files and edits: no place outside the text
// is ever touched, the text never passes for saved (unchanged) while it differs from the text
// last saved, undoing every edit gives back the text as loaded, and redoing as many gives back
// the text as it was edited. Input: the file's bytes up to the first 0xFF, then
// pairs of bytes, an edit each.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "colouring.h"
#include "text_buffer.h"

namespace {

Place clamp(const Text& t, int row, int column) {
    row = row % int(t.rows.size());
    int length = int(t.rows[size_t(row)].size());
    return {row, length == 0 ? 0 : column % (length + 1)};
}

bool before(Place a, Place b) {
    return a.row < b.row || (a.row == b.row && a.column <= b.column);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\xff');
    std::string_view file = input.substr(0, split);
    std::string_view edits = split == std::string_view::npos ? "" : input.substr(split + 1);
    Text t;
    if (!text_load(t, file)) return 0;
    const std::string loaded = text_bytes(t);
    std::string saved = loaded;
    Place cursor;
    for (size_t i = 0; i + 1 < edits.size(); i += 2) {
        uint8_t op = uint8_t(edits[i]), arg = uint8_t(edits[i + 1]);
        Place at = clamp(t, arg >> 4, arg & 15);
        switch (op % 6) {
            case 0:  // typed characters, one step
                cursor = text_insert(t, at, std::string(1, char('a' + arg % 26)), at, text_new_group(t), true);
                break;
            case 1:  // a line end and an indentation
                cursor = text_insert(t, at, "\n  ", at, text_new_group(t));
                break;
            case 2: {  // a stretch taken out, perhaps over lines
                Place to = clamp(t, (arg >> 4) + op / 6, arg & 7);
                if (before(to, at)) std::swap(to, at);
                text_remove(t, at, to, at, text_new_group(t));
                cursor = at;
                break;
            }
            case 3:
                text_undo(t, cursor);
                break;
            case 4:
                text_redo(t, cursor);
                break;
            case 5:
                text_mark_saved(t);
                saved = text_bytes(t);
                break;
        }
        if (!text_changed(t) && text_bytes(t) != saved) std::abort();
        if (cursor.row < 0 || size_t(cursor.row) >= t.rows.size() || cursor.column < 0 ||
            size_t(cursor.column) > t.rows[size_t(cursor.row)].size())
            std::abort();
    }
    // The colouring gives an ink a byte, and a block's match, when found, is a mark of the
    // text that matches back.
    std::vector<OpenComment> starts{OpenComment::none};
    for (const std::string& row : t.rows) {
        std::vector<Ink> inks;
        starts.push_back(colour_row(row, starts.back(), &inks));
        if (inks.size() != row.size()) std::abort();
    }
    for (size_t i = 0; i + 1 < edits.size() && i < 16; i += 2) {
        Place at = clamp(t, uint8_t(edits[i]) >> 4, uint8_t(edits[i + 1]));
        TextPlace here, match;
        if (!find_match(t.rows, starts, at.row, at.column, here, match)) continue;
        if (match.row < 0 || size_t(match.row) >= t.rows.size()) std::abort();
        TextPlace back_here, back;
        if (!find_match(t.rows, {}, match.row, match.column, back_here, back)) std::abort();
        if (back.row != here.row || back.column != here.column) std::abort();
    }
    const std::string edited = text_bytes(t);
    Place c;
    int steps = 0;
    while (text_undo(t, c)) ++steps;
    if (text_bytes(t) != loaded) std::abort();
    for (int k = 0; k < steps; ++k)
        if (!text_redo(t, c)) std::abort();
    if (text_bytes(t) != edited) std::abort();
    return 0;
}
