// Screen and keyboard services over the console memory. The window and text_attribute belong
// to this program; the cells, the cursor and the type-ahead to the console memory, which a
// program started from the displayer shares with it. Places are 1-based and relative to the
// window; the console memory's cursor is 0-based and absolute. The input log that keys go
// through is input_log.cpp's.
#include "screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console.h"
#include "host/clock.h"
#include "host/console.h"
#include "host/files.h"
#include "host/keyboard.h"
#include "host/printer_port.h"
#include "host/speaker.h"
#include "input_log.h"
#include "key_codes.h"
#include "run_time_error.h"
#include "scripted_run.h"
#include "text_file.h"

TextAttribute text_attribute;

namespace {

// The program's side of the console, in one place: the window and attribute are this
// program's own, whatever program shares the console memory.
struct ScreenState {
    bool memory_started = false;  // window and attribute set from the console memory
    bool started = false;         // and the terminal taken too
    ConsoleMode mode = ConsoleMode::screen;
    // The window, 0-based inclusive absolute cells.
    int left = 0, top = 0, right = screen_width - 1, bottom = screen_height - 1;
    uint8_t attribute = 0x07;
    int pending_scan = -1;      // an extended key's scan code, for the next read_key
    std::string previous_line;  // line input's last line, for Ctrl-D and Ctrl-F
    bool speaker_used = false;
    // The screen as it was when the break key ended a key wait (read_key gives 3 and the
    // program ends at its next check): the program may have taken a window away meanwhile,
    // and the screen the user broke at is the one to leave.
    ConsoleScreen break_screen;
    bool break_screen_kept = false;
    ScriptedRun* script = nullptr;  // a run driven by a script (scripted_run.h)
    // The console is started and no script is set: writes take the short way, with no more
    // tests than a plain program's.
    bool writes_plain = false;
    // read_key gives the terminal's paste marks (else a program reading keys sees only what
    // was pasted).
    bool paste_marks_given = false;
    bool inside_paste = false;  // between the marks
};
ScreenState state;

ConsoleScreen& mem() {
    return console_screen();
}

void scroll_window_up() {
    ConsoleScreen& m = mem();
    int width = state.right - state.left + 1;
    for (int y = state.top; y < state.bottom; ++y)
        std::memcpy(&m.cells[y * screen_width + state.left],
                    &m.cells[(y + 1) * screen_width + state.left],
                    size_t(width) * sizeof(ScreenCell));
    for (int x = state.left; x <= state.right; ++x)
        m.cells[state.bottom * screen_width + x] = {' ', state.attribute};
    if (state.script && state.script->cells_scrolled)
        state.script->cells_scrolled(*state.script, state.left, state.top, state.right,
                                     state.bottom);
    if (m.scroll_count == 0) {
        m.scroll_top = int8_t(state.top);
        m.scroll_bottom = int8_t(state.bottom);
    }
    if (m.scroll_count >= 0 && m.scroll_top == state.top && m.scroll_bottom == state.bottom &&
        m.scroll_count < 25)
        ++m.scroll_count;
    else
        m.scroll_count = -1;
}

void line_feed() {
    ConsoleScreen& m = mem();
    if (m.cursor_y >= state.bottom) {
        m.cursor_y = uint8_t(state.bottom);
        scroll_window_up();
    } else {
        ++m.cursor_y;
    }
}

// The cursor may stand outside the window when another program left it there; output then
// starts from the window's nearest cell.
void keep_cursor_in_window() {
    ConsoleScreen& m = mem();
    if (m.cursor_x < state.left) m.cursor_x = uint8_t(state.left);
    if (m.cursor_x > state.right) m.cursor_x = uint8_t(state.right);
    if (m.cursor_y < state.top) m.cursor_y = uint8_t(state.top);
    if (m.cursor_y > state.bottom) m.cursor_y = uint8_t(state.bottom);
}

void put(uint8_t c) {
    ConsoleScreen& m = mem();
    keep_cursor_in_window();
    switch (c) {
        case key_code::bell:
            if (!state.script) console_ring_bell();  // a scripted run is silent
            return;
        case key_code::backspace:
            if (m.cursor_x > state.left) --m.cursor_x;
            return;
        case key_code::line_feed:
            line_feed();
            return;
        case key_code::enter:
            m.cursor_x = uint8_t(state.left);
            return;
        default:
            break;
    }
    m.cells[m.cursor_y * screen_width + m.cursor_x] = {c, state.attribute};
    if (m.cursor_x >= state.right) {
        m.cursor_x = uint8_t(state.left);
        line_feed();
    } else {
        ++m.cursor_x;
    }
}

// put, with the cell it writes noted in a scripted run's record of writes.
void put_noted(uint8_t c) {
    if (!state.script || !state.script->cell_written) return put(c);
    // Where put writes it: the cursor, brought into the window.
    const ConsoleScreen& m = mem();
    int x = m.cursor_x < state.left ? state.left : m.cursor_x > state.right ? state.right : m.cursor_x;
    int y = m.cursor_y < state.top ? state.top : m.cursor_y > state.bottom ? state.bottom : m.cursor_y;
    int cell = y * screen_width + x;
    bool writes = c != key_code::bell && c != key_code::backspace && c != key_code::line_feed &&
                  c != key_code::enter;
    put(c);
    if (writes) state.script->cell_written(*state.script, cell);
}

// A write before the console is started, or in a scripted run.
void write_slowly(const char* text, int length) {
    screen_ready();
    if (state.script && state.script->text_written)
        state.script->text_written(*state.script, text, length);
    for (int i = 0; i < length; ++i) put_noted(uint8_t(text[i]));
}

// The script's next key; with none left, the script ends the run.
KeyWait scripted_read_key(HostKey& key) {
    ScriptedRun& script = *state.script;
    if (script.next >= script.keys.size()) {
        script.out_of_keys(script);
        break_exit();  // out_of_keys must not return
    }
    const ScriptedKey& k = script.keys[script.next++];
    script.idle_answers = 0;
    key = HostKey{};
    key.count = k.count;
    key.codes[0] = k.codes[0];
    key.codes[1] = k.codes[1];
    return KeyWait::key;
}

bool scripted_key_ready() {
    ScriptedRun& script = *state.script;
    if (script.next < script.keys.size()) return true;
    if (++script.idle_answers >= script.idle_limit) script.out_of_keys(script);
    return false;
}

// A key from the script of a scripted run, else from the keyboard; through the input log when
// one is set (a stepped run).
KeyWait next_key(HostKey& key) {
    return state.script ? logged_read_key_from(key, scripted_read_key) : logged_read_key(key);
}

HostKey wait_key() {
    before_wait();
    HostKey key;
    switch (next_key(key)) {
        case KeyWait::key:
            return key;
        case KeyWait::broken:
        case KeyWait::ended:
        case KeyWait::timed_out:
            break_exit();
    }
    break_exit();
}

// The program's side of the console, from the console memory alone: reading or setting the
// attribute or the window needs no terminal.
void screen_state_ready() {
    if (state.memory_started) return;
    state.memory_started = true;
    ConsoleScreen& m = mem();
    state.left = state.top = 0;
    state.right = screen_width - 1;
    state.bottom = screen_height - 1;
    if (m.cursor_x >= screen_width) m.cursor_x = screen_width - 1;
    if (m.cursor_y >= screen_height) m.cursor_y = screen_height - 1;
    state.attribute = m.cells[m.cursor_y * screen_width + m.cursor_x].attribute & 0x7F;
}

}  // namespace

