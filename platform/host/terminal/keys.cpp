// Key decoding: terminfo's sequences, then the xterm forms with their modifier parameter
// (CSI 1;m X, CSI n;m ~, SS3 X), Alt as an Esc prefix, UTF-8 mapped to code page 437.
#include "host/terminal/keys.h"

#include <cstring>

#include "host/terminal/glyphs.h"
#include "key_codes.h"

namespace {

std::vector<KeySequence> terminal_sequences;

enum Modifier { plain, shift, ctrl, alt };

// Scan codes of the keys with a plain, Shift, Ctrl and Alt form.
struct KeyForms {
    uint8_t forms[4];
};
using namespace scan_code;
constexpr KeyForms function_key(int n) {  // F1-F10, n from 0
    return {{uint8_t(f1 + n), uint8_t(shift_f1 + n), uint8_t(ctrl_f1 + n), uint8_t(alt_f1 + n)}};
}
constexpr KeyForms function_keys[12] = {
    function_key(0),
    function_key(1),
    function_key(2),
    function_key(3),
    function_key(4),
    function_key(5),
    function_key(6),
    function_key(7),
    function_key(8),
    function_key(9),
    {{f11, shift_f11, ctrl_f11, alt_f11}},
    {{f12, shift_f12, ctrl_f12, alt_f12}},
};
// Shift on the grey keys gives their plain codes, as on the PC; the centre key has no Alt form.
constexpr KeyForms home_key{{home, home, ctrl_home, alt_home}}, up_key{{up, up, ctrl_up, alt_up}},
    page_up_key{{page_up, page_up, ctrl_page_up, alt_page_up}},
    left_key{{left, left, ctrl_left, alt_left}}, centre_key{{centre, centre, ctrl_centre, centre}},
    right_key{{right, right, ctrl_right, alt_right}}, end_key{{end, end, ctrl_end, alt_end}},
    down_key{{down, down, ctrl_down, alt_down}},
    page_down_key{{page_down, page_down, ctrl_page_down, alt_page_down}},
    insert_key{{insert, insert, ctrl_insert, alt_insert}},
    delete_key{{del, del, ctrl_del, alt_del}};

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl); Ctrl wins over Alt over Shift.
Modifier modifier_of(int parameter) {
    if (parameter < 2) return plain;
    int bits = parameter - 1;
    if (bits & 4) return ctrl;
    if (bits & 2) return alt;
    if (bits & 1) return shift;
    return plain;
}

// A program that selects with Shift and the moving keys gets codes of their own for them.
bool shift_moves_apart = false;

uint8_t with_modifier(const KeyForms& key, Modifier m) {
    if (m == shift && shift_moves_apart) {
        switch (key.forms[plain]) {
            case up:
                return shift_up;
            case down:
                return shift_down;
            case left:
                return shift_left;
            case right:
                return shift_right;
            case home:
                return shift_home;
            case end:
                return shift_end;
            default:
                break;
        }
    }
    return key.forms[m];
}

KeyDecode extended(int consumed, uint8_t scan) {
    KeyDecode d;
    d.consumed = consumed;
    d.count = 2;
    d.codes[0] = 0;
    d.codes[1] = scan;
    return d;
}

KeyDecode plain_code(int consumed, uint8_t code) {
    KeyDecode d;
    d.consumed = consumed;
    d.count = 1;
    d.codes[0] = code;
    return d;
}

KeyDecode ignored(int consumed) {
    KeyDecode d;
    d.consumed = consumed;
    return d;
}

KeyDecode wait_for_more() {
    KeyDecode d;
    d.incomplete = true;
    return d;
}

const KeyForms* key_for_letter(uint8_t final) {
    switch (final) {
        case 'A':
            return &up_key;
        case 'B':
            return &down_key;
        case 'C':
            return &right_key;
        case 'D':
            return &left_key;
        case 'E':
            return &centre_key;
        case 'H':
            return &home_key;
        case 'F':
            return &end_key;
        case 'P':
            return &function_keys[0];
        case 'Q':
            return &function_keys[1];
        case 'R':
            return &function_keys[2];
        case 'S':
            return &function_keys[3];
        default:
            return nullptr;
    }
}

const KeyForms* key_for_tilde(int number) {
    switch (number) {
        case 1:
        case 7:
            return &home_key;
        case 2:
            return &insert_key;
        case 3:
            return &delete_key;
        case 4:
        case 8:
            return &end_key;
        case 5:
            return &page_up_key;
        case 6:
            return &page_down_key;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return &function_keys[number - 11];
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return &function_keys[number - 12];
        case 23:
        case 24:
            return &function_keys[number - 13];
        default:
            return nullptr;
    }
}

