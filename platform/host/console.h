// The host interface: the console. One of the seven headers through which the services
// (platform/services) reach the host, and the only ones they include:
//   host/console.h       the console's screen memory; take it, flush it, the bell
//   host/keyboard.h      a key with a time-out, the type-ahead, the break key
//   host/clock.h         the monotonic clock, sleeping, the local date and time
//   host/speaker.h       a tone until stopped
//   host/printer_port.h  printer bytes on "LPT1"
//   host/files.h         text files' bytes, by path and handle; standard input and output
//   host/launch.h        running another program on the same console
// Each is a set of plain functions, so that another host can be linked in place of the terminal
// host (host/terminal/) with the services unchanged. The host's own modules do not include each
// other across these concerns; where one needs another (the printer's wait shows the screen),
// the services give it a hook.
//
// Cells are 0-based, row-major, 80 to a row; the cursor is a 0-based screen place.
#pragma once

#include <cstdint>

#include "screen_cell.h"

inline constexpr int console_cells = screen_width * screen_height;

// The screen as the services change it. The host draws it; the services never draw.
struct ConsoleScreen {
    ScreenCell cells[console_cells];
    uint8_t cursor_x;
    uint8_t cursor_y;
    // Window scrolls since the last flush, so that the host can let its display scroll too:
    // rows scroll_top..scroll_bottom (0-based) moved up scroll_count times; -1: mixed regions.
    // The host sets scroll_count to 0 when it has drawn them.
    int8_t scroll_top;
    int8_t scroll_bottom;
    int16_t scroll_count;
};

// The console's screen, made on first use (blank, light grey on black, cursor at the upper
// left) or found where the program that started this one left it. Takes nothing else.
ConsoleScreen& console_screen();

// Takes the display and keyboard on first call (or runs without a display, headless: the final
// screen is then the program's output); later calls do nothing. The host gives it back on every
// way out by itself.
void console_take();
bool console_taken();
// Pasted text comes marked from now on (keyboard keys scan_code::paste_start and paste_end
// around it), until the display is given back.
void console_mark_pastes();
// Shift with the moving keys comes apart from them (keyboard scan codes scan_code::shift_up
// and the rest).
void console_shift_moves_apart();
// False while the display is too small for the screen (it shows a notice asking for more).
bool console_fits();
// Shows what changed on the screen, and the bells rung, now. Before every wait.
void console_flush();
// Flushes when the last flush is a while ago: a long stretch of work with no wait still shows
// its screen as it goes. Cheap enough for every character written.
void console_flush_if_due();
// Character 7: a bell sent with the next flush.
void console_ring_bell();
// Gives the display back now (modes as found, the final screen shown). Safe to call twice.
void console_release();
// The program's hang-up hook (screen.h's set_hangup_hook), for a host whose display can hang
// up; called from the signal once the display is given back.
void console_set_hangup_hook(bool (*hook)());
// The signal the hook was last called for (0: none yet).
int console_hangup_signal();

// The standard console (plain standard input and output):
// True when this program was started by the displayer on its display and shares its console:
// its standard input and output then go through the console's screen and line input.
bool console_shared_on_display();
// On a keyboard in line mode, Ctrl-Z is typed as a character (the end of the text) instead of
// suspending the program. Undone when the console is given back.
void console_keep_end_mark_key();
// True when the line mode keyboard has shown the break key's ^C on the screen itself.
bool console_line_mode_shows_break();