ConsoleMode console_mode() {
    return state.mode;
}
void set_console_mode(ConsoleMode m) {
    state.mode = m;
}

void screen_ready() {
    if (state.started) return;
    if (state.script) return screen_state_ready();  // a scripted run never takes the terminal
    state.started = true;
    state.writes_plain = true;
    console_take();
    screen_state_ready();
}

void break_exit() {
    keyboard_break_clear();
    flush_text_output();  // what was written before the break comes before its ^C
    keyboard_drop_typeahead();
    if (state.break_screen_kept && state.mode == ConsoleMode::screen && state.started) {
        ConsoleScreen& m = mem();
        std::memcpy(m.cells, state.break_screen.cells, sizeof m.cells);
        m.cursor_x = state.break_screen.cursor_x;
        m.cursor_y = state.break_screen.cursor_y;
        if (m.scroll_count != 0) m.scroll_count = -1;  // the scrolls since are undone
        // The window may have changed since: the ^C goes where the cursor was, on the
        // whole screen.
        state.left = state.top = 0;
        state.right = screen_width - 1;
        state.bottom = screen_height - 1;
    }
    if (state.mode == ConsoleMode::screen && state.started) {
        for (char c : std::string("^C\r\n")) put(uint8_t(c));
    } else if (state.mode == ConsoleMode::standard) {
        // A keyboard in line mode has shown the ^C itself.
        const char* text = console_line_mode_shows_break() ? "\r\n" : "^C\r\n";
        long r = files_write(files_standard_output, text, std::strlen(text));
        (void)r;
    }
    call_break_hook();
    std::exit(255);
}

