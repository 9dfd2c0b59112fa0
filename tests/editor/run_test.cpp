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
using e2e::TerminalSession;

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
            ASSERT_TRUE(ed.s.wait_for_text("Press any key to return to the editor"));
            ed.s.type(" ");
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
            ASSERT_TRUE(ed.status_has("stopped by Ctrl-C at line"));
            ed.s.press(Key::escape);
            ASSERT_TRUE(ed.status_has("the run is ended"));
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
        EXPECT_TRUE(ed.at_place(std::to_string(errors[i].line) + ":" + std::to_string(errors[i].column)));
        EXPECT_TRUE(ed.wait_for_text_cursor(errors[i].column, errors[i].line + 1));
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

// Ctrl-C stops a loop with no output at once, at its line, and the editor goes on with the
// text as it was; a run-time error is reported with its code, meaning and line, the cursor on
// that line; the program checked is the text in the editor, not the file.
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
    ASSERT_TRUE(ed.status_has("stopped by Ctrl-C at line"));
    EXPECT_EQ(ed.text_row(2).substr(0, 10), "program p;");
    EXPECT_FALSE(ed.title_changed());
    ed.s.press(Key::escape);
    ASSERT_TRUE(ed.status_has("the run is ended"));

    // Unsaved: the loop becomes a division by zero on line 7.
    ed.s.type(ctrl('g'));
    ed.s.type_line("7");
    ed.s.press(Key::end);
    ed.s.press(Key::left);
    ed.s.type(" div 0");
    ASSERT_TRUE(ed.at_place("7:21"));
    ed.s.press(Key::f5);
    ASSERT_TRUE(ed.status_has("run-time error 200 at line 7: division by zero")) << ed.s.screen_text();
    EXPECT_TRUE(ed.at_place("7:1"));
    ed.s.press(Key::f4);
    ASSERT_TRUE(ed.s.wait_for_text("Runtime error 200"));
    ed.s.type(" ");
    ASSERT_TRUE(ed.s.wait_for_text("program p;"));
    ed.s.press(Key::escape);
    ASSERT_TRUE(ed.status_has("run-time error 200 at line 7: division by zero"));
    quit_without_saving(ed);
}

}  // namespace

