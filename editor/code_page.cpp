// Code page 437's characters as Unicode, and the way back for what is shown.
#include "code_page.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Codes 1-31, 127 and 128-255 as Unicode; 32-126 are ASCII.
constexpr char32_t low_codes[32] = {0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
// Indexed by code - 128, so the order of the entries is the mapping itself: code 0xC9 is entry 73,
// U+2554. Every entry lies below U+10000, which utf8_of_code relies on.
constexpr char32_t high_codes[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
// high_codes[40], the entry for 0xA8, holds U+00BF.
constexpr uint8_t not_in_code_page = 0xA8;  // ¿

// Codes 1 to 31 give glyphs, not control characters: 10 becomes U+25D9, not a line feed. Code 0
// stays 0, and 127 needs its own test as it lies between the two tables.
char32_t unicode_of(uint8_t code) {
    if (code >= 128) return high_codes[code - 128];
    if (code < 32) return low_codes[code];
    if (code == 127) return 0x2302;
    return code;
}

// The way back, sorted by code point, made once.
const std::array<std::pair<char32_t, uint8_t>, 256>& by_unicode() {
    static const auto table = [] {
        std::array<std::pair<char32_t, uint8_t>, 256> t{};
        for (int c = 0; c < 256; ++c) t[size_t(c)] = {unicode_of(uint8_t(c)), uint8_t(c)};
        // Pairs compare by code point first; the binary search in code_of_utf8 needs this order.
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

// The code point at `at` and its length; 0 length when the bytes there are not UTF-8.
std::pair<char32_t, int> decode(std::string_view s, size_t at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only start overlong forms, so
    // they get length 0. Leads above 0xF4 come out as 3 here and are refused by the next test,
    // which also keeps a character cut off by the end of the text from being read past it.
    int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (lead > 0xF4 || length == 0 || at + size_t(length) > s.size()) return {0, 0};
    // The mask keeps the lead's value bits, 0x0F for three bytes. E2 95 94 starts with 2, then
    // takes in 0x15 and 0x14, giving 0x2554.
    char32_t value = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        unsigned char c = byte(at + size_t(i));
        if ((c & 0xC0) != 0x80) return {0, 0};
        value = (value << 6) | (c & 0x3F);
    }
    bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {0, 0};
    return {value, length};
}

}  // namespace

bool is_utf8(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        int length = decode(bytes, at).second;
        if (length == 0) return false;
        at += size_t(length);
    }
    return true;
}

bool is_utf8_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

int utf8_length(std::string_view bytes, size_t at) {
    // The floor of 1 lets a caller stepping by this length move past bytes that decode refuses.
    return std::max(1, decode(bytes, at).second);
}

std::string utf8_of_code(uint8_t code) {
    char32_t u = unicode_of(code);
    std::string out;
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else {
        // Three bytes are the longest form the tables need.
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
    return out;
}

uint8_t code_of_utf8(std::string_view bytes, size_t at) {
    auto [u, length] = decode(bytes, at);
    // A byte that does not decode is taken as a code itself and so keeps its own glyph. `at` must
    // lie inside bytes.
    if (length == 0) return static_cast<unsigned char>(bytes[at]);
    if (u < 0x80) return uint8_t(u);
    const auto& table = by_unicode();
    // Code 0 in the key sorts no later than any entry with the same code point, so lower_bound
    // lands on that entry if there is one.
    auto it = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, uint8_t>{u, 0});
    return it != table.end() && it->first == u ? it->second : not_in_code_page;
}
