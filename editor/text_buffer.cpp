// The text's rows and its history: every change goes through put_in and take_out, so that
// undo only has to run the opposite one.
#include "text_buffer.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

Place put_in(Text& text, Place at, std::string_view s) {
    text.changed_from = std::min(text.changed_from, at.row);
    std::string& row = text.rows[size_t(at.row)];
    if (int lines = int(std::count(s.begin(), s.end(), '\n')); lines > 0) {
        // Put in before the line's first character: the line's text goes down with it.
        size_t first = row.find_first_not_of(' ');
        bool at_start = first == std::string::npos || first >= size_t(at.column);
        text.line_changes.push_back({at_start ? at.row : at.row + 1, 0, lines});
    }
    size_t nl = s.find('\n');
    if (nl == std::string_view::npos) {
        row.insert(size_t(at.column), s);
        return {at.row, at.column + int(s.size())};
    }
    // The new rows put in at once: a paste of many lines moves the rows below only once.
    std::string tail = row.substr(size_t(at.column));
    row.erase(size_t(at.column));
    row.append(s.substr(0, nl));
    std::vector<std::string> added;
    size_t start = nl + 1;
    for (;;) {
        nl = s.find('\n', start);
        if (nl == std::string_view::npos) break;
        added.emplace_back(s.substr(start, nl - start));
        start = nl + 1;
    }
    added.emplace_back(s.substr(start));
    Place end{at.row + int(added.size()), int(added.back().size())};
    added.back().append(tail);
    text.rows.insert(text.rows.begin() + at.row + 1, std::make_move_iterator(added.begin()),
                     std::make_move_iterator(added.end()));
    return end;
}

std::string take_out(Text& text, Place from, Place to) {
    text.changed_from = std::min(text.changed_from, from.row);
    std::string removed;
    if (from.row == to.row) {
        std::string& row = text.rows[size_t(from.row)];
        removed = row.substr(size_t(from.column), size_t(to.column - from.column));
        row.erase(size_t(from.column), size_t(to.column - from.column));
        return removed;
    }
    // From a line's start (or its indentation): the lines before `to`'s are the ones gone, and
    // `to`'s text is what is left; else `to`'s line and those before it, joined to `from`'s.
    const std::string& first_row = text.rows[size_t(from.row)];
    size_t first = first_row.find_first_not_of(' ');
    bool at_start = first == std::string::npos || first >= size_t(from.column);
    text.line_changes.push_back({at_start ? from.row : from.row + 1, to.row - from.row, 0});
    removed = text.rows[size_t(from.row)].substr(size_t(from.column));
    for (int r = from.row + 1; r < to.row; ++r) removed += '\n' + text.rows[size_t(r)];
    removed += '\n' + text.rows[size_t(to.row)].substr(0, size_t(to.column));
    std::string tail = text.rows[size_t(to.row)].substr(size_t(to.column));
    text.rows[size_t(from.row)].erase(size_t(from.column));
    text.rows[size_t(from.row)] += tail;
    text.rows.erase(text.rows.begin() + from.row + 1, text.rows.begin() + to.row + 1);
    return removed;
}

void record(Text& text, Edit edit) {
    text.history.resize(text.applied);
    if (text.saved_at > long(text.applied)) text.saved_at = -1;  // that state is gone
    text.history.push_back(std::move(edit));
    text.applied = text.history.size();
}

}  // namespace

std::vector<LineChange> text_take_line_changes(Text& text) {
    std::vector<LineChange> changes;
    changes.swap(text.line_changes);
    return changes;
}

std::set<int> lines_after_change(const std::set<int>& lines, const LineChange& change) {
    std::set<int> moved;
    for (int line : lines) {
        int row = line - 1;
        if (row < change.row) {
            moved.insert(line);
        } else if (row >= change.row + change.removed) {
            moved.insert(line + change.added - change.removed);
        }
    }
    return moved;
}

Place place_after(Place at, std::string_view s) {
    size_t nl = s.rfind('\n');
    if (nl == std::string_view::npos) return {at.row, at.column + int(s.size())};
    return {at.row + int(std::count(s.begin(), s.end(), '\n')), int(s.size() - nl - 1)};
}

const char* text_line_end(const Text& text) {
    return text.cr ? "\r" : text.crlf ? "\r\n" : "\n";
}