namespace {

// The variables window's row of a name ("name = value"), or "" when it is not shown.
std::string variable_row(const TerminalSession& s, const std::string& name) {
    for (int row = 16; row <= 23; ++row) {
        std::string text = s.row_text(row).substr(0, 52);
        size_t at = text.find(name + " = ");
        if (at != std::string::npos && at <= 4) return text;
    }
    return "";
}

bool shows_value(Editor& ed, const std::string& name, const std::string& value) {
    return ed.s.wait_until([&] {
        std::string row = variable_row(ed.s, name);
        return row.find(name + " = " + value + " ") != std::string::npos ||
               (row.size() >= value.size() && row.find(name + " = " + value) != std::string::npos &&
                row.find_last_not_of(' ') + 1 == row.find(name + " = " + value) + name.size() + 3 + value.size());
    });
}

// The text of the line highlighted as the one about to run (white on green), "" when none.
std::string highlighted_text(const TerminalSession& s) {
    for (int row = 2; row <= 14; ++row) {
        if (s.cell(1, row).background != 2) continue;
        std::string text = s.row_text(row).substr(gutter);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    return "";
}

// Stepping the counting loop: F10 starts it stopped on its first line, each step moves the
// highlight and the count changes where the loop adds to it, marked; step back twice puts back
// the earlier count and the earlier screen, and stepping on again gives the same.
TEST(EditorStep, CountingLoopStepsAndStepsBack) {
    Editor ed(listing_number_args(5));
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::f10);
    ASSERT_TRUE(ed.status_has("stopped at line 14"));
    EXPECT_EQ(highlighted_text(ed.s), "  clear_screen;");
    EXPECT_TRUE(shows_value(ed, "count", "0"));
    EXPECT_TRUE(shows_value(ed, "done", "FALSE"));
    EXPECT_NE(ed.s.row_text(16).find("program (line 14)"), std::string::npos) << ed.s.screen_text();
    // clear_screen, count := 0, done := false, the test, begin: then count := count + 1.
    for (int line : {15, 16, 17, 19}) {
        ed.s.press(Key::f10);
        ASSERT_TRUE(ed.status_has("stopped at line " + std::to_string(line))) << ed.status();
    }
    ed.s.press(Key::f10);
    ASSERT_TRUE(ed.status_has("stopped at line 20"));
    EXPECT_TRUE(shows_value(ed, "count", "1"));
    EXPECT_EQ(variable_row(ed.s, "count")[0], '*');  // changed by that step
    EXPECT_EQ(variable_row(ed.s, "done")[0], ' ');
    ed.s.type("n");  // writeln
    ASSERT_TRUE(ed.status_has("stopped at line 21"));
    ed.s.press(Key::f4);
    ASSERT_TRUE(ed.s.wait_for_text_at(1, 1, "   The count is 1"));
    ed.s.type(" ");
    for (int line : {17, 19, 20}) {
        ed.s.press(Key::f10);
        ASSERT_TRUE(ed.status_has("stopped at line " + std::to_string(line))) << ed.status();
    }
    EXPECT_TRUE(shows_value(ed, "count", "2"));
    ed.s.press(Key::f10);
    ASSERT_TRUE(ed.status_has("stopped at line 21"));
    ed.s.press(Key::f4);
    ASSERT_TRUE(ed.s.wait_for_text_at(1, 2, "   The count is 2"));
    ed.s.type(" ");

    // Back twice: before count := count + 1 ran the second time.
    ed.s.type("b");
    ASSERT_TRUE(ed.status_has("stopped at line 20"));
    ed.s.type(shift_f10);
    ASSERT_TRUE(ed.status_has("stopped at line 19"));
    EXPECT_TRUE(shows_value(ed, "count", "1"));
    EXPECT_EQ(highlighted_text(ed.s), "    count := count + 1;");
    ed.s.press(Key::f4);
    ASSERT_TRUE(ed.s.wait_for_text_at(1, 1, "   The count is 1"));
    EXPECT_EQ(ed.s.row_text(2).find_first_not_of(' '), std::string::npos);  // not yet written
    ed.s.type(" ");
    ed.s.type("nn");
    ASSERT_TRUE(ed.status_has("stopped at line 21"));
    EXPECT_TRUE(shows_value(ed, "count", "2"));

    // Editing is off while stopped; Esc ends the run.
    ed.s.type("x");
    ASSERT_TRUE(ed.status_has("stop the run first (Esc)"));
    ed.s.press(Key::escape);
    ASSERT_TRUE(ed.status_has("the run is ended"));
    ed.s.type("x");
    ASSERT_TRUE(ed.s.wait_until([&] { return ed.title_changed(); }));
    quit_without_saving(ed);
}

// Into a procedure and out again, its parameters and locals above the globals, the chain of
// calls; a breakpoint that F5 runs to; the keys n, s, o and c as F10, F11, Shift-F11 and F5.
TEST(EditorStep, IntoOutAndABreakpoint) {
    fs::path dir = e2e::make_temp_dir("editor-step");
    e2e::write_file(dir / "P.PAS",
                    "program p;\n"                    // 1
                    "var total : integer;\n"          // 2
                    "    word : string[10];\n"        // 3
                    "procedure add(Amount : integer);\n"  // 4
                    "var Twice : integer;\n"          // 5
                    "begin\n"                         // 6
                    "  Twice := Amount * 2;\n"        // 7
                    "  total := total + Twice;\n"     // 8
                    "end;\n"                          // 9
                    "begin\n"                         // 10
                    "  word := 'hi';\n"               // 11
                    "  add(3);\n"                     // 12
                    "  add(4);\n"                     // 13
                    "  total := total + 1;\n"         // 14
                    "  writeln(total);\n"             // 15
                    "end.\n");                        // 16
    Editor ed(file_args(dir, "P.PAS"));
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::f11);
    ASSERT_TRUE(ed.status_has("stopped at line 11"));
    ed.s.type("n");
    ASSERT_TRUE(ed.status_has("stopped at line 12"));
    EXPECT_TRUE(shows_value(ed, "word", "'hi'"));
    ed.s.type("s");  // into add
    ASSERT_TRUE(ed.status_has("stopped at line 7"));
    EXPECT_NE(ed.s.row_text(16).find("add (line 7)"), std::string::npos) << ed.s.screen_text();
    EXPECT_NE(ed.s.row_text(17).find("program (line 12)"), std::string::npos);
    EXPECT_EQ(variable_row(ed.s, "Amount"), variable_row(ed.s, "Amount"));
    EXPECT_TRUE(shows_value(ed, "Amount", "3"));
    EXPECT_TRUE(shows_value(ed, "Twice", "0"));
    EXPECT_NE(ed.s.row_text(16).find("Amount = 3"), std::string::npos);  // the procedure's first
    ed.s.press(Key::f11);
    ASSERT_TRUE(ed.status_has("stopped at line 8"));
    EXPECT_TRUE(shows_value(ed, "Twice", "6"));
    ed.s.type("o");  // out, to the line after the call
    ASSERT_TRUE(ed.status_has("stopped at line 13"));
    EXPECT_TRUE(shows_value(ed, "total", "6"));
    EXPECT_EQ(variable_row(ed.s, "Twice"), "");