// Alt with a letter or digit, as an Esc prefix.
int alt_scan_code(uint8_t c) {
    static const char letters[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
    if (c >= 'A' && c <= 'Z') c = uint8_t(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') {
        for (int i = 0; i < int(sizeof letters); ++i)
            if (letters[i] == char(c)) return alt_q + i;
    }
    if (c >= '1' && c <= '9') return alt_1 + (c - '1');
    if (c == '0') return alt_0;
    if (c == '-') return alt_minus;
    if (c == '=') return alt_equals;
    return -1;
}

// The control strings a terminal may send (answers to queries, pastes): OSC (Esc ]), DCS
// (Esc P), SOS (Esc X), PM (Esc ^) and APC (Esc _), each ended by BEL or ST (Esc \).
bool starts_control_string(uint8_t second) {
    return second == ']' || second == 'P' || second == 'X' || second == '^' || second == '_';
}

// Swallows a whole control string. One cut short by another Esc ends before it; one still
// open when no more bytes come is dropped as far as it goes, except a bare Esc P, which is
// Alt-P typed.
KeyDecode decode_control_string(const uint8_t* bytes, int length, bool more_may_come) {
    for (int i = 2; i < length; ++i) {
        if (bytes[i] == 0x07) return ignored(i + 1);
        if (bytes[i] != key_code::esc) continue;
        if (i + 1 >= length) break;
        return ignored(bytes[i + 1] == '\\' ? i + 2 : i);
    }
    if (more_may_come) return wait_for_more();
    if (length == 2 && bytes[1] == 'P') return extended(2, uint8_t(alt_scan_code('p')));
    return ignored(length);
}

// CSI (Esc [) and SS3 (Esc O) sequences. bytes[0] is Esc.
KeyDecode decode_sequence(const uint8_t* bytes, int length, bool more_may_come) {
    bool ss3 = bytes[1] == 'O';
    int i = 2;
    // An X10 mouse report: Esc [ M and three bytes of button and place, whatever they are.
    if (!ss3 && bytes[2] == 'M') {
        constexpr int report = 6;
        if (length < report) return more_may_come ? wait_for_more() : ignored(length);
        return ignored(report);
    }
    // The Linux console's F1-F5: Esc [ [ A .. E.
    if (!ss3 && i < length && bytes[i] == '[') {
        if (i + 1 >= length) return more_may_come ? wait_for_more() : ignored(length);
        uint8_t f = bytes[i + 1];
        if (f >= 'A' && f <= 'E') return extended(i + 2, function_keys[f - 'A'].forms[plain]);
        return ignored(i + 2);
    }
    int parameters[4] = {0, 0, 0, 0};
    int count = 0;
    bool any_digit = false;
    while (i < length) {
        uint8_t c = bytes[i];
        if (c >= '0' && c <= '9') {
            if (count < 4 && parameters[count] < 1000)
                parameters[count] = parameters[count] * 10 + (c - '0');
            any_digit = true;
            ++i;
        } else if (c == ';') {
            if (count < 4) ++count;
            ++i;
        } else if (c >= 0x20 && c < 0x40) {
            ++i;  // other parameter and intermediate bytes
        } else {
            break;
        }
    }
    if (i >= length) return more_may_come ? wait_for_more() : ignored(length);
    uint8_t final = bytes[i];
    int consumed = i + 1;
    if (final < 0x40 || final > 0x7E) return ignored(i);  // not a sequence after all
    int total = any_digit || count > 0 ? count + 1 : 0;
    if (final == '~') {
        if (parameters[0] == 200 && total == 1) return extended(consumed, scan_code::paste_start);
        if (parameters[0] == 201 && total == 1) return extended(consumed, scan_code::paste_end);
        const KeyForms* key = key_for_tilde(parameters[0]);
        if (!key) return ignored(consumed);
        return extended(consumed, with_modifier(*key, modifier_of(total > 1 ? parameters[1] : 1)));
    }
    if (final == 'Z') return extended(consumed, shift_tab);
    // The keypad in application mode (SS3 j-y, M, X): its digits, signs and Enter are the
    // keys of the main keyboard.
    if (ss3) {
        static const char keypad[] = "*+,-./0123456789";  // SS3 j .. y
        if (final >= 'j' && final <= 'y') return plain_code(consumed, uint8_t(keypad[final - 'j']));
        if (final == 'M') return plain_code(consumed, key_code::enter);
        if (final == 'X') return plain_code(consumed, '=');
    }
    const KeyForms* key = key_for_letter(final);
    if (!key) return ignored(consumed);
    // CSI 1;m X carries the modifier in its second parameter; SS3 m X in its first.
    int modifier = total > 1 ? parameters[1] : (ss3 && total == 1 ? parameters[0] : 1);
    return extended(consumed, with_modifier(*key, modifier_of(modifier)));
}

// A terminal-described sequence matching the start of the buffer, or a prefix of one.
bool match_terminal_sequence(const uint8_t* bytes, int length, KeyDecode& result,
                             bool more_may_come) {
    bool prefix = false;
    for (const KeySequence& s : terminal_sequences) {
        int n = int(s.bytes.size());
        if (n == 0) continue;
        if (length >= n && std::memcmp(bytes, s.bytes.data(), size_t(n)) == 0) {
            result = s.plain ? plain_code(n, s.scan_code) : extended(n, s.scan_code);
            return true;
        }
        if (length < n && std::memcmp(bytes, s.bytes.data(), size_t(length)) == 0) prefix = true;
    }
    if (prefix && more_may_come) {
        result = wait_for_more();
        return true;
    }
    return false;
}

// Characters the code page lacks that text copied from a web page or a word processor is full
// of, typed as the plain ones they stand for: a listing pasted with curly quotes or a long
// dash would lose them, and its strings with them.
int stand_in_for(char32_t u) {
    switch (u) {
        case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: return '\'';
        case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: return '"';
        case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2212: return '-';
        default: return -1;
    }
}

KeyDecode decode_utf8(const uint8_t* bytes, int length, bool more_may_come) {
    uint8_t lead = bytes[0];
    int need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (need == 0 || lead >= 0xF8) return ignored(1);  // a stray continuation or bad lead byte
    char32_t u = lead & (0x7F >> need);
    for (int k = 1; k < need; ++k) {
        if (k >= length) return more_may_come ? wait_for_more() : ignored(length);
        if ((bytes[k] & 0xC0) != 0x80) return ignored(k);
        u = (u << 6) | (bytes[k] & 0x3F);
    }
    int code = glyphs_code_for(u);
    if (code < 0) code = stand_in_for(u);
    if (code < 0) return ignored(need);
    return plain_code(need, uint8_t(code));
}

}  // namespace

