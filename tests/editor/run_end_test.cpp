// Where a run ends and why, through the terminal: the program's last screen kept until a key
// (which is taken, never typed into the text), Ctrl-C and run-time errors stopping the run at
// their line with the variables in view, and the data files a listing copy needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor_steps.h"

namespace {

namespace fs = std::filesystem;
using e2e::Key;
using namespace editor_steps;

const std::string return_prompt = "Press any key to return to the editor";

// After F5 and after the last step: the program's screen with the question under its output;
// the key that answers it is taken, so the text stays as it was.
TEST(EditorRunEnd, LastScreenStaysUntilAKeyWhichIsTaken) {
    fs::path dir = e2e::make_temp_dir("editor-end");
    const std::string source =
        "program p;\nvar n : integer;\nbegin\n  n := 3;\n  writeln('The count is ', n);\nend.\n";
    e2e::write_file(dir / "P.PAS", source);
    Editor ed(file_args(dir, "P.PAS"));
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::f5);
    ASSERT_TRUE(ed.s.wait_for_text_at(1, 1, "The count is 3"));
    ASSERT_TRUE(ed.s.wait_for_text_at(1, 3, return_prompt)) << ed.s.screen_text();
    ASSERT_TRUE(ed.s.wait_for_input());
    EXPECT_EQ(ed.s.row_text(25).find("Help"), std::string::npos);  // the editor is not back yet
    ed.s.type(" ");
    ASSERT_TRUE(ed.status_has("ended, exit code 0"));
    EXPECT_FALSE(ed.title_changed());

    // Stepping past the end with n: the last n ends it, the next one answers the question.
    ed.s.press(Key::f10);
    ASSERT_TRUE(ed.status_has("stopped at line 4,"));
    ed.s.type("n");
    ASSERT_TRUE(ed.status_has("stopped at line 5,"));
    ed.s.type("n");
    ASSERT_TRUE(ed.status_has("stopped at line 6,"));
    ed.s.type("n");
    ASSERT_TRUE(ed.s.wait_for_text_at(1, 3, return_prompt)) << ed.s.screen_text();
    ASSERT_TRUE(ed.s.wait_for_input());
    ed.s.type("n");
    ASSERT_TRUE(ed.status_has("ended, exit code 0"));
    ASSERT_TRUE(ed.s.wait_for_input());
    EXPECT_FALSE(ed.title_changed()) << ed.s.screen_text();

    // Ctrl-C answers the question as any key does; the editor goes on.
    ed.s.press(Key::f5);
    ASSERT_TRUE(ed.s.wait_for_text_at(1, 3, return_prompt)) << ed.s.screen_text();
    ASSERT_TRUE(ed.s.wait_for_input());
    ed.s.press(Key::ctrl_c);
    ASSERT_TRUE(ed.status_has("ended, exit code 0"));
    ASSERT_TRUE(ed.s.wait_for_input());
    ed.s.type(ctrl('q'));  // nothing changed: no question
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
    EXPECT_EQ(e2e::read_file(dir / "P.PAS"), source);
}

// `edit 18` and `edit 19`: the data files the listings read come beside the copy, so that F5
// runs as on the disk; a file of that name here already (in any case) is the learner's and
// stays as it is.
TEST(EditorRunEnd, ListingCopiesBringTheirDataFiles) {
    const fs::path disk = DISK_DIR;
    {
        Editor ed(listing_number_args(18));
        ASSERT_TRUE(ed.ready());
        EXPECT_EQ(e2e::read_file(ed.dir() / "Numbers.dat"), e2e::read_file(disk / "Numbers.dat"));
        ed.s.press(Key::f5);
        ASSERT_TRUE(ed.s.wait_for_text("The Total is")) << ed.s.screen_text();
        ASSERT_TRUE(ed.s.wait_for_text(return_prompt));
        ed.s.type(" ");
        ASSERT_TRUE(ed.status_has("ended, exit code 0")) << ed.status();
        ed.s.type(ctrl('q'));
        EXPECT_EQ(ed.s.wait_for_exit(), 0);
    }
    {
        Editor ed(listing_number_args(19));
        ASSERT_TRUE(ed.ready());
        EXPECT_EQ(e2e::read_file(ed.dir() / "Address.Dat"), e2e::read_file(disk / "Address.Dat"));
        ed.s.type(ctrl('q'));
        EXPECT_EQ(ed.s.wait_for_exit(), 0);
    }
    // The learner's own numbers, and a copy of the listing made before: both kept; the data
    // file is not added beside them in another case.
    fs::path dir = e2e::make_temp_dir("editor-data");
    e2e::write_file(dir / "NUMBERS.DAT", "5\r\n");
    e2e::write_file(dir / "EXAM18.PAS", "program mine; begin end.\n");
    {
        Editor ed(listing_number_args(18, dir));
        ASSERT_TRUE(ed.ready());
        ed.s.type(ctrl('q'));
        EXPECT_EQ(ed.s.wait_for_exit(), 0);
    }
    EXPECT_EQ(e2e::read_file(dir / "NUMBERS.DAT"), "5\r\n");
    EXPECT_EQ(e2e::read_file(dir / "EXAM18.PAS"), "program mine; begin end.\n");
    EXPECT_FALSE(fs::exists(dir / "Numbers.dat"));
    // A copy made before, without its data file: the data file comes now.
    fs::remove(dir / "NUMBERS.DAT");
    {
        Editor ed(listing_number_args(18, dir));
        ASSERT_TRUE(ed.ready());
        ed.s.type(ctrl('q'));
        EXPECT_EQ(ed.s.wait_for_exit(), 0);
    }
    EXPECT_EQ(e2e::read_file(dir / "Numbers.dat"), e2e::read_file(disk / "Numbers.dat"));
}