    // A breakpoint on line 8 (F9 on the cursor's line), then F5 runs to it inside add(4).
    ed.s.type(ctrl('g'));
    ed.s.type_line("8");
    ed.s.press(Key::f9);
    ASSERT_TRUE(ed.status_has("breakpoint on line 8"));
    EXPECT_EQ(ed.s.cell(1, 9).background, 4);  // marked in red
    ed.s.press(Key::f5);
    ASSERT_TRUE(ed.status_has("stopped at line 8"));
    EXPECT_TRUE(shows_value(ed, "Amount", "4"));
    ed.s.type("c");  // on to the end
    ASSERT_TRUE(ed.s.wait_for_text("Press any key to return to the editor"));
    ed.s.type(" ");
    ASSERT_TRUE(ed.status_has("ended, exit code 0"));
    ed.s.press(Key::f4);
    ASSERT_TRUE(ed.s.wait_for_text_at(1, 1, "15 "));
    ed.s.type(" ");
    // With the breakpoint, F5 from the editor stops there at once.
    ed.s.press(Key::f5);
    ASSERT_TRUE(ed.status_has("stopped at line 8"));
    EXPECT_TRUE(shows_value(ed, "Twice", "6"));
    ed.s.press(Key::escape);
    ASSERT_TRUE(ed.status_has("the run is ended"));
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

// A program that waits for input while stepping shows its own screen to take the line; a step
// back and forward again plays the same line back without asking, and the same random numbers.
TEST(EditorStep, InputAndRandomNumbersReplayed) {
    fs::path dir = e2e::make_temp_dir("editor-step");
    e2e::write_file(dir / "P.PAS",
                    "program p;\n"
                    "var n, r : integer;\n"
                    "begin\n"
                    "  seed_random_from_clock;\n"
                    "  write('Number: ');\n"
                    "  readln(n);\n"
                    "  r := random_below(1000);\n"
                    "  n := n + 1;\n"
                    "end.\n");
    Editor ed(file_args(dir, "P.PAS"));
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::f10);
    ASSERT_TRUE(ed.status_has("stopped at line 4"));
    ed.s.type("nn");
    ASSERT_TRUE(ed.status_has("stopped at line 6"));
    ed.s.type("n");
    ASSERT_TRUE(ed.s.wait_for_text_at(1, 1, "Number: "));
    ASSERT_TRUE(ed.s.wait_for_input());
    ed.s.type_line("41");
    ASSERT_TRUE(ed.status_has("stopped at line 7"));
    EXPECT_TRUE(shows_value(ed, "n", "41"));
    ed.s.type("n");
    ASSERT_TRUE(ed.status_has("stopped at line 8"));
    std::string random_row = variable_row(ed.s, "r");
    // Back to line 6 and on again: no question asked, the same number drawn.
    ed.s.type("bb");
    ASSERT_TRUE(ed.status_has("stopped at line 6"));
    EXPECT_TRUE(shows_value(ed, "n", "0"));
    ed.s.type("nn");
    ASSERT_TRUE(ed.status_has("stopped at line 8"));
    EXPECT_TRUE(shows_value(ed, "n", "41"));
    EXPECT_EQ(variable_row(ed.s, "r"), random_row);
    ed.s.press(Key::f4);
    ASSERT_TRUE(ed.s.wait_for_text_at(1, 1, "Number: 41"));
    ed.s.type(" ");
    ed.s.press(Key::escape);
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

}  // namespace