namespace {
GlyphCharset typed_charset = GlyphCharset::utf8;
}  // namespace

void keys_set_shift_moves_apart(bool apart) {
    shift_moves_apart = apart;
}

void keys_set_charset(GlyphCharset charset) {
    typed_charset = charset;
}

void keys_set_terminal_sequences(std::vector<KeySequence> sequences) {
    terminal_sequences = std::move(sequences);
}

void keys_load_terminal_sequences(std::string (*lookup)(const char* capability)) {
    using namespace scan_code;
    // kf11 and kf12 are F11 and F12; kf13-kf22 the shifted F1-F10, as xterm describes them.
    static const struct {
        const char* capability;
        uint8_t scan_code;
    } keys[] = {
        {"kf1", f1},
        {"kf2", f1 + 1},
        {"kf3", f1 + 2},
        {"kf4", f1 + 3},
        {"kf5", f1 + 4},
        {"kf6", f1 + 5},
        {"kf7", f1 + 6},
        {"kf8", f1 + 7},
        {"kf9", f1 + 8},
        {"kf10", f10},
        {"kf11", f11},
        {"kf12", f12},
        {"kf13", shift_f1},
        {"kf14", shift_f1 + 1},
        {"kf15", shift_f1 + 2},
        {"kf16", shift_f1 + 3},
        {"kf17", shift_f1 + 4},
        {"kf18", shift_f1 + 5},
        {"kf19", shift_f1 + 6},
        {"kf20", shift_f1 + 7},
        {"kf21", shift_f1 + 8},
        {"kf22", shift_f1 + 9},
        {"kcuu1", up},
        {"kcud1", down},
        {"kcub1", left},
        {"kcuf1", right},
        {"khome", home},
        {"kend", end},
        {"kpp", page_up},
        {"knp", page_down},
        {"kich1", insert},
        {"kdch1", del},
    };
    std::vector<KeySequence> sequences;
    for (const auto& k : keys) {
        std::string bytes = lookup(k.capability);
        if (bytes.size() > 1 && bytes[0] == '\x1b') sequences.push_back({bytes, k.scan_code});
    }
    // The keypad's Enter is Enter.
    std::string enter = lookup("kent");
    if (enter.size() > 1 && enter[0] == '\x1b') sequences.push_back({enter, key_code::enter, true});
    keys_set_terminal_sequences(std::move(sequences));
}

KeyDecode keys_decode(const uint8_t* bytes, int length, bool more_may_come) {
    if (length <= 0) return more_may_come ? wait_for_more() : KeyDecode{};
    uint8_t c = bytes[0];
    if (c == key_code::esc) {
        KeyDecode d;
        if (match_terminal_sequence(bytes, length, d, more_may_come)) return d;
        if (length == 1) return more_may_come ? wait_for_more() : plain_code(1, key_code::esc);
        if (starts_control_string(bytes[1]))
            return decode_control_string(bytes, length, more_may_come);
        if (bytes[1] == '[' || bytes[1] == 'O') {
            if (length == 2 && more_may_come) return wait_for_more();
            if (length == 2) return plain_code(1, key_code::esc);
            return decode_sequence(bytes, length, more_may_come);
        }
        int scan = alt_scan_code(bytes[1]);
        if (scan >= 0) return extended(2, uint8_t(scan));
        return plain_code(1, key_code::esc);
    }
    if (c == 0x7F) return plain_code(1, 8);  // the Backspace key of most terminals
    // Keys typed before the terminal left line mode arrive with Enter made a line feed.
    if (c == '\n') return plain_code(1, 13);
    if (c < 0x80) return plain_code(1, c);
    if (typed_charset == GlyphCharset::latin1) {
        int code = glyphs_code_for(char32_t(c));
        return code < 0 ? ignored(1) : plain_code(1, uint8_t(code));
    }
    if (typed_charset == GlyphCharset::ascii) return ignored(1);
    return decode_utf8(bytes, length, more_may_come);
}
