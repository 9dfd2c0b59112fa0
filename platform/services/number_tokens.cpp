// Numbers as text in a TextFile: reading integer and real tokens, writing their forms. The
// real's own text forms and token conversion are in real.cpp; this file reads and writes them.
#include <string>

#include "io_error.h"
#include "text.h"
#include "text_file.h"

namespace {

// Characters of this code or below separate tokens (blanks, tabs and line ends among them).
constexpr int separator_limit = 32;
// The longest token each reader takes; the rest stays for the next read.
constexpr size_t integer_token_length = 32;
constexpr size_t real_token_length = 64;

int16_t low_16_bits(long long value) {
    return int16_t(uint16_t(uint64_t(value) & 0xFFFF));
}

// A number token: leading separators (line ends too) are passed over; the token runs to the
// next separator, at most `longest` characters.
std::string read_token(TextFile& f, size_t longest) {
    int c;
    while ((c = text_peek(f)) != -1 && c <= separator_limit) text_advance(f);
    std::string token;
    while (token.size() < longest && (c = text_peek(f)) != -1 && c > separator_limit) {
        token += char(c);
        text_advance(f);
    }
    return token;
}

// [+ or -] decimal digits, or $ and hexadecimal digits; at most 2147483647 in magnitude.
bool parse_integer(const std::string& token, long long& value) {
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    bool hex = i < token.size() && token[i] == '$';
    if (hex) ++i;
    if (i >= token.size()) return false;
    long long v = 0;
    for (; i < token.size(); ++i) {
        char c = token[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        v = v * (hex ? 16 : 10) + digit;
        if (v > 2147483647LL) return false;
    }
    value = negative ? -v : v;
    return true;
}

void send_text(TextFile& f, const std::string& text) {
    if (text_writable(f)) text_send(f, text.data(), text.size());
}

}  // namespace

void write_integer(TextFile& f, long value, int width) {
    write_text(f, std::to_string(value), width);
}
void write_integer(long value, int width) {
    write_integer(console_out(), value, width);
}

void write_real(TextFile& f, Real value, int width, int decimals) {
    IoGuard guard;
    if (guard.proceed()) send_text(f, real_fixed_text(value, width, decimals));
}
void write_real(Real value, int width, int decimals) {
    write_real(console_out(), value, width, decimals);
}

void write_real(TextFile& f, Real value, int width) {
    IoGuard guard;
    if (guard.proceed()) send_text(f, real_scientific_text(value, width));
}
void write_real(Real value, int width) {
    write_real(console_out(), value, width);
}

int16_t read_integer(TextFile& f) {
    IoGuard guard;
    int16_t result = 0;
    if (text_readable(f)) {
        std::string token = read_token(f, integer_token_length);
        long long value = 0;
        if (!token.empty()) {
            if (parse_integer(token, value))
                result = low_16_bits(value);
            else
                io_fail(error_code::invalid_numeric_format);
        }
    }
    return result;
}
int16_t read_integer() {
    return read_integer(console_in());
}

Real read_real(TextFile& f) {
    IoGuard guard;
    Real result;
    if (text_readable(f)) {
        std::string token = read_token(f, real_token_length);
        if (!token.empty() && real_from_text(token, result) != RealParse::ok) {
            result = Real();
            io_fail(error_code::invalid_numeric_format);
        }
    }
    return result;
}
Real read_real() {
    return read_real(console_in());
}