namespace {

// Values in the language's own forms, an array and a record opened on Enter in the window
// (Tab gives it the keys), a var parameter showing the caller's variable; a step back over a
// write to a file says that the file keeps it, and running on over it again does not write
// it twice.
TEST(EditorStep, ValuesArraysRecordsAndAFileWrite) {
    fs::path dir = e2e::make_temp_dir("editor-values");
    e2e::write_file(dir / "V.PAS",
                    "program v;\n"                                           // 1
                    "type colour = (red, green, blue);\n"                    // 2
                    "     point = record x, y : integer; end;\n"            // 3
                    "var c : colour; ch : char; r : real; ok : boolean;\n"  // 4
                    "    a : array[1..3] of integer; p : point; f : text;\n"  // 5
                    "procedure bump(var n : integer);\n"                     // 6
                    "begin\n"                                                // 7
                    "  n := n + 10;\n"                                       // 8
                    "end;\n"                                                 // 9
                    "begin\n"                                                // 10
                    "  c := blue; ch := 'q'; r := 2.5; ok := true;\n"       // 11
                    "  a[2] := 7; p.y := -4;\n"                              // 12
                    "  bump(a[2]);\n"                                        // 13
                    "  open_for_writing(f, 'OUT.TXT');\n"                    // 14
                    "  writeln(f, 'kept');\n"                                // 15
                    "  close_file(f);\n"                                     // 16
                    "end.\n");                                               // 17
    Editor ed(file_args(dir, "V.PAS"));
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::f10);
    ASSERT_TRUE(ed.status_has("stopped at line 11"));
    ed.s.type("nn");
    ASSERT_TRUE(ed.status_has("stopped at line 13"));
    EXPECT_TRUE(shows_value(ed, "c", "blue"));
    EXPECT_TRUE(shows_value(ed, "ch", "'q'"));
    EXPECT_TRUE(shows_value(ed, "r", "2.5000000000E+00"));
    EXPECT_TRUE(shows_value(ed, "ok", "TRUE"));
    EXPECT_TRUE(shows_value(ed, "a", "[0, 7, 0]"));
    EXPECT_TRUE(shows_value(ed, "p", "(x = 0; y = -4)"));
    ed.s.press(Key::f11);
    ASSERT_TRUE(ed.status_has("stopped at line 8"));
    EXPECT_TRUE(shows_value(ed, "n", "7"));  // the caller's a[2]
    ed.s.press(Key::f11);
    ASSERT_TRUE(ed.status_has("stopped at line 9"));
    EXPECT_TRUE(shows_value(ed, "n", "17"));
    EXPECT_TRUE(shows_value(ed, "a", "[0, 17, 0]"));
    // Tab, down to a, Enter: its elements below it.
    ed.s.press(Key::tab);
    ASSERT_TRUE(ed.s.wait_for_text("Enter opens"));
    int a_row = 0;
    for (int row = 16; row <= 23 && a_row == 0; ++row)
        if (ed.s.row_text(row).find("a = [") != std::string::npos) a_row = row;
    ASSERT_NE(a_row, 0) << ed.s.screen_text();
    for (int row = 16; row < a_row; ++row) ed.s.press(Key::down);
    ed.s.press(Key::enter);
    ASSERT_TRUE(ed.s.wait_for_text("[2] = 17"));
    EXPECT_NE(ed.s.row_text(a_row + 2).find("[2] = 17"), std::string::npos) << ed.s.screen_text();
    // The element the step changed is marked as its array is; the others are not.
    EXPECT_EQ(ed.s.row_text(a_row + 2).substr(0, 1), "*") << ed.s.screen_text();
    EXPECT_EQ(ed.s.row_text(a_row + 1).substr(0, 1), " ") << ed.s.screen_text();
    EXPECT_EQ(ed.s.row_text(a_row + 3).substr(0, 1), " ") << ed.s.screen_text();
    ed.s.press(Key::enter);  // closed again
    ASSERT_TRUE(ed.s.wait_until([&] { return ed.s.screen_text().find("[2] = 17") == std::string::npos; }));
    ed.s.press(Key::tab);

