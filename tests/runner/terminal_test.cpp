// runlisting in a terminal: the screen services as the examples have them, and the break key
// stopping a listing that loops without any output.
#include <gtest/gtest.h>

#include <string>

#include "terminal_session.h"

namespace {

using e2e::Key;
using e2e::SessionOptions;
using e2e::TerminalSession;

SessionOptions listing(const std::string& source) {
    SessionOptions options;
    options.working_directory = e2e::make_temp_dir("runner-terminal");
    e2e::write_file(options.working_directory / "P.PAS", source);
    options.arguments = {"P.PAS"};
    return options;
}

TEST(RunnerTerminal, ScreenServicesColourAndPlace) {
    TerminalSession session("runlisting", listing(R"(program p;
var key : char;
begin
  clear_screen;
  set_text_colour(14);
  set_background_colour(1);
  move_cursor(10, 5);
  write('Hi');
  key := read_key;
  set_text_colour(26);
  write(upper_case(key), cursor_column:3);
end.
)"));
    ASSERT_TRUE(session.wait_for_text_at(10, 5, "Hi")) << session.screen_text();
    e2e::Cell h = session.cell(10, 5);
    EXPECT_EQ(h.foreground, 14);
    EXPECT_EQ(h.background, 1);
    EXPECT_TRUE(session.wait_for_cursor(12, 5));
    session.type("q");
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(session.row_text(5).substr(9, 6), "HiQ 13");
    EXPECT_TRUE(session.cell(12, 5).blink);
    EXPECT_EQ(session.cell(12, 5).foreground, 10);
}

// key_pressed: false until a key is typed, then true, and the key is still there to read.
TEST(RunnerTerminal, KeyPressedSeesATypedKey) {
    TerminalSession session("runlisting", listing(R"(program p;
var c : char;
begin
  clear_screen;
  write(key_pressed, ' waiting');
  repeat
    delay_ms(5);
  until key_pressed;
  c := read_key;
  write(' got ', c, ' ', key_pressed);
end.
)"));
    ASSERT_TRUE(session.wait_for_text_at(1, 1, "FALSE waiting")) << session.screen_text();
    session.type("k");
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(session.row_text(1).substr(0, 26), "FALSE waiting got k FALSE ");
}

// Ctrl-C stops a listing that loops without any output: a bare loop, and a loop of calls to a
// procedure that loops itself. What it wrote before is on the terminal while it works, before
// the ^C: on the screen, and on plain standard output (a line at its end, a line still being
// written soon after).
TEST(RunnerTerminal, BreakStopsABusyLoop) {
    const struct {
        const char* shows;
        const char* source;
    } cases[] = {
        {"busy", R"(program p;
var n : integer;
begin
  clear_screen;
  write('busy');
  while true do
    n := n + 1;
end.
)"},
        {"spinning", R"(program p;
var n : integer;
procedure spin;
var i : integer;
begin
  for i := 1 to 30000 do
    n := n + i;
end;
begin
  clear_screen;
  write('spinning');
  repeat
    spin;
  until false;
end.
)"},
        {"working...", R"(program p;
var n : integer;
begin
  writeln('working...');
  while true do
    n := n + 1;
end.
)"},
        {"still working", R"(program p;
var n : integer;
begin
  write('still working');
  while true do
    n := n + 1;
end.
)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        TerminalSession session("runlisting", listing(c.source));
        ASSERT_TRUE(session.wait_for_text(c.shows)) << session.screen_text();
        session.press(Key::ctrl_c);
        EXPECT_EQ(session.wait_for_exit(), 255);
        std::string screen = session.screen_text();
        size_t shown = screen.find(c.shows);
        EXPECT_LT(shown, screen.find("^C", shown == std::string::npos ? 0 : shown)) << screen;
    }
}

// A listing of the disk, run in its folder as a learner runs it.
TEST(RunnerTerminal, RunsADiskListing) {
    SessionOptions options;
    options.working_directory = DISK_DIR;
    options.arguments = {"EXAM13.PAS"};
    TerminalSession session("runlisting", options);
    ASSERT_TRUE(session.wait_for_cursor(50, 12)) << session.screen_text();
    EXPECT_EQ(session.row_text(12).substr(19, 29), "Do you have a colour monitor?");
    session.type_line("y");
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(session.cell(1, 1).background, 3);
}

// The report on the screen as a native program gives it; the listing's line after the final
// screen, once the terminal is back.
TEST(RunnerTerminal, RunTimeErrorNamesTheLineBelowTheFinalScreen) {
    TerminalSession session("runlisting", listing(R"(program p;
var zero : integer;
begin
  clear_screen;
  write('dividing');
  zero := 0;
  writeln(1 div zero);
end.
)"));
    EXPECT_EQ(session.wait_for_exit(), 200);
    EXPECT_TRUE(session.wait_for_text("P.PAS:7: run-time error 200 here")) << session.screen_text();
    EXPECT_FALSE(session.alternate_screen());
    std::string screen = session.screen_text();
    size_t report = screen.find("dividingRuntime error 200 at ");
    size_t line = screen.find("P.PAS:7:");
    ASSERT_NE(report, std::string::npos) << screen;
    EXPECT_LT(report, line);
}

}  // namespace
