// Screen and keyboard services over the console memory. The window and text_attribute belong
// to this program; the cells, the cursor and the type-ahead to the console memory, which a
// program started from the displayer shares with it. Places are 1-based and relative to the
// window; the console memory's cursor is 0-based and absolute.
#include "screen.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "console.h"
#include "host/clock.h"
#include "host/console.h"
#include "host/files.h"
#include "host/keyboard.h"
#include "run_time_error.h"
#include "host/speaker.h"
#include "key_codes.h"

TextAttribute text_attribute;

namespace {

bool memory_started = false;  // window and attribute set from the console memory
bool started = false;         // and the terminal taken too
ConsoleMode mode = ConsoleMode::screen;
// The window, 0-based inclusive absolute cells.
int left = 0, top = 0, right = screen_width - 1, bottom = screen_height - 1;
uint8_t attribute = 0x07;
int pending_scan = -1;
std::string previous_line;
bool speaker_used = false;
// The screen as it was when the break key ended a key wait (read_key gives 3 and the program
// ends at its next check): the program may have taken a window away meanwhile, and the screen
// the user broke at is the one to leave.
ConsoleScreen break_screen;
bool break_screen_kept = false;
// read_key gives the terminal's paste marks (else a program reading keys sees only what was
// pasted).
bool paste_marks_given = false;
bool inside_paste = false;  // between the marks

ConsoleScreen& mem() {
    return console_screen();
}

void scroll_window_up() {
    ConsoleScreen& m = mem();
    int width = right - left + 1;
    for (int y = top; y < bottom; ++y)
        std::memcpy(&m.cells[y * screen_width + left], &m.cells[(y + 1) * screen_width + left],
                    size_t(width) * sizeof(ScreenCell));
    for (int x = left; x <= right; ++x) m.cells[bottom * screen_width + x] = {' ', attribute};
    if (m.scroll_count == 0) {
        m.scroll_top = int8_t(top);
        m.scroll_bottom = int8_t(bottom);
    }
    if (m.scroll_count >= 0 && m.scroll_top == top && m.scroll_bottom == bottom &&
        m.scroll_count < 25)
        ++m.scroll_count;
    else
        m.scroll_count = -1;
}

void line_feed() {
    ConsoleScreen& m = mem();
    if (m.cursor_y >= bottom) {
        m.cursor_y = uint8_t(bottom);
        scroll_window_up();
    } else {
        ++m.cursor_y;
    }
}

// The cursor may stand outside the window when another program left it there; output then
// starts from the window's nearest cell.
void keep_cursor_in_window() {
    ConsoleScreen& m = mem();
    if (m.cursor_x < left) m.cursor_x = uint8_t(left);
    if (m.cursor_x > right) m.cursor_x = uint8_t(right);
    if (m.cursor_y < top) m.cursor_y = uint8_t(top);
    if (m.cursor_y > bottom) m.cursor_y = uint8_t(bottom);
}

void put(uint8_t c) {
    ConsoleScreen& m = mem();
    keep_cursor_in_window();
    switch (c) {
        case key_code::bell:
            console_ring_bell();
            return;
        case key_code::backspace:
            if (m.cursor_x > left) --m.cursor_x;
            return;
        case key_code::line_feed:
            line_feed();
            return;
        case key_code::enter:
            m.cursor_x = uint8_t(left);
            return;
        default:
            break;
    }
    m.cells[m.cursor_y * screen_width + m.cursor_x] = {c, attribute};
    if (m.cursor_x >= right) {
        m.cursor_x = uint8_t(left);
        line_feed();
    } else {
        ++m.cursor_x;
    }
}

// The input log (screen.h): what each entry is.
InputLog* input_log_in_use = nullptr;
enum : uint64_t { logged_key = 1, logged_pressed = 2, logged_idle = 3, logged_seed = 4 };

// The entry to play back, when the log holds one; an entry of another kind than asked for
// means the program went another way, and the rest is dropped.
bool next_logged(uint64_t kind, uint64_t& value) {
    InputLog* l = input_log_in_use;
    if (!l || l->next >= l->entries.size()) return false;
    uint64_t e = l->entries[l->next];
    bool idle = kind == logged_pressed && (e >> 32) == logged_idle;
    if ((e >> 32) != kind && !idle) {
        l->entries.resize(l->next);
        l->idle_played = 0;
        return false;
    }
    value = e;
    return true;
}

void record(uint64_t kind, uint32_t value) {
    InputLog* l = input_log_in_use;
    if (!l) return;
    l->entries.resize(l->next);
    if (kind == logged_idle && !l->entries.empty() && (l->entries.back() >> 32) == logged_idle &&
        uint32_t(l->entries.back()) < 0xFFFFFFFFu) {
        ++l->entries.back();  // a run of "no" answers is one entry
    } else {
        l->entries.push_back(kind << 32 | value);
    }
    l->next = l->entries.size();
    l->idle_played = 0;
}

KeyWait logged_read_key(HostKey& key) {
    uint64_t e = 0;
    if (next_logged(logged_key, e)) {
        ++input_log_in_use->next;
        key = HostKey{};
        key.count = int((e >> 16) & 3);
        key.codes[0] = uint8_t(e);
        key.codes[1] = uint8_t(e >> 8);
        return KeyWait::key;
    }
    KeyWait wait = keyboard_read_key(key);
    if (wait == KeyWait::key && key.count > 0)
        record(logged_key, uint32_t(key.count) << 16 | uint32_t(key.codes[1]) << 8 | key.codes[0]);
    return wait;
}

bool logged_key_ready() {
    uint64_t e = 0;
    if (next_logged(logged_pressed, e)) {
        InputLog* l = input_log_in_use;
        if ((e >> 32) == logged_pressed) {
            ++l->next;
            return true;
        }
        if (++l->idle_played >= uint32_t(e)) {
            ++l->next;
            l->idle_played = 0;
        }
        return false;
    }
    bool ready = keyboard_key_ready();
    record(ready ? logged_pressed : logged_idle, 1);
    return ready;
}

HostKey wait_key() {
    before_wait();
    HostKey key;
    switch (logged_read_key(key)) {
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
    if (memory_started) return;
    memory_started = true;
    ConsoleScreen& m = mem();
    left = top = 0;
    right = screen_width - 1;
    bottom = screen_height - 1;
    if (m.cursor_x >= screen_width) m.cursor_x = screen_width - 1;
    if (m.cursor_y >= screen_height) m.cursor_y = screen_height - 1;
    attribute = m.cells[m.cursor_y * screen_width + m.cursor_x].attribute & 0x7F;
}

}  // namespace

ConsoleMode console_mode() {
    return mode;
}
void set_console_mode(ConsoleMode m) {
    mode = m;
}

void screen_ready() {
    if (started) return;
    started = true;
    console_take();
    screen_state_ready();
}

void break_exit() {
    keyboard_break_clear();
    flush_text_output();  // what was written before the break comes before its ^C
    keyboard_drop_typeahead();
    if (break_screen_kept && mode == ConsoleMode::screen && started) {
        ConsoleScreen& m = mem();
        std::memcpy(m.cells, break_screen.cells, sizeof m.cells);
        m.cursor_x = break_screen.cursor_x;
        m.cursor_y = break_screen.cursor_y;
        if (m.scroll_count != 0) m.scroll_count = -1;  // the scrolls since are undone
        // The window may have changed since: the ^C goes where the cursor was, on the
        // whole screen.
        left = top = 0;
        right = screen_width - 1;
        bottom = screen_height - 1;
    }
    if (mode == ConsoleMode::screen && started) {
        for (char c : std::string("^C\r\n")) put(uint8_t(c));
    } else if (mode == ConsoleMode::standard) {
        // A keyboard in line mode has shown the ^C itself.
        const char* text = console_line_mode_shows_break() ? "\r\n" : "^C\r\n";
        long r = files_write(files_standard_output, text, std::strlen(text));
        (void)r;
    }
    call_break_hook();
    std::exit(255);
}

void set_input_log(InputLog* log) {
    input_log_in_use = log;
}

bool input_log_play_seed(uint32_t& seed) {
    uint64_t e = 0;
    if (!next_logged(logged_seed, e)) return false;
    ++input_log_in_use->next;
    seed = uint32_t(e);
    return true;
}

void input_log_record_seed(uint32_t seed) {
    record(logged_seed, seed);
}

void set_hangup_hook(HangupHook hook) {
    console_set_hangup_hook(hook);
}

int hangup_signal() {
    return console_hangup_signal();
}

void check_break() {
    if (keyboard_break_pending()) break_exit();
    console_flush_if_due();
}

void mark_pastes() {
    screen_ready();
    console_mark_pastes();
}

void shift_moves_apart() {
    console_shift_moves_apart();
}

void give_paste_marks(bool give) {
    paste_marks_given = give;
}

bool screen_fits() {
    return console_fits();
}

void clear_break() {
    keyboard_break_clear();
    break_screen_kept = false;
}

ScreenCell* screen_buffer() {
    screen_ready();
    return mem().cells;
}

TextAttribute::operator uint8_t() const {
    screen_state_ready();
    return attribute;
}

TextAttribute& TextAttribute::operator=(uint8_t a) {
    screen_state_ready();
    attribute = a;
    return *this;
}

void set_window(int x1, int y1, int x2, int y2) {
    screen_ready();
    if (x1 < 1 || x1 > x2 || x2 > screen_width || y1 < 1 || y1 > y2 || y2 > screen_height) return;
    left = x1 - 1;
    top = y1 - 1;
    right = x2 - 1;
    bottom = y2 - 1;
    mem().cursor_x = uint8_t(left);
    mem().cursor_y = uint8_t(top);
}

// The window is this program's own: its edges need neither the memory nor the terminal.
int window_left() {
    return left + 1;
}
int window_top() {
    return top + 1;
}
int window_right() {
    return right + 1;
}
int window_bottom() {
    return bottom + 1;
}

void clear_screen() {
    screen_ready();
    ConsoleScreen& m = mem();
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) m.cells[y * screen_width + x] = {' ', attribute};
    m.cursor_x = uint8_t(left);
    m.cursor_y = uint8_t(top);
}