    ed.s.press(Key::f10);
    ASSERT_TRUE(ed.status_has("stopped at line 14"));
    ed.s.type("nn");
    ASSERT_TRUE(ed.status_has("stopped at line 16"));
    ed.s.type("b");
    ASSERT_TRUE(ed.status_has("stopped at line 15"));
    EXPECT_TRUE(ed.status_has("files and the printer keep what it wrote")) << ed.status();
    ed.s.type("n");  // the write again: not made twice
    ASSERT_TRUE(ed.status_has("stopped at line 16"));
    ed.s.type("n");
    ASSERT_TRUE(ed.status_has("stopped at line 17"));
    EXPECT_EQ(e2e::read_file(dir / "OUT.TXT"), "kept\r\n");
    ed.s.press(Key::escape);
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

}  // namespace

namespace {

// A function called in an expression: F10 over its line goes to the next line, not back to
// the same one after the return; out of the function goes to the line after the call.
TEST(EditorStep, OverAndOutOfAFunctionInAnExpression) {
    fs::path dir = e2e::make_temp_dir("editor-step");
    e2e::write_file(dir / "F.PAS",
                    "program f;\n"                            // 1
                    "var x : integer;\n"                      // 2
                    "function twice(n : integer) : integer;\n"  // 3
                    "begin\n"                                 // 4
                    "  twice := n * 2;\n"                     // 5
                    "end;\n"                                  // 6
                    "begin\n"                                 // 7
                    "  x := twice(3) + 1;\n"                  // 8
                    "  x := twice(x) + 1;\n"                  // 9
                    "  writeln(x);\n"                         // 10
                    "end.\n");                                // 11
    Editor ed(file_args(dir, "F.PAS"));
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::f10);
    ASSERT_TRUE(ed.status_has("stopped at line 8,"));
    ed.s.press(Key::f10);
    ASSERT_TRUE(ed.status_has("stopped at line 9,"));
    EXPECT_TRUE(shows_value(ed, "x", "7"));
    ed.s.press(Key::f11);
    ASSERT_TRUE(ed.status_has("stopped at line 5,"));
    ed.s.type(shift_f11);
    ASSERT_TRUE(ed.status_has("stopped at line 10,"));
    EXPECT_TRUE(shows_value(ed, "x", "15"));
    ed.s.press(Key::escape);
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

}  // namespace

