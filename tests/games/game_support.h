// Helpers for the games' end-to-end tests: reading a stretch of a screen row, and a clock frozen
// at a known time, so that the numbers the games draw from the clock-seeded generator are known.
//
// Screen places are 1-based (column 1-80, row 1-25), as in the harness.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "terminal_session.h"

namespace games {

// `length` characters of `row` from `column` on, as code page 437 codes.
inline std::string text_at(const e2e::TerminalSession& session, int column, int row, int length) {
    return session.row_text(row).substr(size_t(column - 1), size_t(length));
}

// After a program has ended, its last screen stands on the terminal's normal screen, written
// from the top with a line end after each row in use, so a screen that uses all 25 rows has
// scrolled up one row to leave room for the shell's prompt. Gives how many rows the view has
// moved up (0 or 1), found from a text that the program left at (column, row); -1 when the text
// is at neither place.
inline int final_screen_shift(const e2e::TerminalSession& session, int column, int row,
                              std::string_view text) {
    for (int shift : {0, 1}) {
        if (text_at(session, column, row - shift, int(text.size())) == text) return shift;
    }
    return -1;
}

// Types a line and waits until the program has drawn what follows it and waits again (or has
// ended).
inline void enter(e2e::TerminalSession& session, std::string_view line) {
    session.type_line(line);
    session.wait_for_input();
}

// A wall clock that stands still at hh:mm:ss on a fixed day, so the hundredths are 0 and the
// clock seed is exactly known. The monotonic clock stays real for the program's waits.
inline e2e::SessionOptions frozen_clock(int hours, int minutes, int seconds) {
    return e2e::frozen_clock(hours, minutes, seconds);
}

// The seed that seed_random_from_clock takes at hh:mm:ss.00.
inline uint32_t clock_seed(int hours, int minutes, int seconds) {
    return e2e::clock_seed(hours, minutes, seconds);
}

}  // namespace games