bool text_load(Text& text, std::string_view bytes) {
    if (bytes.find('\0') != std::string_view::npos) return false;
    if (bytes.find('\n') == std::string_view::npos && bytes.find('\r') != std::string_view::npos) {
        // CR alone ends the lines: read as LF lines, saved with CR again.
        std::string lines(bytes);
        std::replace(lines.begin(), lines.end(), '\r', '\n');
        if (!text_load(text, lines)) return false;
        text.cr = true;
        return true;
    }
    Text loaded;
    size_t first_end = bytes.find('\n');
    loaded.crlf = first_end != std::string_view::npos && first_end > 0 && bytes[first_end - 1] == '\r';
    loaded.final_line_end = bytes.empty() || bytes.back() == '\n';
    loaded.rows.clear();
    size_t start = 0;
    while (start < bytes.size()) {
        size_t nl = bytes.find('\n', start);
        size_t end = nl == std::string_view::npos ? bytes.size() : nl;
        size_t stop = end;
        if (nl != std::string_view::npos && stop > start && bytes[stop - 1] == '\r') --stop;
        loaded.rows.emplace_back(bytes.substr(start, stop - start));
        start = end + 1;
    }
    if (loaded.rows.empty()) loaded.rows.emplace_back();
    text = std::move(loaded);
    return true;
}

std::string text_bytes(const Text& text) {
    const char* end = text_line_end(text);
    std::string out;
    for (size_t r = 0; r < text.rows.size(); ++r) {
        out += text.rows[r];
        if (r + 1 < text.rows.size() || text.final_line_end) out += end;
    }
    // An empty text is an empty file, not one line end.
    if (text.rows.size() == 1 && text.rows[0].empty()) out.clear();
    return out;
}

std::string text_joined(const Text& text) {
    std::string out;
    for (const std::string& row : text.rows) {
        out += row;
        out += '\n';
    }
    return out;
}

bool text_changed(const Text& text) {
    return long(text.applied) != text.saved_at;
}

void text_mark_saved(Text& text) {
    text.saved_at = long(text.applied);
    text.typing_run = false;
}

int text_new_group(Text& text) {
    return text.next_group++;
}

Place text_insert(Text& text, Place at, std::string_view s, Place cursor_before, int group,
                  bool typed) {
    Place end = put_in(text, at, s);
    // Characters typed one after the other are one step of undo, as in most editors.
    if (typed && text.typing_run && text.applied == text.history.size() && text.applied > 0 &&
        long(text.applied) != text.saved_at) {
        Edit& last = text.history.back();
        if (last.inserted && last.cursor_after == at && place_after(last.at, last.text) == at &&
            s.find('\n') == std::string_view::npos) {
            last.text += s;
            last.cursor_after = end;
            return end;
        }
    }
    record(text, {true, at, std::string(s), cursor_before, end, group});
    text.typing_run = typed;
    return end;
}

void text_remove(Text& text, Place from, Place to, Place cursor_before, int group) {
    std::string removed = take_out(text, from, to);
    record(text, {false, from, std::move(removed), cursor_before, from, group});
    text.typing_run = false;
}

bool text_undo(Text& text, Place& cursor) {
    if (text.applied == 0) return false;
    int group = text.history[text.applied - 1].group;
    while (text.applied > 0 && text.history[text.applied - 1].group == group) {
        const Edit& e = text.history[--text.applied];
        if (e.inserted)
            take_out(text, e.at, place_after(e.at, e.text));
        else
            put_in(text, e.at, e.text);
        cursor = e.cursor_before;
    }
    text.typing_run = false;
    return true;
}

bool text_redo(Text& text, Place& cursor) {
    if (text.applied == text.history.size()) return false;
    int group = text.history[text.applied].group;
    while (text.applied < text.history.size() && text.history[text.applied].group == group) {
        const Edit& e = text.history[text.applied++];
        if (e.inserted)
            put_in(text, e.at, e.text);
        else
            take_out(text, e.at, place_after(e.at, e.text));
        cursor = e.cursor_after;
    }
    text.typing_run = false;
    return true;
}

bool text_find(const Text& text, std::string_view needle, Place from, Place& found) {
    if (needle.empty()) return false;
    auto same = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) ==
               std::toupper(static_cast<unsigned char>(b));
    };
    int rows = int(text.rows.size());
    for (int k = 0; k <= rows; ++k) {
        int r = (from.row + k) % rows;
        const std::string& row = text.rows[size_t(r)];
        size_t start = k == 0 ? size_t(from.column) : 0;
        if (start > row.size()) continue;
        auto it = std::search(row.begin() + long(start), row.end(), needle.begin(), needle.end(), same);
        // Back at the first row: only the part before the start is new.
        if (k == rows && it != row.end() && it - row.begin() >= from.column) continue;
        if (it != row.end()) {
            found = {r, int(it - row.begin())};
            return true;
        }
    }
    return false;
}