namespace {

// A breakpoint stays on its line's text when lines are added or taken out above it.
TEST(EditorStep, BreakpointsMoveWithTheirLines) {
    fs::path dir = e2e::make_temp_dir("editor-step");
    e2e::write_file(dir / "B.PAS",
                    "program b;\nvar n : integer;\nbegin\n  n := 1;\n  n := 2;\n  n := 3;\nend.\n");
    Editor ed(file_args(dir, "B.PAS"));
    ASSERT_TRUE(ed.ready());
    ed.s.type(ctrl('g'));
    ed.s.type_line("5");
    ed.s.press(Key::f9);
    ASSERT_TRUE(ed.status_has("breakpoint on line 5"));
    ed.s.press(Key::up);
    ed.s.press(Key::up);
    ed.s.press(Key::end);
    ed.s.type("\r  n := 0;");  // a line 4 more: the breakpoint's text is line 6 now
    ASSERT_TRUE(ed.at_place("4:10"));
    EXPECT_EQ(ed.s.cell(1, 7).background, 4);
    EXPECT_EQ(ed.s.cell(1, 6).background, 0);
    ed.s.press(Key::f5);
    ASSERT_TRUE(ed.status_has("stopped at line 6,"));
    EXPECT_TRUE(shows_value(ed, "n", "1"));
    ed.s.press(Key::escape);
    ASSERT_TRUE(ed.status_has("the run is ended"));
    ed.s.type(ctrl('z'));  // the typing, then the line taken out again: back on line 5
    ed.s.type(ctrl('z'));
    ASSERT_TRUE(ed.s.wait_until([&] { return ed.s.cell(1, 6).background == 4; }));
    EXPECT_EQ(ed.s.cell(1, 7).background, 0);
    ed.s.type(ctrl('q'));  // as opened: no question
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

}  // namespace

namespace {

// A program that sets a window of its own: the stopped view is the editor's whole screen, the
// cursor on the stopped line, and F4 shows the program's screen with its window's writing.
TEST(EditorStep, AProgramsWindowStaysItsOwn) {
    fs::path dir = e2e::make_temp_dir("editor-step");
    e2e::write_file(dir / "W.PAS",
                    "program w;\nbegin\n  set_window(41, 11, 60, 15);\n  write('inside');\n"
                    "  write('more');\nend.\n");
    Editor ed(file_args(dir, "W.PAS"));
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::f10);
    ASSERT_TRUE(ed.status_has("stopped at line 3,"));
    ed.s.type("nn");
    ASSERT_TRUE(ed.status_has("stopped at line 5,"));
    EXPECT_TRUE(ed.wait_for_text_cursor(1, 6));  // the listing's line 5, at the top of the text
    EXPECT_EQ(ed.s.row_text(25).substr(0, 8), "F10 Over");
    ed.s.press(Key::f4);
    ASSERT_TRUE(ed.s.wait_for_text_at(41, 11, "inside"));
    EXPECT_TRUE(ed.s.wait_for_cursor(47, 11));
    ed.s.type(" ");
    ed.s.type("n");
    ASSERT_TRUE(ed.status_has("stopped at line 6,"));
    ed.s.press(Key::f4);
    ASSERT_TRUE(ed.s.wait_for_text_at(41, 11, "insidemore"));
    ed.s.type(" ");
    ASSERT_TRUE(ed.wait_for_text_cursor(1, 7));
    ed.s.press(Key::escape);
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

}  // namespace

namespace {

// The calls beside the variables: a procedure with a long name keeps its line whole (the name
// is cut to make room), since the line is what the learner reads the row for.
TEST(EditorStep, ALongProcedureNameKeepsItsLineInTheCalls) {
    fs::path dir = e2e::make_temp_dir("editor-step");
    e2e::write_file(dir / "L.PAS",
                    "program l;\n"                                  // 1
                    "procedure draw_every_square_of_the_board;\n"   // 2
                    "begin\n"                                       // 3
                    "  writeln('square');\n"                        // 4
                    "end;\n"                                        // 5
                    "begin\n"                                       // 6
                    "  draw_every_square_of_the_board;\n"           // 7
                    "end.\n");                                      // 8
    Editor ed(file_args(dir, "L.PAS"));
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::f11);
    ASSERT_TRUE(ed.status_has("stopped at line 7,"));
    ed.s.type("s");
    ASSERT_TRUE(ed.status_has("stopped at line 4,"));
    std::string innermost = ed.s.row_text(16).substr(53);
    EXPECT_NE(innermost.find(" draw_every_squa.."), std::string::npos) << ed.s.screen_text();
    EXPECT_NE(innermost.find("(line 4)"), std::string::npos) << ed.s.screen_text();
    EXPECT_NE(ed.s.row_text(17).find("program (line 7)"), std::string::npos);
    ed.s.press(Key::escape);
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

}  // namespace

namespace {

// A change far into a long array, past what its row can show, still marks the row; a string
// given the value it has already marks nothing.
TEST(EditorStep, ChangedMarksLookAtTheWholeValue) {
    fs::path dir = e2e::make_temp_dir("editor-values");
    e2e::write_file(dir / "M.PAS",
                    "program m;\n"                              // 1
                    "var a : array[1..40] of integer;\n"        // 2
                    "    s : string;\n"                         // 3
                    "begin\n"                                   // 4
                    "  s := 'longer';\n"                        // 5
                    "  a[40] := 5;\n"                           // 6
                    "  s := 'longer';\n"                        // 7
                    "  writeln(s);\n"                           // 8
                    "end.\n");                                  // 9
    Editor ed(file_args(dir, "M.PAS"));
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::f10);
    ASSERT_TRUE(ed.status_has("stopped at line 5,"));
    ed.s.type("n");
    ASSERT_TRUE(ed.status_has("stopped at line 6,"));
    ed.s.type("n");
    ASSERT_TRUE(ed.status_has("stopped at line 7,"));
    std::string a = variable_row(ed.s, "a");
    ASSERT_NE(a, "") << ed.s.screen_text();
    EXPECT_EQ(a.substr(0, 1), "*") << ed.s.screen_text();
    EXPECT_EQ(variable_row(ed.s, "s").substr(0, 1), " ") << ed.s.screen_text();
    ed.s.type("n");
    ASSERT_TRUE(ed.status_has("stopped at line 8,"));
    EXPECT_EQ(variable_row(ed.s, "a").substr(0, 1), " ") << ed.s.screen_text();
    EXPECT_EQ(variable_row(ed.s, "s").substr(0, 1), " ") << ed.s.screen_text();
    ed.s.press(Key::escape);
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

// More variables than the window's rows: its title says which are shown, and Tab with Down
// scrolls to the rest.
TEST(EditorStep, ManyVariablesSayWhichAreShown) {
    fs::path dir = e2e::make_temp_dir("editor-many");
    e2e::write_file(dir / "V.PAS",
                    "program v;\n"
                    "var a, b, c, d, e, f, g, h, i, j, k, l : integer;\n"
                    "begin\n"
                    "  l := 7;\n"
                    "  writeln(l);\n"
                    "end.\n");
    Editor ed(file_args(dir, "V.PAS"));
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::f10);
    ASSERT_TRUE(ed.status_has("stopped at line 4,"));
    ed.s.type("n");
    ASSERT_TRUE(ed.status_has("stopped at line 5,"));
    EXPECT_NE(ed.s.screen_text().find(" of 12 "), std::string::npos) << ed.s.screen_text();
    EXPECT_EQ(variable_row(ed.s, "l"), "") << ed.s.screen_text();
    ed.s.press(Key::tab);
    for (int n = 0; n < 11; ++n) ed.s.press(Key::down);
    ASSERT_TRUE(ed.s.wait_until([&] { return variable_row(ed.s, "l") != ""; }))
        << ed.s.screen_text();
    EXPECT_EQ(variable_row(ed.s, "l").substr(0, 1), "*") << ed.s.screen_text();
    EXPECT_NE(ed.s.screen_text().find(" of 12 "), std::string::npos) << ed.s.screen_text();
    ed.s.press(Key::tab);
    ed.s.press(Key::escape);
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

}  // namespace
