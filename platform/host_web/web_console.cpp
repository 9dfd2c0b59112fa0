// The console in the browser: the console memory is a block of the WebAssembly memory that
// the page draws from, and the terminal's part (taking, flushing, keys, sleeps, the break key)
// is a conversation with the page through web_bridge.h. There is one program at a time and
// one memory, so a program run from the displayer finds the displayer's screen as it is.
// Cells are 0-based, 80 to a row; the cursor is a 0-based screen place.
#include <emscripten.h>

#include <cstring>

#include "host/console_memory.h"
#include "host/printer_port.h"
#include "host/terminal.h"
#include "host_web/web_bridge.h"
#include "host_web/web_console.h"

extern "C" {
volatile int32_t web_break_flag = 0;
}

namespace {

constexpr uint32_t console_magic = 0x43304E53;
// A long stretch of work with no wait still shows its screen, and lets the page take keys
// (the break key among them), this often.
constexpr double yield_interval_ms = 40.0;
// The clock is read once in this many calls of terminal_flush_if_due (it is made on every
// backward jump of a listing being run).
constexpr int calls_between_clock_reads = 256;

// The browser host's state.
struct WebConsole {
    ConsoleMemory memory{};      // what the page draws
    bool memory_made = false;    // memory holds the blank screen
    bool taken = false;          // the page has been told the console is in use
    int pending_bells = 0;       // bells rung since the last flush
    double last_yield_ms = 0.0;  // when the page last ran
    int calls_to_clock = 0;      // terminal_flush_if_due calls left before the next clock read
    int programs_running = 0;    // programs run from the displayer, in progress
} web;

ConsoleMemory& made_memory() {
    if (!web.memory_made) {
        web.memory_made = true;
        ConsoleMemory& m = web.memory;
        m.magic = console_magic;
        m.size = sizeof(ConsoleMemory);
        for (ScreenCell& c : m.cells) c = {' ', 0x07};
        m.shown_state = shown_unknown;
    }
    return web.memory;
}

}  // namespace

// The page reads the screen straight from the memory.
extern "C" EMSCRIPTEN_KEEPALIVE ScreenCell* web_cells() {
    return made_memory().cells;
}
extern "C" EMSCRIPTEN_KEEPALIVE uint8_t* web_cursor() {
    return &made_memory().cursor_x;  // column, then row
}
extern "C" EMSCRIPTEN_KEEPALIVE volatile int32_t* web_break_flag_address() {
    return &web_break_flag;
}

ConsoleMemory& console_memory() {
    return made_memory();
}
bool console_memory_ready() {
    return web.memory_made;
}
bool console_memory_inherited() {
    return web.programs_running > 0;
}
// A listing of the standard-console kind, run from the displayer, shares its screen as the
// native programs share the displayer's terminal.
bool console_memory_offered() {
    return web.programs_running > 0;
}
int console_memory_descriptor() {
    return -1;
}

void web_console_program_starts() {
    ++web.programs_running;
}
void web_console_program_ends() {
    --web.programs_running;
}

void terminal_take() {
    if (web.taken) return;
    web.taken = true;
    made_memory();
    web_take();
}
bool terminal_taken() {
    return web.taken;
}
bool terminal_headless() {
    return false;
}

void terminal_flush() {
    printer_port_send_lines();
    if (!web.taken) return;
    for (; web.pending_bells > 0; --web.pending_bells) web_bell();
    web_frame();
}

void terminal_flush_if_due() {
    if (--web.calls_to_clock > 0) return;
    web.calls_to_clock = calls_between_clock_reads;
    double now = emscripten_get_now();
    if (now - web.last_yield_ms < yield_interval_ms) return;
    terminal_flush();
    web_yield();
    web.last_yield_ms = emscripten_get_now();
}

void terminal_ring_bell() {
    ++web.pending_bells;
}

KeyWait terminal_read_key(KeyDecode& key) {
    terminal_take();
    for (;;) {
        if (web_break_flag) return KeyWait::broken;
        terminal_flush();
        int code = web_key_take();
        if (code >= 0) {
            key = KeyDecode{};
            key.consumed = 1;
            if (code >= 256) {
                key.count = 2;
                key.codes[0] = 0;
                key.codes[1] = uint8_t(code - 256);
            } else {
                key.count = 1;
                key.codes[0] = uint8_t(code);
            }
            return KeyWait::key;
        }
        web_key_wait();
        web.last_yield_ms = emscripten_get_now();
    }
}

bool terminal_key_ready() {
    return web_key_count() > 0;
}
void terminal_drop_typeahead() {
    web_key_drop();
}

void signals_install() {}
bool break_pending() {
    return web_break_flag != 0;
}
void break_clear() {
    web_break_flag = 0;
}
void signals_forward_to(pid_t) {}

bool terminal_sleep_ns(long long nanoseconds) {
    if (web_break_flag) return false;
    terminal_flush();
    int ms = int((nanoseconds + 999999) / 1000000);
    bool slept = web_sleep(ms) != 0;
    web.last_yield_ms = emscripten_get_now();
    return slept && !web_break_flag;
}

// The program run from the displayer draws into the same memory: nothing to hand over.
void terminal_before_launch() {
    terminal_flush();
}
void terminal_after_launch(bool) {
    terminal_flush();
}

void terminal_keep_end_mark_key() {}

void terminal_release() {
    terminal_flush();
}
