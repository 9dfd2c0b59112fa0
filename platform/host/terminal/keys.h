// Terminal input to PC key codes. A plain key gives its code page 437 code; an extended key
// gives 0 and then its scan code. Pure functions over a byte buffer, so they can be tested
// and fuzzed without a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/terminal/glyphs.h"

struct KeyDecode {
    int consumed = 0;  // bytes used; 0 with incomplete set means wait for more
    int count = 0;     // codes produced: 0 (ignored input), 1 or 2
    uint8_t codes[2] = {0, 0};
    bool incomplete = false;
};

// A sequence the terminal's own description names for a key, with the scan code it stands
// for (terminfo's kf1, kcuu1 and so on), tried before the common xterm forms.
struct KeySequence {
    std::string bytes;
    uint8_t scan_code;
    bool plain = false;  // the key is the plain code scan_code (kent: Enter), not an extended one
};
void keys_set_terminal_sequences(std::vector<KeySequence> sequences);
// Sets them from the description's key capabilities (kf1-kf22, the arrows, kpp, knp, ...):
// lookup gives a capability's bytes, "" when absent. Single bytes (a Backspace described as
// a key, say) stay plain characters.
void keys_load_terminal_sequences(std::string (*lookup)(const char* capability));

// Shift with an arrow, Home or End: scan_code::shift_up and the rest (no PC keys) instead of
// the plain key's code, as the PC gives it; for a program that selects with them.
void keys_set_shift_moves_apart(bool apart);

// Typed characters beyond ASCII in the locale's set: UTF-8 (the default), Latin-1, or none
// (ASCII: such bytes are ignored).
void keys_set_charset(GlyphCharset charset);

// Decodes the first key in bytes[0..length). With more_may_come false, a prefix that could
// still grow (a lone Esc, half a sequence) is taken as what it is so far.
KeyDecode keys_decode(const uint8_t* bytes, int length, bool more_may_come);