void set_hangup_hook(HangupHook hook) {
    console_set_hangup_hook(hook);
}

int hangup_signal() {
    return console_hangup_signal();
}

void check_break() {
    if (keyboard_break_pending()) break_exit();
    // A scripted run shows nothing, even where the terminal is taken (a check in the editor).
    if (!state.script) console_flush_if_due();
    send_terminal_output_when_due();
}

void mark_pastes() {
    screen_ready();
    console_mark_pastes();
}

void shift_moves_apart() {
    console_shift_moves_apart();
}

void give_paste_marks(bool give) {
    state.paste_marks_given = give;
}

bool screen_fits() {
    return console_fits();
}

void clear_break() {
    keyboard_break_clear();
    state.break_screen_kept = false;
}

bool take_break() {
    if (!keyboard_break_pending()) return false;
    clear_break();
    return true;
}

ScreenCell* screen_buffer() {
    screen_ready();
    return mem().cells;
}

TextAttribute::operator uint8_t() const {
    screen_state_ready();
    return state.attribute;
}

TextAttribute& TextAttribute::operator=(uint8_t a) {
    screen_state_ready();
    state.attribute = a;
    return *this;
}

void set_window(int x1, int y1, int x2, int y2) {
    screen_ready();
    if (x1 < 1 || x1 > x2 || x2 > screen_width || y1 < 1 || y1 > y2 || y2 > screen_height) return;
    state.left = x1 - 1;
    state.top = y1 - 1;
    state.right = x2 - 1;
    state.bottom = y2 - 1;
    mem().cursor_x = uint8_t(state.left);
    mem().cursor_y = uint8_t(state.top);
}

// The window is this program's own: its edges need neither the memory nor the terminal.
int window_left() {
    return state.left + 1;
}
int window_top() {
    return state.top + 1;
}
int window_right() {
    return state.right + 1;
}
int window_bottom() {
    return state.bottom + 1;
}

void clear_screen() {
    screen_ready();
    ConsoleScreen& m = mem();
    for (int y = state.top; y <= state.bottom; ++y)
        for (int x = state.left; x <= state.right; ++x)
            m.cells[y * screen_width + x] = {' ', state.attribute};
    if (state.script && state.script->cell_written)
        for (int y = state.top; y <= state.bottom; ++y)
            for (int x = state.left; x <= state.right; ++x)
                state.script->cell_written(*state.script, y * screen_width + x);
    m.cursor_x = uint8_t(state.left);
    m.cursor_y = uint8_t(state.top);
}

void move_cursor(int x, int y) {
    screen_ready();
    if (x < 1 || y < 1 || x > state.right - state.left + 1 || y > state.bottom - state.top + 1)
        return;
    mem().cursor_x = uint8_t(state.left + x - 1);
    mem().cursor_y = uint8_t(state.top + y - 1);
}

int cursor_column() {
    screen_ready();
    return mem().cursor_x - state.left + 1;
}

