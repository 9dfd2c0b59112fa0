// The listing's tokens. Columns count bytes from 1; a tab counts as one column, and the error
// report copies tabs into its caret line so that the caret still stands under the place.
#include "lexer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <unordered_map>
#include <utility>

namespace runner {

namespace {

// Turns the source text into tokens, either all at once through tokenize or one by one through
// TokenReader; both drive the same Lexer. Each call of next skips space and comments, notes the
// place, lets scan consume one token and then measures its width. Names and built texts are kept
// in a TokenTexts, which also knows the reserved words, so one lookup gives both the lasting text
// and the kind. Malformed input becomes a token of kind bad whose text is the message, while an
// unclosed comment goes to the problems list. The describe functions word a token or kind for
// messages.
struct Keyword {
    const char* text;
    Tok kind;
};
// The spellings must be lower case, because scan lowers a word before looking it up.
const Keyword keywords[] = {
    {"and", Tok::kw_and},
    {"array", Tok::kw_array},
    {"begin", Tok::kw_begin},
    {"case", Tok::kw_case},
    {"const", Tok::kw_const},
    {"div", Tok::kw_div},
    {"do", Tok::kw_do},
    {"downto", Tok::kw_downto},
    {"else", Tok::kw_else},
    {"end", Tok::kw_end},
    {"file", Tok::kw_file},
    {"for", Tok::kw_for},
    {"forward", Tok::kw_forward},
    {"function", Tok::kw_function},
    {"goto", Tok::kw_goto},
    {"if", Tok::kw_if},
    {"in", Tok::kw_in},
    {"label", Tok::kw_label},
    {"mod", Tok::kw_mod},
    {"nil", Tok::kw_nil},
    {"not", Tok::kw_not},
    {"of", Tok::kw_of},
    {"or", Tok::kw_or},
    {"packed", Tok::kw_packed},
    {"procedure", Tok::kw_procedure},
    {"program", Tok::kw_program},
    {"record", Tok::kw_record},
    {"repeat", Tok::kw_repeat},
    {"set", Tok::kw_set},
    {"shl", Tok::kw_shl},
    {"shr", Tok::kw_shr},
    {"string", Tok::kw_string},
    {"then", Tok::kw_then},
    {"to", Tok::kw_to},
    {"type", Tok::kw_type},
    {"until", Tok::kw_until},
    {"uses", Tok::kw_uses},
    {"var", Tok::kw_var},
    {"while", Tok::kw_while},
    {"with", Tok::kw_with},
    {"xor", Tok::kw_xor},
};

// Gives nullptr for a kind without a fixed symbol; describe relies on that to go on to the
// reserved words.
const char* symbol_text(Tok kind) {
    switch (kind) {
        case Tok::plus:
            return "+";
        case Tok::minus:
            return "-";
        case Tok::star:
            return "*";
        case Tok::slash:
            return "/";
        case Tok::equal:
            return "=";
        case Tok::not_equal:
            return "<>";
        case Tok::less:
            return "<";
        case Tok::less_equal:
            return "<=";
        case Tok::greater:
            return ">";
        case Tok::greater_equal:
            return ">=";
        case Tok::open_paren:
            return "(";
        case Tok::close_paren:
            return ")";
        case Tok::open_bracket:
            return "[";
        case Tok::close_bracket:
            return "]";
        case Tok::dot:
            return ".";
        case Tok::dot_dot:
            return "..";
        case Tok::comma:
            return ",";
        case Tok::colon:
            return ":";
        case Tok::semicolon:
            return ";";
        case Tok::assign:
            return ":=";
        case Tok::caret:
            return "^";
        default:
            return nullptr;
    }
}

// Plain ASCII ranges, so the locale has no say; bytes of accented letters fail here and reach the
// end of scan.
bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

class Lexer {
  public:
    // A Ctrl-Z ends the text, as in every text file of the disk.
    Lexer(std::string_view source, std::vector<LexProblem>& problems, TokenTexts& texts)
        : src_(source.substr(0, source.find('\x1a'))), problems_(problems), texts_(texts) {}

    // The list ends with a single end_of_text token. The loop is sure to get there because scan
    // consumes at least one byte each time.
    std::vector<Token> run() {
        std::vector<Token> tokens;
        // Never more tokens than characters, and pages never written are never resident: no
        // copy as the list grows.
        tokens.reserve(src_.size() + 1);
        for (;;) {
            tokens.push_back(next());
            if (tokens.back().kind == Tok::end_of_text) return tokens;
        }
    }

