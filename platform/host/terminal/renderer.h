// The renderer: turns the console memory into the bytes that make the terminal show it.
// It keeps the shadow of what the terminal shows (in the console memory, so that the next
// program to draw starts from it) and sends only the differences: cursor moves, colour changes
// and the UTF-8 glyphs of changed cells. Sequences come from terminfo, sent as its output
// routine sends them (host/terminfo.h); a terminal without colours gets bold, reverse and blink.
// Screen places here are 0-based.
#pragma once

#include <string>

#include "host/terminal/console_memory.h"
#include "host/terminal/glyphs.h"

// Reads the terminal's description (TERM) once; false when there is none, and a plain
// xterm-like set of sequences is used instead.
bool renderer_load(int fd);
// False when the description read has no cursor addressing (dumb, an editor's shell buffer):
// nothing can be drawn there. True without a description: the built-in sequences place it.
bool renderer_can_place_cursor();

// The character set the glyphs are sent in: UTF-8 (the default), or for a locale of another
// set its own bytes (Latin-1) and the description's line-drawing set (acsc), else the nearest
// ASCII, as ncurses draws them.
void renderer_set_charset(GlyphCharset charset);

// Appends to out what the terminal needs to show memory, and updates the shadow.
// A terminal too small for the screen gets a one-line notice instead, and the shadow is
// marked unknown so that everything is repainted once it fits.
void renderer_frame(ConsoleMemory& memory, int terminal_columns, int terminal_rows,
                    std::string& out);
void renderer_bell(std::string& out);

// Sequences for taking and giving back the terminal.
void renderer_enter(std::string& out);  // alternate screen, cursor visible
void renderer_leave(std::string& out);  // colours reset, normal screen
// The final screen as text on the normal screen: the rows in use, in their colours, each
// ended by CR LF. A black screen gives nothing. Uses no allocation beyond out's capacity,
// so a signal handler may call it with a reserved string.
void renderer_final_screen(const ConsoleMemory& memory, std::string& out);
// The same screen as plain UTF-8 lines, trailing blanks and blank rows at the end dropped.
void renderer_plain_text(const ConsoleMemory& memory, std::string& out);
