// The colouring scan and the search for a block's other end, over the listings' tokens: words
// of letters, digits and '_', strings in single quotes ('' inside is a quote), comments in
// { } or (* *), numbers with digits, a point, an exponent or a leading $.
#include "colouring.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// Kept in lower case because is_reserved lowers the word before comparing. mark_at looks for block
// words only in Ink::word pieces, so begin, case, record, end, repeat and until must stay in this
// list for find_match to see them.
constexpr const char* reserved_words[] = {
    "and",    "array", "begin", "case",    "const",    "div",    "do",        "downto",  "else",
    "end",    "file",  "for",   "forward", "function", "goto",   "if",        "in",      "label",
    "mod",    "nil",   "not",   "of",      "or",       "packed", "procedure", "program", "record",
    "repeat", "set",   "shl",   "shr",     "string",   "then",   "to",        "type",    "until",
    "uses",   "var",   "while", "with",    "xor"};

// The cast matters: isalnum is undefined for the negative values a plain char can hold.
bool is_word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool is_reserved(std::string_view word) {
    std::string w = lower(word);
    return std::any_of(std::begin(reserved_words), std::end(reserved_words),
                       [&](const char* r) { return w == r; });
}

// One token of a row: its kind and its end.
struct Piece {
    Ink ink;
    // One past the token's last byte, and always beyond its start, so the loops that continue from
    // it make progress.
    size_t end;
    OpenComment open_after;  // a comment still open at the row's end
};

// `at` must lie inside the row. An open comment is dealt with first, since quotes and words mean
// nothing inside it; the caller passes open_after back in as `open` for the next piece.
Piece next_piece(const std::string& row, size_t at, OpenComment open) {
    auto ends_comment = [&](size_t from, OpenComment kind) -> Piece {
        // Only the closer of the same kind ends a comment: a } inside (* *) is passed over, and
        // openers inside a comment are not counted.
        if (kind == OpenComment::brace) {
            size_t close = row.find('}', from);
            if (close == std::string::npos) return {Ink::comment, row.size(), kind};
            return {Ink::comment, close + 1, OpenComment::none};
        }
        size_t close = row.find("*)", from);
        if (close == std::string::npos) return {Ink::comment, row.size(), kind};
        return {Ink::comment, close + 2, OpenComment::none};
    };
    if (open != OpenComment::none) return ends_comment(at, open);
    char c = row[at];
    if (c == '{') return ends_comment(at + 1, OpenComment::brace);
    // The search for the closer starts behind both characters, so the star in "(*)" does not serve
    // twice.
    if (c == '(' && at + 1 < row.size() && row[at + 1] == '*')
        return ends_comment(at + 2, OpenComment::star);
    if (c == '\'') {
        size_t i = at + 1;
        for (;;) {
            // An unclosed string ends with its row; unlike a comment, it is not carried into the
            // next one.
            if (i >= row.size()) return {Ink::string, row.size(), OpenComment::none};
            if (row[i] == '\'') {
                // In 'it''s' the inner pair is stepped over, and the whole seven bytes come out as
                // one string.
                if (i + 1 < row.size() && row[i + 1] == '\'') {
                    i += 2;
                    continue;
                }
                return {Ink::string, i + 1, OpenComment::none};
            }
            ++i;
        }
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '$' && at + 1 < row.size())) {
        size_t i = at + 1;
        while (i < row.size() && (std::isxdigit(static_cast<unsigned char>(row[i])) ||
                                  row[i] == '.' || row[i] == 'e' || row[i] == 'E'))
            ++i;
        // "1..10": the range's points are not the number's.
        size_t dots = row.find("..", at);
        // For "1..10" the loop ran to 5 and dots is 1, so the piece is "1"; the points follow as
        // text and "10" as a number of its own. The first character is a digit or $, so the piece
        // is never cut to nothing.
        if (dots != std::string::npos && dots < i) i = dots;
        return {Ink::number, i, OpenComment::none};
    }
    if (is_word_char(c)) {
        size_t i = at;
        while (i < row.size() && is_word_char(row[i])) ++i;
        bool reserved = is_reserved(std::string_view(row).substr(at, i - at));
        return {reserved ? Ink::word : Ink::text, i, OpenComment::none};
    }
    // Brackets come out one byte at a time, which the length test in mark_at relies on.
    return {Ink::text, at + 1, OpenComment::none};
}

}  // namespace

// Returns the comment still open at the row's end, to be passed in for the next row; an empty row
// hands `open` through unchanged. With inks null, only that state is worked out.
OpenComment colour_row(const std::string& row, OpenComment open, std::vector<Ink>* inks) {
    if (inks) inks->assign(row.size(), Ink::text);
    size_t at = 0;
    while (at < row.size()) {
        Piece p = next_piece(row, at, open);
        if (inks) std::fill(inks->begin() + long(at), inks->begin() + long(p.end), p.ink);
        open = p.open_after;
        at = p.end;
    }
    return open;
}

