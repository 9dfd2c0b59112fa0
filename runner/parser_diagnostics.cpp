// Tokens and errors: reading on, expecting, recovering after an error, the report.
#include <algorithm>

#include "parser_internal.h"

namespace runner::checker {

void Parser::read_token() const {
    window_[tokens_read_ % window_size] = reader_.next();
    ++tokens_read_;
    // A problem found on the way (an unclosed comment) is an error of its own; an unclosed
    // comment runs to the end, where what is missing is only a consequence.
    for (const LexProblem& p : lex_problems_) {
        errors_.push_back({p.line, p.column, p.message});
        unclosed_comment_ = true;
    }
    lex_problems_.clear();
}

void Parser::read_as_name(Tok kind) {
    for (size_t i = pos_; i < tokens_read_; ++i) {
        Token& t = window_[i % window_size];
        if (t.kind == kind) t.kind = Tok::name;
    }
    reader_.read_as_name(kind);
}

void Parser::skip_to_end() {
    while (!at(Tok::end_of_text)) ++pos_;
}

void Parser::next() {
    if (cur().kind != Tok::end_of_text) ++pos_;
    if (cur().kind == Tok::bad && !in_bad_) {
        in_bad_ = true;
        error_at(cur(), std::string(cur().text()));
        in_bad_ = false;
        // What follows a broken token is read in panic, so that it gives no second message.
        panic_ = true;
        // A bad token is passed over; what follows is read as usual.
        ++pos_;
    }
}

bool Parser::accept(Tok k) {
    if (!at(k)) return false;
    next();
    return true;
}

void Parser::error_at(int line, int column, std::string message) {
    if (panic_ || abandoned_) return;
    // A second complaint about the same place is a consequence of the first.
    for (const Diagnostic& d : errors_) {
        if (d.line == line && d.column == column) return;
    }
    if (errors_.size() >= max_errors + 10) {
        ++errors_dropped_;  // only counted
        return;
    }
    errors_.push_back({line, column, std::move(message)});
}

void Parser::error_at(const Token& t, std::string message) {
    error_at(t.line, t.column, std::move(message));
}

// At the end of the file the place is just after the last token, where something is missing.
// 'It's': a string, a name just after it, and (unclosed) the rest: what helps is the quote.
std::string Parser::quote_hint_or(std::string message) const {
    if (prev().kind == Tok::string && at(Tok::name) && cur().line == prev().line &&
        cur().column == prev().end_column()) {
        return "a quote inside a string is written twice: '" + std::string(prev().text()) + "''" +
               std::string(cur().text()) + "...'";
    }
    return message;
}

void Parser::error(std::string message) {
    message = quote_hint_or(std::move(message));
    if (at(Tok::end_of_text) && unclosed_comment_) return;
    if (at(Tok::end_of_text) && pos_ > 0) {
        error_at(prev().line, prev().end_column(), std::move(message));
    } else {
        error_at(cur(), std::move(message));
    }
}

// A syntax error: reported once, then nothing more until the statement or declaration
// is skipped to its end.
void Parser::syntax_error(std::string message) {
    error(std::move(message));
    panic_ = true;
}

// Where a missing ';' belongs: just after the token before.
void Parser::error_after_prev(std::string message) {
    error_at(prev().line, prev().end_column(), quote_hint_or(std::move(message)));
}

// One level deeper (a type, constant, expression or statement inside another): false, with the
// message, beyond the depth the checker follows (the caller then takes nothing more).
bool Parser::deeper(const char* too_deep) {
    if (++depth_ <= max_nesting) return true;
    --depth_;
    syntax_error(too_deep);
    return false;
}

bool Parser::expect(Tok k) {
    if (accept(k)) return true;
    if (k == Tok::semicolon) {
        error_after_prev("expected ';' before " + describe(cur()));
        panic_ = true;
    } else {
        syntax_error("expected " + describe(k) + ", found " + describe(cur()));
    }
    return false;
}

// The ')' after a list of arguments; a value where it should be has lost its comma.
void Parser::end_of_arguments() {
    if (accept(Tok::close_paren) || panic_) return;
    Tok k = cur().kind;
    if (k == Tok::name || k == Tok::integer || k == Tok::real || k == Tok::string) {
        error_after_prev("expected ',' before " + describe(cur()));
        panic_ = true;
        return;
    }
    expect(Tok::close_paren);
}

// After an error: on to the next ';' or the end of the enclosing block (not consumed).
void Parser::skip_to_statement_end() {
    int depth = 0;
    while (!at(Tok::end_of_text)) {
        Tok k = cur().kind;
        if (k == Tok::kw_begin || k == Tok::kw_case || k == Tok::kw_record) ++depth;
        if (k == Tok::kw_end) {
            if (depth == 0) break;
            --depth;
        }
        if (depth == 0 && (k == Tok::semicolon || k == Tok::kw_until || k == Tok::kw_else)) break;
        next();
    }
    panic_ = false;
}

std::string Parser::expect_name(const char* what) {
    if (at(Tok::name)) {
        std::string n = std::string(cur().text());
        next();
        return n;
    }
    syntax_error(std::string("expected ") + what + ", found " + describe(cur()));
    return "";
}

}  // namespace runner::checker

namespace runner {

namespace {

// The bytes of the UTF-8 character that starts at p, or 1 for any byte that starts none.
size_t character_bytes(std::string_view l, size_t p) {
    uint8_t lead = uint8_t(l[p]);
    size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    if (lead >= 0xF5 || p + n > l.size()) return 1;
    for (size_t k = 1; k < n; ++k) {
        if ((uint8_t(l[p + k]) & 0xC0) != 0x80) return 1;
    }
    return n;
}

}  // namespace

namespace {

// A text of the listing as the report shows it: a control character (a file that is no
// listing holds them) as '?', one character still, so that the terminal the report goes to
// takes no escape sequence, bell or carriage return from the file.
std::string shown(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if ((static_cast<unsigned char>(c) < 32 && c != '\t') || c == 127) c = '?';
    return out;
}

}  // namespace

std::string format_diagnostics(const std::vector<Diagnostic>& errors, std::string_view source,
                               std::string_view file_name, int more_errors) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i <= source.size(); ++i) {
        if (i == source.size() || source[i] == '\n') {
            std::string_view l = source.substr(start, i - start);
            if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
            lines.push_back(l);
            start = i + 1;
        }
    }
    std::string out;
    for (const Diagnostic& d : errors) {
        out += std::string(file_name) + ":" + std::to_string(d.line) + ":" +
               std::to_string(d.column) + ": error: " + shown(d.message) + "\n";
        if (d.line >= 1 && size_t(d.line) <= lines.size()) {
            std::string_view l = lines[size_t(d.line - 1)];
            out += "  " + shown(l) + "\n  ";
            // One blank a character shown (a tab stays a tab), whatever its bytes.
            size_t end = std::min(size_t(d.column - 1), l.size());
            for (size_t p = 0; p < size_t(d.column - 1);) {
                if (p >= end) {
                    out += ' ';
                    ++p;
                    continue;
                }
                out += l[p] == '\t' ? '\t' : ' ';
                p += character_bytes(l, p);
            }
            out += "^\n";
        }
    }
    if (more_errors > 0) {
        out += std::string(file_name) + ": " + std::to_string(more_errors) + " more error" +
               (more_errors == 1 ? "" : "s") + " not shown\n";
    }
    return out;
}

}  // namespace runner
