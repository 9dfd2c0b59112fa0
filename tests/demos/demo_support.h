// Helpers for the demos' end-to-end tests: reading stretches of the screen, a clock frozen at a
// known time (so the numbers drawn from the clock-seeded generator are known), and the launcher
// that runs a program on a console prepared as the displayer leaves it.
//
// Screen places are 1-based (column 1-80, row 1-25), as in the harness.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "terminal_session.h"

namespace demos {

using namespace std::chrono_literals;

// `length` characters of `row` from `column` on, as code page 437 codes.
inline std::string text_at(const e2e::TerminalSession& session, int column, int row, int length) {
    return session.row_text(row).substr(size_t(column - 1), size_t(length));
}

inline std::string blank_row() {
    return std::string(80, ' ');
}

// A screen row holding `text` from `column` on, blank elsewhere.
inline std::string row_with(int column, std::string_view text) {
    std::string row = blank_row();
    row.replace(size_t(column - 1), text.size(), text);
    return row;
}

// Types `text` and waits for its echo from (column, row) before pressing Enter, so that a
// later wait cannot be satisfied by the screen as it was before the line.
inline void answer_at(e2e::TerminalSession& session, int column, int row, std::string_view text) {
    session.type(text);
    ASSERT_TRUE(session.wait_for_text_at(column, row, text)) << session.screen_text();
    session.press(e2e::Key::enter);
}

// A wall clock standing still at 10:mm:ss on a fixed day, in UTC, so that the hundredths are 0
// and the clock seed is exactly known. The monotonic clock stays real for the program's waits.
inline e2e::SessionOptions frozen_clock(int minutes, int seconds) {
    e2e::SessionOptions options = e2e::frozen_clock(10, minutes, seconds);
    options.environment = {{"TZ", "UTC"}};
    return options;
}

// The seed that seed_random_from_clock takes at 10:mm:ss.00.
inline uint32_t clock_seed(int minutes, int seconds) {
    return e2e::clock_seed(10, minutes, seconds);
}

// A program run by the launcher, which first clears the screen in the given colours and writes
// "launcher" at the upper left, as the displayer leaves the screen for an example.
class Launched {
  public:
    Launched(std::string_view program, int text_colour, int background_colour,
             e2e::SessionOptions options = {})
        : session_(DEMO_LAUNCHER,
                   with_arguments(program, text_colour, background_colour, std::move(options))) {}

    e2e::TerminalSession& session() { return session_; }

    // Waits until the program has ended: the launcher rings the bell then.
    bool wait_for_program_end(e2e::Millis timeout = 10000ms) {
        return session_.wait_until([&] { return session_.bell_count() > 0; }, timeout) &&
               session_.wait_for_input();
    }

    // Lets the launcher go; gives the program's exit code.
    int finish() {
        session_.type("x");
        return session_.wait_for_exit();
    }

  private:
    static e2e::SessionOptions with_arguments(std::string_view program, int text_colour,
                                              int background_colour, e2e::SessionOptions options) {
        options.arguments = {e2e::launchable_path(e2e::program_path(program)), std::to_string(text_colour),
                             std::to_string(background_colour)};
        return options;
    }

    e2e::TerminalSession session_;
};

}  // namespace demos