    // The next token; at the end, the end of the text again and again.
    Token next() {
        skip_space_and_comments();
        Token t;
        // The place is read after the skipping, so it is that of the token's first character.
        t.line = line_;
        t.column = column();
        if (pos_ >= src_.size()) return t;
        scan(t);
        // No token runs across a line end, so the difference of columns is its length in bytes:
        // from column 5 to column 8 gives 3. Longer tokens than 65535 are capped to fit the field.
        t.width = uint16_t(std::min(column() - t.column, 65535));
        // Relies on the order of Tok: the reserved words lie between caret and bad. scan has
        // already set the text, so only the kind changes, and the shared texts_ keeps the word as
        // reserved for other lexers.
        if (t.kind > Tok::caret && t.kind < Tok::bad &&
            read_as_name_[size_t(t.kind) - size_t(Tok::caret)])
            t.kind = Tok::name;
        return t;
    }

    void read_as_name(Tok kind) {
        // Other kinds are ignored, which also keeps the index inside the array.
        if (kind > Tok::caret && kind < Tok::bad)
            read_as_name_[size_t(kind) - size_t(Tok::caret)] = true;
    }

  private:
    int column() const { return int(pos_ - line_start_) + 1; }
    // Reading past the end gives '\0', so looking ahead needs no bounds check of its own.
    char at(size_t i) const { return i < src_.size() ? src_[i] : '\0'; }

    // Needs pos_ inside the text. This is where lines are counted, so code that moves pos_
    // directly must not pass a line end.
    void advance() {
        if (src_[pos_] == '\n') {
            ++line_;
            line_start_ = pos_ + 1;
        }
        ++pos_;
    }

    void skip_space_and_comments() {
        while (pos_ < src_.size()) {
            char c = src_[pos_];
            if (c == '{' || (c == '(' && at(pos_ + 1) == '*')) {
                // Kept from before the opening mark, since a comment that never closes is reported
                // where it began, not at the end of the text.
                int line = line_, col = column();
                bool brace = c == '{';
                advance();
                // Both characters of the opening are passed before the search, so the star in
                // "(*)" cannot serve as part of the closing mark.
                if (!brace) advance();
                bool closed = false;
                while (pos_ < src_.size()) {
                    // A comment closes only with the mark that matches its opening, and there is
                    // no nesting: "{ (* }" is complete at the brace.
                    if (brace && src_[pos_] == '}') {
                        advance();
                        closed = true;
                        break;
                    }
                    if (!brace && src_[pos_] == '*' && at(pos_ + 1) == ')') {
                        advance();
                        advance();
                        closed = true;
                        break;
                    }
                    advance();
                }
                if (!closed) problems_.push_back({line, col, "comment not closed"});
            } else if (c == '/' && at(pos_ + 1) == '/') {
                // To the end of the line.
                while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
            } else if (uint8_t(c) <= ' ') {
                // Control characters count as space too. The cast in the test keeps bytes above
                // 127 out of this branch where char is signed.
                advance();
            } else {
                return;
            }
        }
    }

