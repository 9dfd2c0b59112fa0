// F5 and the stepping keys in the editor, through the terminal: a run shows the same screens
// as 'tutorial-disk run' (runlisting), its end on the status row; the checker's errors at
// their places; Ctrl-C stopping a loop; stepping a counting loop, into and out of a procedure,
// to a breakpoint, and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor_steps.h"

namespace {

namespace fs = std::filesystem;
using e2e::Key;
using e2e::SessionOptions;
using e2e::TerminalSession;
using namespace editor_steps;

std::string exam_name(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "EXAM%02d.PAS", number);
    return name;
}

// Every cell: character, colours and blink, one string a row.
std::vector<std::string> cells_of(const TerminalSession& s, int rows = 25) {
    std::vector<std::string> out;
    for (int row = 1; row <= rows; ++row) {
        std::string line;
        for (int col = 1; col <= 80; ++col) {
            e2e::Cell c = s.cell(col, row);
            line += char(c.character);
            line += char('a' + c.foreground);
            line += char('a' + c.background);
            line += c.blink ? '!' : '.';
        }
        out.push_back(line);
    }
    return out;
}

// The differential: the same listing and the same keys through runlisting and through the
// editor's F5 give the same screens at each wait for input, and the same last screen (F4).
TEST(EditorRun, SameScreensAsTutorialDiskRun) {
    const struct {
        int number;
        std::vector<std::string> inputs;  // typed at each wait for input
        bool ends;                        // the program ends after the last input
    } cases[] = {
        {5, {}, true},             // counting: writes and ends
        {16, {"45\r"}, true},      // the sine: a number asked, the answer written
        {22, {"50\r", "25\r", "75\r"}, false},  // the guess: its screen, colours and bells
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        fs::path dir = e2e::make_temp_dir("editor-run");
        fs::copy_file(fs::path(DISK_DIR) / exam_name(c.number), dir / exam_name(c.number));
        SessionOptions reference_options = e2e::frozen_clock(10, 20, 30);
        reference_options.working_directory = dir;
        reference_options.arguments = {exam_name(c.number)};
        TerminalSession reference("runlisting", reference_options);

        SessionOptions editor_options = listing_number_args(c.number, dir);
        SessionOptions clock = e2e::frozen_clock(10, 20, 30);
        editor_options.fake_time = clock.fake_time;
        editor_options.freeze_clock = clock.freeze_clock;
        Editor ed(editor_options);
        ASSERT_TRUE(ed.ready());
        ed.s.press(Key::f5);

        for (const std::string& input : c.inputs) {
            ASSERT_TRUE(reference.wait_for_input());
            ASSERT_TRUE(ed.s.wait_for_input());
            EXPECT_EQ(cells_of(ed.s), cells_of(reference)) << ed.s.screen_text();
            EXPECT_EQ(ed.s.cursor_column(), reference.cursor_column());
            EXPECT_EQ(ed.s.cursor_row(), reference.cursor_row());
            EXPECT_EQ(ed.s.bell_count(), reference.bell_count());
            reference.type(input);
            ed.s.type(input);
        }
        if (c.ends) {
            EXPECT_EQ(reference.wait_for_exit(), 0);
            ASSERT_TRUE(ed.status_has("ended, exit code 0"));
            ed.s.press(Key::f4);
            ASSERT_TRUE(ed.s.wait_until([&] { return ed.status().find("exit code") == std::string::npos; }));
            ASSERT_TRUE(ed.s.wait_for_input());
            // The reference's last screen is on the normal screen now: its rows in use.
            int rows = 0;
            for (int row = 1; row <= 25; ++row)
                if (reference.row_text(row).find_first_not_of(' ') != std::string::npos) rows = row;
            EXPECT_EQ(cells_of(ed.s, rows), cells_of(reference, rows)) << ed.s.screen_text();
            ed.s.type(" ");  // back to the editor
        } else {
            ASSERT_TRUE(reference.wait_for_input());
            reference.press(Key::ctrl_c);
            EXPECT_EQ(reference.wait_for_exit(), 255);
            ASSERT_TRUE(ed.s.wait_for_input());
            ed.s.press(Key::ctrl_c);
            ASSERT_TRUE(ed.status_has("stopped by Ctrl-C"));
        }
        ASSERT_TRUE(ed.s.wait_until([&] { return ed.s.row_text(25).find("Help") != std::string::npos; }));
        ed.s.type(ctrl('q'));
        EXPECT_EQ(ed.s.wait_for_exit(), 0);
        expect_terminal_sane(ed.s);
    }
}

