// The host interface: the keyboard and the break key (see host/console.h for the whole seam).
// Keys are PC key codes: a plain key one code, an extended key 0 and its scan code.
#pragma once

#include <cstdint>

struct HostKey {
    int count = 0;  // 1 or 2 codes
    uint8_t codes[2] = {0, 0};
};

enum class KeyWait {
    key,        // a key was read
    broken,     // the break key was pressed
    ended,      // the keyboard has no more keys (headless input is over)
    timed_out,  // no key within the time-out
};
// Waits up to timeout_ms (-1: for ever) for one key, showing the screen first; takes the
// console.
KeyWait keyboard_read_key(HostKey& key, int timeout_ms = -1);
// True when a key can be read without waiting; takes the console.
bool keyboard_key_ready();
// Empties the keyboard: the type-ahead and what the host holds.
void keyboard_drop_typeahead();

// The break key (Ctrl-C). From keyboard_watch_break on (and from taking the console), it sets
// a flag instead of ending the program; the services test it.
void keyboard_watch_break();
bool keyboard_break_pending();
void keyboard_break_clear();
