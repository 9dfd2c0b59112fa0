// The terminal host's clocks (host/clock.h): the monotonic clock and the local time. Sleeping
// is in terminal.cpp, as a sleep keeps the terminal drawn.
#include "host/clock.h"

#include <sys/time.h>
#include <time.h>

long long clock_monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

ClockTime clock_local_time() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    time_t now = tv.tv_sec;
    tm local{};
    localtime_r(&now, &local);
    ClockTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.weekday = local.tm_wday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.hundredths = int(tv.tv_usec / 10000);
    return t;
}
