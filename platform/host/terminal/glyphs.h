// Code page 437 glyphs: the Unicode character the terminal shows for each of the 256 codes
// (the control codes' symbols included), and the way back for keyboard input.
#pragma once

#include <cstdint>

// The UTF-8 form of code c's glyph; writes 1 to 3 bytes to out, gives the count.
int glyphs_utf8(uint8_t code, char* out);
char32_t glyphs_unicode(uint8_t code);
// The character set the terminal takes, from the user's locale.
enum class GlyphCharset : uint8_t { utf8, latin1, ascii };
// The first of LC_ALL, LC_CTYPE and LANG that is set names it; none set is UTF-8.
GlyphCharset glyphs_locale_charset();
GlyphCharset glyphs_charset_of_locale(const char* locale);  // pure: a locale name's
// The nearest ASCII character to code c's glyph (a frame's corner '+', its lines '-' and '|').
char glyphs_ascii(uint8_t code);
// The letter of the line-drawing set (acsc's names: 'l' upper left corner, 'q' horizontal
// line, ...) that draws code c's glyph, or 0 when none does. Double lines are drawn single.
char glyphs_line_drawing(uint8_t code);

// The code page 437 code that shows this character, or -1 when none does.
// Blank and no-break space give 32 and 255; code 0 (shown as a blank) is never the answer.
int glyphs_code_for(char32_t character);