    // Called with pos_ on a character that is neither space nor the start of a comment. The order
    // of the cases matters: pairs of symbols are tried before single ones, and what nothing
    // accepts becomes bad.
    void scan(Token& t) {
        char c = src_[pos_];
        if (is_letter(c)) {
            word_.clear();
            while (pos_ < src_.size() && (is_letter(src_[pos_]) || is_digit(src_[pos_]))) {
                char l = src_[pos_];
                // Case is dropped here, so "Begin" and "BEGIN" both become "begin".
                word_ += l >= 'A' && l <= 'Z' ? char(l - 'A' + 'a') : l;
                ++pos_;  // never a line end
            }
            // The token takes the view that texts_ gives back, not one of word_, which the next
            // name overwrites.
            auto [text, kind] = texts_.keep_name(word_);
            t.kind = kind;
            t.set_text(text);
            return;
        }
        if (std::isdigit(uint8_t(c))) {
            scan_number(t);
            return;
        }
        if (c == '$') {
            advance();
            int64_t value = 0;
            int digits = 0;
            while (std::isxdigit(uint8_t(at(pos_)))) {
                char d = char(std::tolower(uint8_t(src_[pos_])));
                // Digits stop counting once the value reaches 2^40, so an int64_t cannot overflow,
                // yet they are still consumed as part of the token. $FF goes 15, then 15 * 16 + 15
                // = 255.
                if (value < (int64_t(1) << 40))
                    value = value * 16 + (d <= '9' ? d - '0' : d - 'a' + 10);
                ++digits;
                advance();
            }
            t.kind = digits ? Tok::integer : Tok::bad;
            t.value = clamped(value);
            if (!digits) t.set_text("'$' must be followed by hexadecimal digits");
            return;
        }
        if (c == '\'' || c == '#') {
            scan_string(t);
            return;
        }
        static const std::pair<const char*, Tok> two[] = {
            {"<>", Tok::not_equal}, {"<=", Tok::less_equal}, {">=", Tok::greater_equal},
            {"..", Tok::dot_dot},   {":=", Tok::assign},
        };
        // Longest first: otherwise ":=" would come out as a colon and an equal sign.
        for (auto& [text, kind] : two) {
            if (c == text[0] && at(pos_ + 1) == text[1]) {
                advance();
                advance();
                t.kind = kind;
                return;
            }
        }
        static const std::pair<char, Tok> one[] = {
            {'+', Tok::plus},         {'-', Tok::minus},         {'*', Tok::star},
            {'/', Tok::slash},        {'=', Tok::equal},         {'<', Tok::less},
            {'>', Tok::greater},      {'(', Tok::open_paren},    {')', Tok::close_paren},
            {'[', Tok::open_bracket}, {']', Tok::close_bracket}, {'.', Tok::dot},
            {',', Tok::comma},        {':', Tok::colon},         {';', Tok::semicolon},
            {'^', Tok::caret},
        };
        for (auto& [ch, kind] : one) {
            if (c == ch) {
                advance();
                t.kind = kind;
                // Comparisons of other languages: one error that says what to write.
                if (kind == Tok::equal && at(pos_) == '=') {
                    advance();
                    t.kind = Tok::bad;
                    t.set_text("'==' is not in this language: write '=' to compare");
                }
                return;
            }
        }
        t.kind = Tok::bad;
        if (c == '!' && at(pos_ + 1) == '=') {
            advance();
            advance();
            t.set_text("'!=' is not in this language: write '<>' for 'not equal'");
            return;
        }
        // Only the quote itself is consumed; what follows it is read as ordinary tokens.
        if (c == '"') {
            t.set_text("strings are written between single quotes: 'like this'");
            advance();
            return;
        }
        // A letter of UTF-8 (two to four bytes): one token, shown as it was written.
        size_t bytes = uint8_t(c) >= 0xF0 ? 4 : uint8_t(c) >= 0xE0 ? 3 : uint8_t(c) >= 0xC2 ? 2 : 1;
        // Lead bytes C2 to F4 announce two to four bytes, and all of them must lie inside the
        // text. Stray continuation bytes and other values are reported one byte at a time.
        bool sequence = bytes > 1 && uint8_t(c) < 0xF5 && pos_ + bytes <= src_.size();
        for (size_t k = 1; sequence && k < bytes; ++k) {
            // Each further byte must have the form 10xxxxxx. For C3 A9, A9 & C0 is 80, so the two
            // bytes make one token.
            sequence = (uint8_t(src_[pos_ + k]) & 0xC0) == 0x80;
        }
        if (sequence) {
            // The message is built in a temporary string, so it is kept in texts_ for the token to
            // view; the literal messages need no such step.
            t.set_text(keep("'" + std::string(src_.substr(pos_, bytes)) +
                            "' cannot be part of a name: names are the letters a to z, digits "
                            "and '_'"));
            pos_ += bytes;
            return;
        }
        char shown[48];
        if (uint8_t(c) >= 32 && uint8_t(c) < 127) {
            std::snprintf(shown, sizeof shown, "unexpected character '%c'", c);
        } else {
            // The cast shows the code as 0 to 255, not as a negative number where char is signed.
            std::snprintf(shown, sizeof shown, "unexpected character (code %d)", uint8_t(c));
        }
        t.set_text(keep(shown));
        advance();
    }

    void scan_number(Token& t) {
        size_t start = pos_;
        int64_t value = 0;
        while (std::isdigit(uint8_t(at(pos_)))) {
            // The same cap as for hexadecimal digits: later digits are consumed but no longer
            // change the value, which clamped brings down anyway.
            if (value < (int64_t(1) << 40)) value = value * 10 + (src_[pos_] - '0');
            advance();
        }
        bool is_real = false;
        // "1..5" is a range, not a real.
        if (at(pos_) == '.' && std::isdigit(uint8_t(at(pos_ + 1)))) {
            is_real = true;
            advance();
            while (std::isdigit(uint8_t(at(pos_)))) advance();
        }
        if (at(pos_) == 'e' || at(pos_) == 'E') {
            // Looks ahead with k before consuming anything, so an 'e' without digits is left for
            // the next token: "2else" gives the integer 2 and then the word else.
            size_t k = pos_ + 1;
            if (at(k) == '+' || at(k) == '-') ++k;
            if (std::isdigit(uint8_t(at(k)))) {
                is_real = true;
                while (pos_ < k) advance();
                while (std::isdigit(uint8_t(at(pos_)))) advance();
            }
        }
        if (is_real) {
            t.kind = Tok::real;
            // A real is handed on as written, without being converted here.
            t.set_text(keep(std::string(src_.substr(start, pos_ - start))));
        } else {
            t.kind = Tok::integer;
            t.value = clamped(value);
        }
    }