uint8_t ink_attribute(Ink ink) {
    switch (ink) {
        case Ink::word:
            return 0x0F;  // bright white
        case Ink::string:
            return 0x0B;  // light cyan
        case Ink::comment:
            return 0x07;  // light grey
        case Ink::number:
            return 0x0D;  // light magenta
        case Ink::text:
            break;
    }
    return 0x0E;  // the disk's yellow
}

namespace {

// The block words and brackets of the text, in order, outside strings and comments.
struct Mark {
    TextPlace place;
    int side;  // +1 opens, -1 closes
    int kind;  // 0 begin/case/record..end, 1 repeat..until, 2 ( ), 3 [ ]
};

// Leaves the row of m.place for the caller to fill in, and leaves m untouched when it returns
// false.
bool mark_at(const std::string& row, size_t at, const Piece& p, Mark& m) {
    size_t length = p.end - at;
    if (p.ink == Ink::word) {
        std::string w = lower(std::string_view(row).substr(at, length));
        if (w == "begin" || w == "case" || w == "record")
            m.side = 1, m.kind = 0;
        else if (w == "end")
            m.side = -1, m.kind = 0;
        else if (w == "repeat")
            m.side = 1, m.kind = 1;
        else if (w == "until")
            m.side = -1, m.kind = 1;
        else
            return false;
    } else if (p.ink == Ink::text && length == 1) {
        char c = row[at];
        if (c == '(')
            m.side = 1, m.kind = 2;
        else if (c == ')')
            m.side = -1, m.kind = 2;
        else if (c == '[')
            m.side = 1, m.kind = 3;
        else if (c == ']')
            m.side = -1, m.kind = 3;
        else
            return false;
    } else {
        return false;
    }
    m.place.column = int(at);
    m.place.length = int(length);
    return true;
}

}  // namespace

// `row` must be an index into rows. False means that no mark lies at the column or that its
// partner was not found; in the second case `here` is already set.
bool find_match(const std::vector<std::string>& rows, const std::vector<OpenComment>& starts,
                int row, int column, TextPlace& here, TextPlace& match) {
    // The comment each row starts inside, from `starts` where it reaches, else worked out.
    std::vector<OpenComment> computed;
    const std::vector<OpenComment>* known = &starts;
    // `starts` must hold an entry for `row` itself: with five entries, row 4 uses them, while row
    // 5 has the states worked out from row 0, taken to start outside any comment.
    if (int(starts.size()) <= row) {
        computed.assign(size_t(row) + 1, OpenComment::none);
        for (int r = 1; r <= row; ++r)
            computed[size_t(r)] = colour_row(rows[size_t(r - 1)], computed[size_t(r - 1)], nullptr);
        known = &computed;
    }
    // The marks of one row, in order, and the comment the next row starts inside.
    auto marks_of = [&](int r, OpenComment open, std::vector<Mark>& marks) {
        marks.clear();
        const std::string& text = rows[size_t(r)];
        for (size_t at = 0; at < text.size();) {
            Piece p = next_piece(text, at, open);
            open = p.open_after;
            Mark m{};
            if (mark_at(text, at, p, m)) {
                m.place.row = r;
                marks.push_back(m);
            }
            at = p.end;
        }
        return open;
    };
    std::vector<Mark> marks;
    OpenComment next_open = marks_of(row, (*known)[size_t(row)], marks);
    size_t at = 0;
    // The whole word counts: a "begin" at column 2 is found from columns 2 to 6.
    while (at < marks.size() && !(column >= marks[at].place.column &&
                                  column < marks[at].place.column + marks[at].place.length))
        ++at;
    if (at == marks.size()) return false;
    // A copy, because marks is refilled when the search moves to another row.
    Mark mine = marks[at];
    here = mine.place;
    int depth = 0;
    // An opening one: forward, counting the same kind's openings and closings.
    if (mine.side > 0) {
        for (int r = row;;) {
            for (size_t k = r == row ? at + 1 : 0; k < marks.size(); ++k) {
                if (marks[k].kind != mine.kind) continue;
                if (marks[k].side > 0) {
                    // From the first word of "begin begin end end", the second begin makes depth
                    // 1, the first end finds 1 and lowers it to 0, and the last end finds 0 and is
                    // the match.
                    ++depth;
                } else if (depth-- == 0) {
                    match = marks[k].place;
                    return true;
                }
            }
            if (++r >= int(rows.size())) return false;
            // next_open is carried from row to row, so the rows must be read in order without
            // gaps.
            next_open = marks_of(r, next_open, marks);
        }
    }
    // A closing one: backward, each row read from the comment it starts inside.
    for (int r = row;;) {
        // k is lowered after the test, so the first mark looked at is the one before `at` on the
        // starting row and the last one on earlier rows; a row without marks is passed over.
        for (size_t k = r == row ? at : marks.size(); k-- > 0;) {
            if (marks[k].kind != mine.kind) continue;
            if (marks[k].side < 0) {
                ++depth;
            } else if (depth-- == 0) {
                match = marks[k].place;
                return true;
            }
        }
        if (--r < 0) return false;
        OpenComment open = r < int(known->size()) ? (*known)[size_t(r)] : OpenComment::none;
        // The returned state is not needed going backward, since it belongs to the row just
        // searched.
        marks_of(r, open, marks);
    }
}