// The text of the line highlighted as the one about to run (white on green), "" when none.
std::string highlighted(const e2e::TerminalSession& s) {
    for (int row = 2; row <= 14; ++row) {
        if (s.cell(1, row).background != 2) continue;
        std::string text = s.row_text(row).substr(gutter);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    return "";
}

// Ctrl-C in an endless loop stops it at its line, as a breakpoint does: the line marked, the
// variables in view, steps on and back from there; in a run to a breakpoint it stops it the
// same way, and a step back goes to the stop before it.
TEST(EditorRunEnd, CtrlCStopsTheRunAtItsLine) {
    fs::path dir = e2e::make_temp_dir("editor-break");
    e2e::write_file(dir / "P.PAS",
                    "program p;\n"                // 1
                    "var n : integer;\n"          // 2
                    "begin\n"                     // 3
                    "  n := 0;\n"                 // 4
                    "  while true do\n"           // 5
                    "    n := (n + 1) mod 7;\n"   // 6
                    "end.\n");                    // 7
    Editor ed(file_args(dir, "P.PAS"));
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::f5);
    ASSERT_TRUE(ed.s.wait_until([&] { return ed.s.row_text(25).find("Help") == std::string::npos; }));
    ed.s.press(Key::ctrl_c);
    ASSERT_TRUE(ed.status_has("stopped by Ctrl-C at line ")) << ed.s.screen_text();
    std::string line = highlighted(ed.s);
    std::string status = ed.status();
    std::string at_line = status.substr(status.find(" at line ") + 1);
    at_line = at_line.substr(0, at_line.find(',') + 1);  // "at line N,"
    EXPECT_TRUE(line == "  while true do" || line == "    n := (n + 1) mod 7;") << line;
    EXPECT_NE(ed.s.screen_text().find("n = "), std::string::npos) << ed.s.screen_text();
    // The run F5 made at full speed is there to step back into: the step before, then on
    // again to the Ctrl-C stop. (A machine so loaded that the loop had spun for long before
    // the break was seen stops it where it was instead, as step 0: nothing before it.)
    unsigned long long stop_step = std::stoull(status.substr(status.find(", step ") + 7));
    if (stop_step > 0) {
        ed.s.type("b");
        ASSERT_TRUE(ed.status_has(", step " + std::to_string(stop_step - 1) + " ")) << ed.status();
        ed.s.type("s");
        ASSERT_TRUE(ed.status_has("stopped " + at_line + " step " + std::to_string(stop_step) + " "))
            << ed.status();
        EXPECT_EQ(highlighted(ed.s), line);
    }
    // On a step and back again: the Ctrl-C stop as it was.
    std::string n_row = ed.s.row_text(16);
    ed.s.type("n");
    ASSERT_TRUE(ed.wait_status_clear_of("Ctrl-C"));
    ASSERT_TRUE(ed.status_has("stopped at line "));
    ASSERT_TRUE(ed.wait_status_clear_of(at_line)) << ed.status();
    ed.s.type("b");
    ASSERT_TRUE(ed.status_has("stopped " + at_line)) << ed.status();
    EXPECT_EQ(highlighted(ed.s), line);
    EXPECT_EQ(ed.s.row_text(16), n_row);
    ed.s.press(Key::escape);
    ASSERT_TRUE(ed.status_has("the run is ended"));

    // With a breakpoint, the run is stepped: Ctrl-C stops it at the step it was in, and b
    // goes back into the run, to the step before.
    ed.s.type(ctrl('g'));
    ed.s.type_line("4");
    ed.s.press(Key::f9);
    ASSERT_TRUE(ed.status_has("breakpoint on line 4"));
    ed.s.press(Key::f5);
    ASSERT_TRUE(ed.status_has("stopped at line 4,"));
    ed.s.type("c");
    ASSERT_TRUE(ed.s.wait_until([&] { return ed.s.row_text(25).find("F10") == std::string::npos; }));
    ed.s.press(Key::ctrl_c);
    ASSERT_TRUE(ed.status_has("stopped by Ctrl-C at line ")) << ed.s.screen_text();
    status = ed.status();
    unsigned long long step = std::stoull(status.substr(status.find(", step ") + 7));
    ASSERT_GT(step, 2u);
    ed.s.type("b");
    ASSERT_TRUE(ed.status_has(", step " + std::to_string(step - 1) + " ")) << ed.status();
    EXPECT_TRUE(ed.status_has("stopped at line "));
    ed.s.press(Key::escape);
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

// Ctrl-C while the program waits for a key: stopped at the line that waits, at once, with the
// line before it to step back to; run stepped, the same.
TEST(EditorRunEnd, CtrlCWhileWaitingForAKey) {
    fs::path dir = e2e::make_temp_dir("editor-break");
    e2e::write_file(dir / "K.PAS",
                    "program k;\n"              // 1
                    "var ch : char;\n"          // 2
                    "    n : integer;\n"        // 3
                    "begin\n"                   // 4
                    "  n := 4;\n"               // 5
                    "  write('Press a key');\n" // 6
                    "  ch := read_key;\n"       // 7
                    "  n := 5;\n"               // 8
                    "end.\n");                  // 9
    Editor ed(file_args(dir, "K.PAS"));
    ASSERT_TRUE(ed.ready());
    for (const char* start : {"F5", "F10"}) {
        SCOPED_TRACE(start);
        if (std::string(start) == "F5") {
            ed.s.press(Key::f5);
        } else {
            ed.s.press(Key::f10);
            ASSERT_TRUE(ed.status_has("stopped at line 5,"));
            ed.s.type("c");
        }
        ASSERT_TRUE(ed.s.wait_for_text_at(1, 1, "Press a key"));
        ASSERT_TRUE(ed.s.wait_for_input());
        ed.s.press(Key::ctrl_c);
        ASSERT_TRUE(ed.status_has("stopped by Ctrl-C at line 7,")) << ed.s.screen_text();
        EXPECT_EQ(highlighted(ed.s), "  ch := read_key;");
        EXPECT_NE(ed.s.screen_text().find("n = 4"), std::string::npos) << ed.s.screen_text();
        ed.s.type("b");
        ASSERT_TRUE(ed.status_has("stopped at line 6,")) << ed.status();
        ed.s.press(Key::escape);
        ASSERT_TRUE(ed.status_has("the run is ended"));
    }
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

// A run-time error says what the code means and, for a missing file, its name, as
// runlisting does; the stopped view stays at the failing line, the run cannot go on from
// there, and b steps back to the stop before it.
TEST(EditorRunEnd, RunTimeErrorStopsAtItsLineWithItsMeaning) {
    fs::path dir = e2e::make_temp_dir("editor-error");
    e2e::write_file(dir / "P.PAS",
                    "program p;\n"                               // 1
                    "var f : text; n : integer;\n"               // 2
                    "begin\n"                                    // 3
                    "  n := 5;\n"                                // 4
                    "  open_for_reading(f, 'NOTHERE.TXT');\n"    // 5
                    "end.\n");                                   // 6
    Editor ed(file_args(dir, "P.PAS"));
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::f5);
    ASSERT_TRUE(ed.status_has("run-time error 002 at line 5: file not found: NOTHERE.TXT"))
        << ed.status();
    EXPECT_EQ(highlighted(ed.s), "  open_for_reading(f, 'NOTHERE.TXT');");
    EXPECT_NE(ed.s.screen_text().find("n = 5"), std::string::npos) << ed.s.screen_text();
    ed.s.type("n");  // no going on
    ASSERT_TRUE(ed.status_has("no going on from a run-time error: b steps back, Esc ends"));
    EXPECT_EQ(highlighted(ed.s), "  open_for_reading(f, 'NOTHERE.TXT');");
    // Back into the run F5 made: the failing line's start, then the line before.
    ed.s.type("b");
    ASSERT_TRUE(ed.status_has("stopped at line 5,")) << ed.status();
    ed.s.type("b");
    ASSERT_TRUE(ed.status_has("stopped at line 4,")) << ed.status();
    EXPECT_NE(ed.s.screen_text().find("n = 0"), std::string::npos) << ed.s.screen_text();
    ed.s.type("nn");
    ASSERT_TRUE(ed.status_has("run-time error 002 at line 5: file not found: NOTHERE.TXT"));
    ed.s.press(Key::escape);
    ASSERT_TRUE(ed.status_has("run-time error 002 at line 5: file not found: NOTHERE.TXT"));

    // Stepped: b goes from the error to the stop before it.
    ed.s.press(Key::f10);
    ASSERT_TRUE(ed.status_has("stopped at line 4,"));
    ed.s.type("n");
    ASSERT_TRUE(ed.status_has("stopped at line 5,"));
    ed.s.type("n");
    ASSERT_TRUE(ed.status_has("run-time error 002 at line 5"));
    ed.s.type("b");
    ASSERT_TRUE(ed.status_has("stopped at line 5,")) << ed.status();
    ed.s.type("b");
    ASSERT_TRUE(ed.status_has("stopped at line 4,")) << ed.status();
    EXPECT_NE(ed.s.screen_text().find("n = 0"), std::string::npos) << ed.s.screen_text();
    ed.s.press(Key::escape);
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

}  // namespace
