// What the text-file and number services share inside the platform: the console's two files
// and the character-level reading and writing of a TextFile. Not for programs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text.h"

// The console as a text file, opened on first use.
TextFile& console_in();
TextFile& console_out();

// The next character, or -1 at the end of the text (Ctrl-Z or no more data); advance() takes it.
// Inline for what is in the buffer: printfile asks for every character.
int text_peek_refilled(TextFile& file);
inline int text_peek(TextFile& file) {
    if (file.buffer_start >= file.buffer_end) return text_peek_refilled(file);
    int c = file.buffer[file.buffer_start];
    return c == 26 ? -1 : c;  // Ctrl-Z ends the text
}
inline void text_advance(TextFile& file) {
    ++file.buffer_start;
}

// True when the file may be read (or written) now; otherwise the reason is made the pending
// error. False too while an error is pending.
bool text_readable(TextFile& file);
bool text_writable(TextFile& file);

// Sends bytes to a file opened for writing; a failure becomes the pending error.
void text_send(TextFile& file, const char* data, size_t length);
// The text right-aligned in width blanks, to a file checked with text_writable.
void text_send_padded(TextFile& file, std::string_view text, int width);