int cursor_row() {
    screen_ready();
    return mem().cursor_y - state.top + 1;
}

void set_text_colour(int colour) {
    screen_state_ready();
    colour &= 0xFF;
    uint8_t foreground = uint8_t(colour & 15);
    uint8_t blink = (colour & 0xF0) ? 0x80 : 0;
    state.attribute = uint8_t((state.attribute & 0x70) | foreground | blink);
}

void set_background_colour(int colour) {
    screen_state_ready();
    state.attribute = uint8_t((state.attribute & 0x8F) | ((colour & 7) << 4));
}

char read_key() {
    if (state.pending_scan >= 0) {
        char c = char(state.pending_scan);
        state.pending_scan = -1;
        return c;
    }
    screen_ready();
    check_break();
    // Inside a paste whose rest is typed ahead the screen is shown once it is all taken, not
    // at each of its characters (the keyboard's own wait does the same).
    if (!(state.inside_paste && keyboard_key_ready())) before_wait();
    HostKey key;
    switch (next_key(key)) {
        case KeyWait::key:
            break;
        case KeyWait::timed_out:  // no time-out asked for
            return read_key();
        // The break key gives 3; the break is still pending, so the next check ends the
        // program.
        case KeyWait::broken:
            if (!state.break_screen_kept) {
                state.break_screen = mem();
                state.break_screen_kept = true;
            }
            return char(key_code::break_key);
        case KeyWait::ended:
            break_exit();
    }
    bool paste_mark = key.count == 2 && key.codes[0] == key_code::extended &&
                      (key.codes[1] == scan_code::paste_start || key.codes[1] == scan_code::paste_end);
    if (paste_mark) state.inside_paste = key.codes[1] == scan_code::paste_start;
    if (paste_mark && !state.paste_marks_given) return read_key();
    // Shift with a moving key, apart for the program that asked: the PC's plain code to any
    // other reader of keys (a listing the editor runs).
    if (key.count == 2 && key.codes[0] == key_code::extended && !state.paste_marks_given) {
        static const uint8_t apart[][2] = {
            {scan_code::shift_up, scan_code::up},     {scan_code::shift_down, scan_code::down},
            {scan_code::shift_left, scan_code::left}, {scan_code::shift_right, scan_code::right},
            {scan_code::shift_home, scan_code::home}, {scan_code::shift_end, scan_code::end}};
        for (const auto& a : apart)
            if (key.codes[1] == a[0]) key.codes[1] = a[1];
    }
    if (key.count == 2) state.pending_scan = key.codes[1];
    return char(key.codes[0]);
}

bool key_pressed() {
    if (state.pending_scan >= 0) return true;
    screen_ready();
    check_break();
    if (state.script) return logged_key_ready_from(scripted_key_ready);
    return logged_key_ready();
}

void screen_write_char(char c) {
    if (!state.writes_plain) return write_slowly(&c, 1);
    put(uint8_t(c));
}

void screen_write(const char* text, int length) {
    if (!state.writes_plain) return write_slowly(text, length);
    for (int i = 0; i < length; ++i) put(uint8_t(text[i]));
}

int screen_read_line(char* line, int capacity, bool keep_end_mark) {
    screen_ready();
    check_break();
    state.pending_scan = -1;  // a code left by read_key is dropped
    constexpr int held_most = 126;
    int limit = capacity < held_most ? capacity : held_most;
    int length = 0;
    auto add = [&](uint8_t c) {
        if (length >= limit) return;
        line[length++] = char(c);
        put_noted(c);
    };
    auto rub_out = [&]() {
        if (length == 0) return;
        --length;
        put_noted(key_code::backspace), put_noted(' '), put_noted(key_code::backspace);
    };
    for (;;) {
        HostKey key = wait_key();
        if (key.count == 2) continue;  // extended keys are not part of a line
        uint8_t c = key.codes[0];
        switch (c) {
            case key_code::enter:
                put_noted(key_code::enter), put_noted(key_code::line_feed);
                state.previous_line.assign(line, size_t(length));
                return length;
            case key_code::backspace:
            case key_code::ctrl_s:
                rub_out();
                break;
            case key_code::esc:
            case key_code::ctrl_a:
                while (length > 0) rub_out();
                break;
            case key_code::ctrl_d:  // the next character of the previous line
                if (size_t(length) < state.previous_line.size())
                    add(uint8_t(state.previous_line[size_t(length)]));
                break;
            case key_code::ctrl_f:  // the rest of the previous line
                while (size_t(length) < state.previous_line.size() && length < limit)
                    add(uint8_t(state.previous_line[size_t(length)]));
                break;
            default:
                if (c >= 32 || (c == key_code::end_mark && keep_end_mark)) add(c);
                break;
        }
    }
}