void move_cursor(int x, int y) {
    screen_ready();
    if (x < 1 || y < 1 || x > right - left + 1 || y > bottom - top + 1) return;
    mem().cursor_x = uint8_t(left + x - 1);
    mem().cursor_y = uint8_t(top + y - 1);
}

int cursor_column() {
    screen_ready();
    return mem().cursor_x - left + 1;
}

int cursor_row() {
    screen_ready();
    return mem().cursor_y - top + 1;
}

void set_text_colour(int colour) {
    screen_state_ready();
    colour &= 0xFF;
    uint8_t foreground = uint8_t(colour & 15);
    uint8_t blink = (colour & 0xF0) ? 0x80 : 0;
    attribute = uint8_t((attribute & 0x70) | foreground | blink);
}

void set_background_colour(int colour) {
    screen_state_ready();
    attribute = uint8_t((attribute & 0x8F) | ((colour & 7) << 4));
}

char read_key() {
    if (pending_scan >= 0) {
        char c = char(pending_scan);
        pending_scan = -1;
        return c;
    }
    screen_ready();
    check_break();
    // Inside a paste whose rest is typed ahead the screen is shown once it is all taken, not
    // at each of its characters (the keyboard's own wait does the same).
    if (!(inside_paste && keyboard_key_ready())) before_wait();
    HostKey key;
    switch (logged_read_key(key)) {
        case KeyWait::key:
            break;
        case KeyWait::timed_out:  // no time-out asked for
            return read_key();
        // The break key gives 3; the break is still pending, so the next check ends the
        // program.
        case KeyWait::broken:
            if (!break_screen_kept) {
                break_screen = mem();
                break_screen_kept = true;
            }
            return char(key_code::break_key);
        case KeyWait::ended:
            break_exit();
    }
    bool paste_mark = key.count == 2 && key.codes[0] == key_code::extended &&
                      (key.codes[1] == scan_code::paste_start || key.codes[1] == scan_code::paste_end);
    if (paste_mark) inside_paste = key.codes[1] == scan_code::paste_start;
    if (paste_mark && !paste_marks_given) return read_key();
    // Shift with a moving key, apart for the program that asked: the PC's plain code to any
    // other reader of keys (a listing the editor runs).
    if (key.count == 2 && key.codes[0] == key_code::extended && !paste_marks_given) {
        static const uint8_t apart[][2] = {
            {scan_code::shift_up, scan_code::up},     {scan_code::shift_down, scan_code::down},
            {scan_code::shift_left, scan_code::left}, {scan_code::shift_right, scan_code::right},
            {scan_code::shift_home, scan_code::home}, {scan_code::shift_end, scan_code::end}};
        for (const auto& a : apart)
            if (key.codes[1] == a[0]) key.codes[1] = a[1];
    }
    if (key.count == 2) pending_scan = key.codes[1];
    return char(key.codes[0]);
}

