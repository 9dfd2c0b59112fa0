// A tour of the whole disk as a learner takes it: the displayer started in the assembled disk
// folder, the list of programs, a screen example and a standard-input example run from the
// menu on the shared console, and the way out.
#include <gtest/gtest.h>

#include "terminal_session.h"

using namespace e2e;

namespace {

const char* const menu_prompt = "Choice :  [";

TEST(Tour, ListThenTwoExamplesThenExit) {
    SessionOptions o;
    o.working_directory = DISK_DIR;
    TerminalSession s(std::string(DISK_DIR) + "/displayer", o);
    ASSERT_TRUE(s.wait_for_text(menu_prompt)) << s.screen_text();

    // 92: the list of all programs, after the key help bar of the first view.
    s.type_line("92");
    ASSERT_TRUE(s.wait_for_text("F1 - HELP")) << s.screen_text();
    s.type(" ");
    ASSERT_TRUE(s.wait_for_text("COUNTWHILE")) << s.screen_text();
    s.press(Key::escape);
    ASSERT_TRUE(s.wait_for_text(menu_prompt)) << s.screen_text();

    // 5 with Y: the listing, no print-out, then the counting program runs and the
    // displayer's prompt stands on the line below its output.
    s.type_line("5");
    ASSERT_TRUE(s.wait_for_text("Display & Run (Y/N)?")) << s.screen_text();
    s.type("Y");
    ASSERT_TRUE(s.wait_for_text("program countwhile;")) << s.screen_text();
    s.press(Key::escape);
    ASSERT_TRUE(s.wait_for_text("Do you require a PRINT-OUT of the program? (Y/N) [ ]"))
        << s.screen_text();
    s.type("N");
    ASSERT_TRUE(s.wait_for_text("Press any key to return to MENU....")) << s.screen_text();
    EXPECT_EQ(s.row_text(1).substr(0, 17), "   The count is 1");
    EXPECT_EQ(s.row_text(20).substr(0, 18), "   The count is 20");
    EXPECT_EQ(s.row_text(22).substr(0, 35), "Press any key to return to MENU....");
    s.type("x");
    ASSERT_TRUE(s.wait_for_text(menu_prompt)) << s.screen_text();

    // 3 with Y: multiply reads its numbers through the shared console.
    s.type_line("3");
    ASSERT_TRUE(s.wait_for_text("Display & Run (Y/N)?"));
    s.type("y");
    ASSERT_TRUE(s.wait_for_text("program multiply;")) << s.screen_text();
    s.press(Key::escape);
    ASSERT_TRUE(s.wait_for_text("PRINT-OUT"));
    s.type("n");
    ASSERT_TRUE(s.wait_for_text("What is your first number ? ")) << s.screen_text();
    s.type_line("6");
    ASSERT_TRUE(s.wait_for_text("What is your second number ? ")) << s.screen_text();
    s.type_line("7");
    ASSERT_TRUE(s.wait_for_text("The Answer is : 42")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_text("Press any key to return to MENU....")) << s.screen_text();
    s.type("x");
    ASSERT_TRUE(s.wait_for_text(menu_prompt));

    s.type_line("99");
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_EQ(s.terminal_modes(), s.initial_terminal_modes());
}

TEST(Tour, NumberWithoutAProgram) {
    SessionOptions o;
    o.working_directory = DISK_DIR;
    TerminalSession s(std::string(DISK_DIR) + "/displayer", o);
    ASSERT_TRUE(s.wait_for_text(menu_prompt));
    s.type_line("26");
    ASSERT_TRUE(s.wait_for_text("Display & Run (Y/N)?"));
    s.type("Y");
    ASSERT_TRUE(s.wait_for_text("F1 - HELP"));
    s.type(" ");
    ASSERT_TRUE(s.wait_for_text("This program is NOT present on this disk")) << s.screen_text();
    s.type(" ");
    ASSERT_TRUE(s.wait_for_text("PRINT-OUT"));
    s.type("N");
    ASSERT_TRUE(s.wait_for_text("Press any key to return to MENU....")) << s.screen_text();
    s.type(" ");
    ASSERT_TRUE(s.wait_for_text(menu_prompt));
    s.type_line("99");
    EXPECT_EQ(s.wait_for_exit(), 0);
}

}  // namespace