void sound_on(int frequency) {
    if (frequency <= 18 || state.script) return;
    before_wait();
    if (!state.speaker_used) {
        state.speaker_used = true;
        keyboard_watch_break();
        std::atexit(speaker_close);
    }
    // The speaker's timer divides its clock of 1193181 Hz by a whole number.
    int divisor = 1193181 / frequency;
    speaker_on(1193181.0 / divisor);
}

void sound_off() {
    speaker_off();
}

void delay_ms(int milliseconds) {
    if (state.script) return;  // a scripted run's time is not the wall clock's
    before_wait();
    if (milliseconds <= 0) return;
    if (!clock_sleep_ms(milliseconds)) break_exit();
}

void set_scripted_run(ScriptedRun* run) {
    // The console of a scripted run is the screen's, whatever the program before it had; and
    // its printer is opened afresh on LPT1 as the run finds it, and closed after it.
    static ConsoleMode mode_before = ConsoleMode::screen;
    if (run && !state.script) mode_before = state.mode;
    state.mode = run ? ConsoleMode::screen : mode_before;
    static bool end_mark_lines_before = false;
    TextFile& in = console_in();
    if (run && !state.script) end_mark_lines_before = in.end_mark_lines;
    if (bool(run) != bool(state.script)) {
        (void)printer_port_flush();
        printer_port_close();
    }
    // Its keyboard lines start afresh (nothing left of the run before), and a line holding
    // Ctrl-Z ends them, as on the disk's screen.
    in.buffer_start = in.buffer_end = 0;
    in.data_ended = false;
    in.previous_was_cr = false;
    in.end_mark_lines = run ? true : end_mark_lines_before;
    state.script = run;
    state.writes_plain = state.started && !state.script;
    state.pending_scan = -1;
    state.previous_line.clear();
}

ScriptedRun* scripted_run() {
    return state.script;
}

TypedAhead typed_ahead() {
    TextFile& in = console_in();
    TypedAhead t;
    t.line.assign(in.buffer + in.buffer_start, in.buffer + in.buffer_end);
    t.data_ended = in.data_ended;
    t.previous_was_cr = in.previous_was_cr;
    t.line_feed_owed = in.line_feed_owed;
    t.pending_scan = state.pending_scan;
    return t;
}

void set_typed_ahead(const TypedAhead& typed) {
    TextFile& in = console_in();
    size_t n = std::min(typed.line.size(), sizeof in.buffer);
    std::copy(typed.line.begin(), typed.line.begin() + long(n), in.buffer);
    in.buffer_start = 0;
    in.buffer_end = int(n);
    in.data_ended = typed.data_ended;
    in.previous_was_cr = typed.previous_was_cr;
    in.line_feed_owed = typed.line_feed_owed;
    state.pending_scan = typed.pending_scan;
}

namespace {
int suspended_scan = -1;  // the half of an extended key a suspended run has still to read
}  // namespace

ScriptedRun* suspend_scripted_run() {
    ScriptedRun* run = state.script;
    if (!run) return nullptr;
    state.script = nullptr;
    state.writes_plain = state.started;
    suspended_scan = state.pending_scan;
    state.pending_scan = -1;
    return run;
}

void resume_scripted_run(ScriptedRun* run) {
    if (!run) return;
    state.script = run;
    state.writes_plain = false;
    state.pending_scan = suspended_scan;
    suspended_scan = -1;
}