bool key_pressed() {
    if (pending_scan >= 0) return true;
    screen_ready();
    check_break();
    return input_log_in_use ? logged_key_ready() : keyboard_key_ready();
}

void screen_write_char(char c) {
    screen_ready();
    put(uint8_t(c));
}

void screen_write(const char* text, int length) {
    screen_ready();
    for (int i = 0; i < length; ++i) put(uint8_t(text[i]));
}

int screen_read_line(char* line, int capacity, bool keep_end_mark) {
    screen_ready();
    check_break();
    pending_scan = -1;  // a code left by read_key is dropped
    constexpr int held_most = 126;
    int limit = capacity < held_most ? capacity : held_most;
    int length = 0;
    auto add = [&](uint8_t c) {
        if (length >= limit) return;
        line[length++] = char(c);
        put(c);
    };
    auto rub_out = [&]() {
        if (length == 0) return;
        --length;
        put(key_code::backspace), put(' '), put(key_code::backspace);
    };
    for (;;) {
        HostKey key = wait_key();
        if (key.count == 2) continue;  // extended keys are not part of a line
        uint8_t c = key.codes[0];
        switch (c) {
            case key_code::enter:
                put(key_code::enter), put(key_code::line_feed);
                previous_line.assign(line, size_t(length));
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
                if (size_t(length) < previous_line.size())
                    add(uint8_t(previous_line[size_t(length)]));
                break;
            case key_code::ctrl_f:  // the rest of the previous line
                while (size_t(length) < previous_line.size() && length < limit)
                    add(uint8_t(previous_line[size_t(length)]));
                break;
            default:
                if (c >= 32 || (c == key_code::end_mark && keep_end_mark)) add(c);
                break;
        }
    }
}

void sound_on(int frequency) {
    if (frequency <= 18) return;
    before_wait();
    if (!speaker_used) {
        speaker_used = true;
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
    before_wait();
    if (milliseconds <= 0) return;
    if (!clock_sleep_ms(milliseconds)) break_exit();
}