    // 'text' with '' for a quote, and #code characters, joined: 'It''s'#13#10'ok'.
    void scan_string(Token& t) {
        std::string text;
        // Each round reads one quoted piece or one #code; the string ends at the first character
        // that starts neither, so even a space between pieces ends it.
        for (;;) {
            if (at(pos_) == '\'') {
                advance();
                for (;;) {
                    // The line end is not consumed, so reading goes on normally with the next
                    // line.
                    if (pos_ >= src_.size() || src_[pos_] == '\n' || src_[pos_] == '\r') {
                        t.kind = Tok::bad;
                        t.set_text("string not closed on its line");
                        return;
                    }
                    if (src_[pos_] == '\'') {
                        // A doubled quote stands for one and does not close the piece: '''' is a
                        // string of one quote, while '' is empty.
                        if (at(pos_ + 1) == '\'') {
                            text += '\'';
                            advance();
                            advance();
                            continue;
                        }
                        advance();
                        break;
                    }
                    text += src_[pos_];
                    advance();
                }
            } else if (at(pos_) == '#') {
                advance();
                int value = 0, digits = 0;
                while (std::isdigit(uint8_t(at(pos_)))) {
                    // Stops growing at 1000 or more, which is enough to fail the test for 255
                    // without overflowing: #999999 stays at 9999.
                    if (value < 1000) value = value * 10 + (src_[pos_] - '0');
                    ++digits;
                    advance();
                }
                if (!digits || value > 255) {
                    t.kind = Tok::bad;
                    t.set_text("'#' must be followed by a character code 0 to 255");
                    return;
                }
                text += char(value);
            } else {
                break;
            }
        }
        t.kind = Tok::string;
        t.set_text(keep(std::move(text)));
    }

    std::string_view keep(std::string_view text) { return texts_.keep(text); }
    // Limits to 2^30, so every larger number gives the same value: 5000000000 becomes 1073741824.
    static int32_t clamped(int64_t value) {
        return int32_t(value < (int64_t(1) << 30) ? value : int64_t(1) << 30);
    }

    // A view, so the source text must outlive the lexer; the same goes for the two references
    // below.
    std::string_view src_;
    std::vector<LexProblem>& problems_;
    TokenTexts& texts_;
    std::string word_;  // the name being read
    size_t pos_ = 0;
    size_t line_start_ = 0;
    int line_ = 1;
    // Reserved words read as names from here on (by their place after Tok::caret).
    bool read_as_name_[size_t(Tok::bad) - size_t(Tok::caret)] = {};
};

TokenReader::TokenReader(std::string_view source, std::vector<LexProblem>& problems,
                         TokenTexts& texts)
    : lexer_(std::make_unique<Lexer>(source, problems, texts)) {}
// Defined here because destroying the unique_ptr needs the full Lexer class, which only this file
// has.
TokenReader::~TokenReader() = default;
Token TokenReader::next() {
    return lexer_->next();
}
// Affects tokens not yet read; those already handed out keep their kind.
void TokenReader::read_as_name(Tok kind) {
    lexer_->read_as_name(kind);
}

// The reserved words go in first with their own kinds, so keep_name finds them before it could add
// them as names.
TokenTexts::TokenTexts() {
    for (const Keyword& k : keywords) index_.emplace(k.text, k.kind);
}

// Shares the index with names, so equal texts are stored once; the kind is dropped because it
// means nothing for a string or a message.
std::string_view TokenTexts::keep(std::string_view text) {
    return keep_name(text).first;
}

std::pair<std::string_view, Tok> TokenTexts::keep_name(std::string_view name) {
    auto found = index_.find(name);
    if (found != index_.end()) return {found->first, found->second};
    // The index and the tokens view the string in store_, not the caller's, so strings already
    // stored must not move when more are added.
    std::string_view kept = store_.emplace_back(name);
    index_.emplace(kept, Tok::name);
    return {kept, Tok::name};
}

// The lexer is gone on return, but the tokens still view strings held by texts, which must
// therefore outlive them.
std::vector<Token> tokenize(std::string_view source, std::vector<LexProblem>& problems,
                            TokenTexts& texts) {
    return Lexer(source, problems, texts).run();
}

std::string describe(Tok kind) {
    if (kind == Tok::end_of_text) return "the end of the file";
    if (kind == Tok::name) return "a name";
    if (kind == Tok::integer || kind == Tok::real) return "a number";
    if (kind == Tok::string) return "a string";
    // Symbols are tried first, then the reserved words; a kind found in neither, such as bad,
    // falls through to the last line.
    if (const char* s = symbol_text(kind)) return std::string("'") + s + "'";
    for (const Keyword& k : keywords) {
        if (k.kind == kind) return std::string("'") + k.text + "'";
    }
    return "a character";
}

std::string describe(const Token& token) {
    // A name is quoted in the lower-case form that scan gave it.
    if (token.kind == Tok::name) return "'" + std::string(token.text()) + "'";
    return describe(token.kind);
}

}  // namespace runner