// F5 on a listing with errors: the cursor on each error's line and column, the message as
// runlisting words it; F8 the next, Shift-F8 the previous, round the ends.
TEST(EditorRun, ErrorsAtTheirPlaces) {
    fs::path dir = e2e::make_temp_dir("editor-errors");
    const std::string source =
        "program p;\n"
        "var n : integer;\n"
        "begin\n"
        "  n := countr;\n"
        "  writeln(n +);\n"
        "end.\n";
    e2e::write_file(dir / "P.PAS", source);
    SessionOptions check;
    check.working_directory = dir;
    check.arguments = {"--check", "P.PAS"};
    e2e::PipeResult reference = e2e::run_with_pipes("runlisting", "", check);
    ASSERT_EQ(reference.exit_code, 1);
    // Each "P.PAS:L:C: error: MESSAGE" line of the report.
    struct Place {
        int line, column;
        std::string message;
    };
    std::vector<Place> errors;
    size_t at = 0;
    while ((at = reference.errors.find("P.PAS:", at)) != std::string::npos) {
        int line = 0, column = 0;
        char message[200] = {};
        if (std::sscanf(reference.errors.c_str() + at, "P.PAS:%d:%d: error: %199[^\n]", &line, &column, message) == 3)
            errors.push_back({line, column, message});
        at += 6;
    }
    ASSERT_EQ(errors.size(), 2u) << reference.errors;

    Editor ed(file_args(dir, "P.PAS"));
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::f5);
    auto expect_error = [&](size_t i) {
        std::string wanted = "error " + std::to_string(i + 1) + " of 2: " + errors[i].message;
        ASSERT_TRUE(ed.status_has(wanted.substr(0, 70))) << ed.status();
        EXPECT_TRUE(ed.status_has(std::to_string(errors[i].line) + ":" + std::to_string(errors[i].column)));
        EXPECT_TRUE(ed.s.wait_for_cursor(errors[i].column, errors[i].line + 1));
    };
    expect_error(0);
    ed.s.press(Key::f8);
    expect_error(1);
    ed.s.press(Key::f8);
    expect_error(0);
    ed.s.type(shift_f8);
    expect_error(1);
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
    EXPECT_EQ(e2e::read_file(dir / "P.PAS"), source);  // checked, never saved
}

// Ctrl-C stops a loop with no output at once and the editor goes on with the text as it was;
// a run-time error is reported with its code and line, the cursor on that line; the program
// checked is the text in the editor, not the file.
TEST(EditorRun, BreakAndRunTimeErrorBackToTheEditor) {
    fs::path dir = e2e::make_temp_dir("editor-break");
    e2e::write_file(dir / "P.PAS",
                    "program p;\nvar n : integer;\nbegin\n  clear_screen;\n  write('busy');\n"
                    "  while true do\n    n := n + 1;\nend.\n");
    Editor ed(file_args(dir, "P.PAS"));
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::f5);
    ASSERT_TRUE(ed.s.wait_for_text_at(1, 1, "busy"));
    ed.s.press(Key::ctrl_c);
    ASSERT_TRUE(ed.status_has("stopped by Ctrl-C"));
    EXPECT_EQ(ed.s.row_text(2).substr(0, 10), "program p;");
    EXPECT_FALSE(ed.title_changed());

    // Unsaved: the loop becomes a division by zero on line 7.
    ed.s.type(ctrl('g'));
    ed.s.type_line("7");
    ed.s.press(Key::end);
    ed.s.press(Key::left);
    ed.s.type(" div 0");
    ASSERT_TRUE(ed.status_has("7:21"));
    ed.s.press(Key::f5);
    ASSERT_TRUE(ed.status_has("run-time error 200 at line 7")) << ed.s.screen_text();
    EXPECT_TRUE(ed.status_has("7:1"));
    ed.s.press(Key::f4);
    ASSERT_TRUE(ed.s.wait_for_text("Runtime error 200"));
    ed.s.type(" ");
    ASSERT_TRUE(ed.s.wait_for_text("program p;"));
    ed.s.type(ctrl('q'));
    ed.s.type("n");
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
    expect_terminal_sane(ed.s);
}

}  // namespace
