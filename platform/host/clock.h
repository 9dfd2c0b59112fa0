// The host interface: clocks and sleeping (see host/console.h for the whole seam).
#pragma once

#include <cstdint>

// Milliseconds of a clock that never jumps (a frozen or changed wall clock leaves it alone).
long long clock_monotonic_ms();
// Sleeps for milliseconds, the display kept true meanwhile (a resize is redrawn); false when
// the break key ended the sleep.
bool clock_sleep_ms(long long milliseconds);

// The local date and time.
struct ClockTime {
    int year = 0;  // four digits
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int weekday = 0;  // 0 Sunday - 6 Saturday
    int hour = 0;
    int minute = 0;
    int second = 0;
    int hundredths = 0;
};
ClockTime clock_local_time();
