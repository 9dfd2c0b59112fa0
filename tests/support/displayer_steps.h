// The displayer's screens as the end-to-end tests drive it: the menu, an example chosen with
// its key help bar dismissed, the print-out question, an example started. Screen places are
// 1-based.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "terminal_session.h"

namespace steps {

inline const std::string key_help_text =
    std::string("F1 - HELP      ESC - Escape      PgUp / PgDn     ") + char(25) + " - 1 Line";
inline const std::string absent_message = "This program is NOT present on this disk";
inline const std::string print_question = "Do you require a PRINT-OUT of the program? (Y/N) [ ]";
inline const std::string file_list_heading = "Enter a number at the MAIN MENU";

// The choice field waits, the cursor just after its opening bracket.
inline void expect_menu(e2e::TerminalSession& s) {
    ASSERT_TRUE(s.wait_for_text_at(22, 20, "    Choice :  [  ]")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_cursor(37, 20)) << s.screen_text();
}

// Chooses a number at the menu, answers the Display & Run question, and dismisses the key
// help bar of the first view.
inline void choose_example(e2e::TerminalSession& s, int number, const std::string& run) {
    expect_menu(s);
    s.type_line(std::to_string(number));
    ASSERT_TRUE(s.wait_for_text_at(22, 20, "Display & Run (Y/N)? [ ]")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_cursor(44, 20)) << s.screen_text();
    s.type(run);
    ASSERT_TRUE(s.wait_for_text_at(8, 24, key_help_text)) << s.screen_text();
    s.type(" ");
}

inline void expect_print_question(e2e::TerminalSession& s) {
    ASSERT_TRUE(s.wait_for_text_at(13, 24, print_question)) << s.screen_text();
    ASSERT_TRUE(s.wait_for_cursor(63, 24)) << s.screen_text();
}

// From the menu to the example running: its listing shown (listing_shows), Esc, no print-out,
// and then what the example shows first.
inline void start_example(e2e::TerminalSession& s, int number, const std::string& listing_shows,
                          const std::string& example_shows) {
    ASSERT_NO_FATAL_FAILURE(choose_example(s, number, "Y"));
    ASSERT_TRUE(s.wait_for_text(listing_shows)) << s.screen_text();
    s.press(e2e::Key::escape);
    ASSERT_NO_FATAL_FAILURE(expect_print_question(s));
    s.type("N");
    ASSERT_TRUE(s.wait_for_text(example_shows)) << s.screen_text();
}

inline void exit_from_menu(e2e::TerminalSession& s) {
    expect_menu(s);
    s.type_line("99");
    EXPECT_EQ(s.wait_for_exit(), 0) << s.screen_text();
}

}  // namespace steps
