// The browser host's console, keyboard and sleeps (host/console.h, host/keyboard.h,
// clock_sleep_ms of host/clock.h): the console's screen is a block of the WebAssembly memory
// that the page draws from, and taking, flushing, keys, sleeps and the break key are a
// conversation with the page through web_bridge.h. There is one program at a time and one
// screen, so a program run from the displayer finds the displayer's screen as it is.
// Cells are 0-based, 80 to a row; the cursor is a 0-based screen place.
#include "host_web/web_console.h"

#include <emscripten.h>

#include "host/clock.h"
#include "host/console.h"
#include "host/keyboard.h"
#include "host_web/web_bridge.h"

extern "C" {
volatile int32_t web_break_flag = 0;
}

namespace {

// A long stretch of work with no wait still shows its screen, and lets the page take keys
// (the break key among them), this often.
constexpr double yield_interval_ms = 40.0;
// The clock is read once in this many calls of console_flush_if_due (made for every character
// written and on every backward jump of a listing being run).
constexpr int calls_between_clock_reads = 256;

// The browser host's state.
struct WebConsole {
    ConsoleScreen screen{};        // what the page draws
    bool screen_made = false;      // screen holds the blank start
    bool taken = false;            // the page has been told the console is in use
    int pending_bells = 0;         // bells rung since the last flush
    double last_yield_ms = 0.0;    // when the page last ran
    bool frames_held = false;      // web_console_hold_frames
    int bells_before_hold = 0;     // the bells pending when the hold began
    int calls_to_clock = 0;        // console_flush_if_due calls left before the next clock read
    int programs_running = 0;      // programs run from the displayer, in progress
} web;

}  // namespace

ConsoleScreen& console_screen() {
    if (!web.screen_made) {
        web.screen_made = true;
        for (ScreenCell& c : web.screen.cells) c = {' ', 0x07};
    }
    return web.screen;
}

// The page reads the screen straight from the memory.
extern "C" EMSCRIPTEN_KEEPALIVE ScreenCell* web_cells() {
    return console_screen().cells;
}
extern "C" EMSCRIPTEN_KEEPALIVE uint8_t* web_cursor() {
    return &console_screen().cursor_x;  // the column, then the row
}
extern "C" EMSCRIPTEN_KEEPALIVE volatile int32_t* web_break_flag_address() {
    return &web_break_flag;
}

void web_console_program_starts() {
    ++web.programs_running;
}
void web_console_program_ends() {
    --web.programs_running;
}

void console_take() {
    if (web.taken) return;
    web.taken = true;
    console_screen();
    web_take();
}
bool console_taken() {
    return web.taken;
}
void console_shift_moves_apart() {
    // The page's key map gives the PC's codes alone.
}
void console_mark_pastes() {
    // The page marks every paste itself (page/keys.js): the services drop the marks for a
    // program that did not ask for them.
}
bool console_fits() {
    return true;  // the page's canvas is always the whole screen
}

void web_console_hold_frames(bool held) {
    // The bells rung while held were the check's, not the program's: never heard.
    if (held && !web.frames_held) web.bells_before_hold = web.pending_bells;
    if (!held && web.frames_held) web.pending_bells = web.bells_before_hold;
    web.frames_held = held;
}

void console_flush() {
    if (!web.taken || web.frames_held) return;
    for (; web.pending_bells > 0; --web.pending_bells) web_bell();
    console_screen().scroll_count = 0;  // the page draws cells, never scrolls
    web_frame();
}

void console_flush_if_due() {
    if (--web.calls_to_clock > 0 || web.frames_held) return;
    web.calls_to_clock = calls_between_clock_reads;
    double now = emscripten_get_now();
    if (now - web.last_yield_ms < yield_interval_ms) return;
    console_flush();
    web_yield();
    web.last_yield_ms = emscripten_get_now();
}

void console_ring_bell() {
    ++web.pending_bells;
}

void console_release() {
    console_flush();
}

// A page's hang-up is its being left (closed, reloaded, another address): the page calls
// web_hang_up from its "pagehide", while the program waits, and keeps the files after it, so
// that a program's unsaved work (the editor's text) is written out as in the terminal.
namespace {
bool (*hangup_hook)() = nullptr;
}
void console_set_hangup_hook(bool (*hook)()) {
    hangup_hook = hook;
}
int console_hangup_signal() {
    return 1;  // the page being left is the program's hang-up (SIGHUP)
}
extern "C" void web_hang_up() {
    if (hangup_hook) hangup_hook();
}

// A listing of the standard-console kind, run from the displayer, shares its screen as the
// native programs share the displayer's terminal.
bool console_shared_on_display() {
    return web.programs_running > 0;
}
void console_keep_end_mark_key() {}
bool console_line_mode_shows_break() {
    return false;
}

KeyWait keyboard_read_key(HostKey& key, int timeout_ms) {
    console_take();
    double deadline = timeout_ms < 0 ? -1.0 : emscripten_get_now() + timeout_ms;
    for (;;) {
        if (web_break_flag) return KeyWait::broken;
        console_flush();
        int code = web_key_take();
        if (code >= 0) {
            key = HostKey{};
            if (code >= 256) {
                key.count = 2;
                key.codes[1] = uint8_t(code - 256);
            } else {
                key.count = 1;
                key.codes[0] = uint8_t(code);
            }
            return KeyWait::key;
        }
        int left = -1;
        if (deadline >= 0) {
            left = int(deadline - emscripten_get_now());
            if (left <= 0) return KeyWait::timed_out;
        }
        web_key_wait(left);
        web.last_yield_ms = emscripten_get_now();
    }
}

bool keyboard_key_ready() {
    console_take();
    return web_key_count() > 0;
}
void keyboard_drop_typeahead() {
    web_key_drop();
}

void keyboard_watch_break() {}
bool keyboard_break_pending() {
    return web_break_flag != 0;
}
void keyboard_break_clear() {
    web_break_flag = 0;
}

bool clock_sleep_ms(long long milliseconds) {
    if (web_break_flag) return false;
    console_flush();
    bool slept = web_sleep(int(milliseconds)) != 0;
    web.last_yield_ms = emscripten_get_now();
    return slept && !web_break_flag;
}
