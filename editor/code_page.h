// The PC's code page 437 and UTF-8: a file that is UTF-8 (or ASCII) is edited as UTF-8, each
// character one cell on the console, shown by its code page 437 glyph; a character typed (the
// console gives its code page 437 code) goes in as its UTF-8 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Every byte sequence is a whole UTF-8 character (no overlong forms, no surrogates).
bool is_utf8(std::string_view bytes);
// The bytes of one UTF-8 character starting at `at`: 1 for ASCII and for a stray byte.
int utf8_length(std::string_view bytes, size_t at);
bool is_utf8_continuation(char c);
// The UTF-8 bytes of a code page 437 code's character.
std::string utf8_of_code(uint8_t code);
// The code page 437 code that shows a UTF-8 character (the one at `at`); a character the code
// page lacks shows as an inverted question mark.
uint8_t code_of_utf8(std::string_view bytes, size_t at);
