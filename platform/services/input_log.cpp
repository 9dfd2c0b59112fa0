// The input log: the keys a program takes and the clock's seeds, kept so that a run can be
// played again the same way (screen.h's InputLog).
#include "input_log.h"

#include <cstdint>

#include "console.h"
#include "screen.h"

namespace {

InputLog* input_log_in_use = nullptr;
// What each entry is: kind << 32 | value.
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

}  // namespace

KeyWait logged_read_key(HostKey& key) {
    return logged_read_key_from(key, [](HostKey& k) { return keyboard_read_key(k); });
}

KeyWait logged_read_key_from(HostKey& key, KeyWait (*read)(HostKey& key)) {
    uint64_t e = 0;
    if (next_logged(logged_key, e)) {
        ++input_log_in_use->next;
        key = HostKey{};
        key.count = int((e >> 16) & 3);
        key.codes[0] = uint8_t(e);
        key.codes[1] = uint8_t(e >> 8);
        return KeyWait::key;
    }
    KeyWait wait = read(key);
    if (wait == KeyWait::key && key.count > 0)
        record(logged_key, uint32_t(key.count) << 16 | uint32_t(key.codes[1]) << 8 | key.codes[0]);
    return wait;
}

bool logged_key_ready() {
    return logged_key_ready_from(keyboard_key_ready);
}

bool logged_key_ready_from(bool (*ready_now)()) {
    if (!input_log_in_use) return ready_now();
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
    bool ready = ready_now();
    record(ready ? logged_pressed : logged_idle, 1);
    return ready;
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
