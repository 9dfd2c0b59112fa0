// The rest of the program services: upper case, the random number generator, the host's date
// and the program loader.
#include <string>

#include "console.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/launch.h"
#include "scripted_run.h"
#include "text.h"
#include "text_file.h"

namespace {

uint32_t seed = 0;  // the generator's state; a program starts from 0

// The local time, or a scripted run's clock (scripted_run.h).
ClockTime local_time() {
    const ScriptedRun* s = scripted_run();
    if (!s) return clock_local_time();
    ClockTime t;
    t.year = s->year, t.month = s->month, t.day = s->day, t.weekday = s->weekday;
    t.hour = s->hour, t.minute = s->minute, t.second = s->second, t.hundredths = s->hundredths;
    return t;
}

}  // namespace

char upper_case(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

uint16_t random_below(uint16_t n) {
    seed = seed * 134775813u + 1u;
    if (n == 0) return 0;
    return uint16_t((seed >> 16) % n);
}

// The clock as the machine's timer gives it: hour and minute in the low word, second and
// hundredths in the high word.
void seed_random_from_clock() {
    if (input_log_play_seed(seed)) return;
    ClockTime now = local_time();
    seed = uint32_t(now.hour) * 256u + uint32_t(now.minute) +
           65536u * (uint32_t(now.second) * 256u + uint32_t(now.hundredths));
    input_log_record_seed(seed);
}

uint32_t random_seed() {
    return seed;
}
void set_random_seed(uint32_t s) {
    seed = s;
}

void current_date(uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& weekday) {
    ClockTime now = local_time();
    year = uint16_t(now.year);
    month = uint16_t(now.month);
    day = uint16_t(now.day);
    weekday = uint16_t(now.weekday);
}

int run_program(std::string_view name, std::string_view command_tail) {
    // The machine's limits: a 63-character program name and a 126-character command tail.
    std::string program(name.substr(0, 63));
    std::string tail(command_tail.substr(0, 126));
    // The program file is found by the same case rule as the disk's other files.
    if (!program.empty() && !files_exist(program)) {
        std::string other = files_case_insensitive_match(program);
        if (!other.empty()) program = other;
    }
    before_wait();
    return launch_and_wait(program, tail);
}
