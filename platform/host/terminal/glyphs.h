// Code page 437 glyphs: the Unicode character the terminal shows for each of the 256 codes
// (the control codes' symbols included), and the way back for keyboard input.
#pragma once

#include <cstdint>

// The UTF-8 form of code c's glyph; writes 1 to 3 bytes to out, gives the count.
int glyphs_utf8(uint8_t code, char* out);
char32_t glyphs_unicode(uint8_t code);
// The code page 437 code that shows this character, or -1 when none does.
// Blank and no-break space give 32 and 255; code 0 (shown as a blank) is never the answer.
int glyphs_code_for(char32_t character);
