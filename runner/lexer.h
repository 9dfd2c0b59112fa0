// The listing's tokens: names and keywords (case-insensitive, kept in lower case), numbers,
// quoted strings and symbols, each with its 1-based line and column. Comments { } and (* *)
// are passed over.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace runner {

enum class Tok : uint8_t {
    end_of_text,
    name,
    integer,  // value in `integer`, may exceed 16 bits (the parser decides)
    real,     // text in `text`
    string,   // text in `text`, quotes undone
    // Symbols.
    plus,
    minus,
    star,
    slash,
    equal,
    not_equal,
    less,
    less_equal,
    greater,
    greater_equal,
    open_paren,
    close_paren,
    open_bracket,
    close_bracket,
    dot,
    dot_dot,
    comma,
    colon,
    semicolon,
    assign,
    caret,
    // Keywords.
    kw_and,
    kw_array,
    kw_begin,
    kw_case,
    kw_const,
    kw_div,
    kw_do,
    kw_downto,
    kw_else,
    kw_end,
    kw_file,
    kw_for,
    kw_forward,
    kw_function,
    kw_goto,
    kw_if,
    kw_in,
    kw_label,
    kw_mod,
    kw_nil,
    kw_not,
    kw_of,
    kw_or,
    kw_packed,
    kw_procedure,
    kw_program,
    kw_record,
    kw_repeat,
    kw_set,
    kw_shl,
    kw_shr,
    kw_string,
    kw_then,
    kw_to,
    kw_type,
    kw_until,
    kw_uses,
    kw_var,
    kw_while,
    kw_with,
    kw_xor,
    bad,  // a character that starts no token, or an unterminated string; message in `text`
};

// The tokens' texts, each distinct one kept once and at a fixed place while the store lives.
class TokenTexts {
  public:
    TokenTexts();
    std::string_view keep(std::string_view text);
    // A name in lower case: its kept text and its kind (a reserved word's, or Tok::name).
    std::pair<std::string_view, Tok> keep_name(std::string_view name);

  private:
    std::deque<std::string> store_;  // never moves what it holds
    std::unordered_map<std::string_view, Tok> index_;
};

// A token takes 24 bytes, its text kept apart.
struct Token {
    const char* text_start = nullptr;  // in the TokenTexts given to tokenize, or a literal
    int32_t line = 1;                  // a token never spans lines
    int32_t column = 1;
    int32_t value = 0;   // an integer's value (clamped far above 32767), else the text's length
    uint16_t width = 0;  // columns, at most 65535 counted
    Tok kind = Tok::end_of_text;

    // A name in lower case, a string's characters, a real's digits, a bad token's message.
    std::string_view text() const {
        return kind == Tok::integer ? std::string_view()
                                    : std::string_view(text_start, size_t(value));
    }
    int32_t integer() const { return kind == Tok::integer ? value : 0; }
    void set_text(std::string_view t) {
        text_start = t.data();
        value = int32_t(t.size());
    }
    int end_column() const { return column + width; }  // just past the token
};
static_assert(sizeof(Token) <= 24, "tokens are copied as they are read: keep them small");

// A problem the lexer found outside any token: an unterminated comment.
struct LexProblem {
    int line;
    int column;
    std::string message;
};

// Cuts the whole source into tokens, ending with end_of_text.
std::vector<Token> tokenize(std::string_view source, std::vector<LexProblem>& problems,
                            TokenTexts& texts);

// The same tokens one at a time, as a reader asks for them, so that a long listing's tokens
// are never all kept at once. A problem is added to `problems` when the reading reaches it.
class Lexer;
class TokenReader {
  public:
    TokenReader(std::string_view source, std::vector<LexProblem>& problems, TokenTexts& texts);
    ~TokenReader();
    TokenReader(const TokenReader&) = delete;
    TokenReader& operator=(const TokenReader&) = delete;
    // The next token; at the end, the end of the text again and again.
    Token next();
    // From here on the reserved word `kind` is read as a name.
    void read_as_name(Tok kind);

  private:
    std::unique_ptr<Lexer> lexer_;
};

// How a token is named in a message: 'begin', ';', the name, "end of file".
std::string describe(const Token& token);
std::string describe(Tok kind);

}  // namespace runner
