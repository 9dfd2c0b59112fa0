// Typing changes only what the learner meant: Enter leaves no blanks behind, a breakpoint stays
// on its text, Ctrl-C loses no key, and Ctrl-F offers the last search instead of adding to it.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "editor_steps.h"

namespace {

namespace fs = std::filesystem;
using e2e::Key;
using namespace editor_steps;

Editor open_text(const std::string& text) {
    fs::path dir = e2e::make_temp_dir("editor-typing");
    e2e::write_file(dir / "T.PAS", text);
    return Editor(file_args(dir, "T.PAS"));
}

void save_and_quit(Editor& ed) {
    ed.s.type(ctrl('s'));
    ASSERT_TRUE(ed.status_has("saved T.PAS"));
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

// Enter on a line of blanks (the indentation the Enter before gave) takes them out; Enter
// after blanks typed leaves none at the line's end.
TEST(EditorTyping, EnterLeavesNoTrailingBlanks) {
    Editor ed = open_text("begin\n    x;\nend.\n");
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::down);
    ed.s.press(Key::end);
    ed.s.press(Key::enter);
    ed.s.press(Key::enter);
    ed.s.type("y;   ");
    ed.s.press(Key::enter);
    ed.s.type("z;");
    ASSERT_TRUE(ed.at_place("5:7"));
    save_and_quit(ed);
    EXPECT_EQ(e2e::read_file(ed.dir() / "T.PAS"), "begin\n    x;\n\n    y;\n    z;\nend.\n");
}

// A breakpoint stays on its text when Enter is pressed at the line's first character (Home):
// the new empty line above has none.
TEST(EditorTyping, BreakpointStaysOnItsTextThroughEnter) {
    Editor ed = open_text("program p;\nbegin\n  writeln(1);\n  writeln(2);\nend.\n");
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::down);
    ed.s.press(Key::down);
    ed.s.press(Key::f9);
    ASSERT_TRUE(ed.status_has("breakpoint on line 3"));
    EXPECT_EQ(ed.text_cell(5, 4).background, 4);  // line 3 on screen row 4, red
    ed.s.press(Key::home);
    ed.s.press(Key::enter);
    ASSERT_TRUE(ed.at_place("4:3"));
    EXPECT_EQ(ed.text_row(5).substr(0, 13), "  writeln(1);");
    EXPECT_EQ(ed.text_cell(5, 5).background, 4);  // the mark went down with its text
    EXPECT_EQ(ed.text_cell(5, 4).background, 0);
    ed.s.type(ctrl('z'));  // and back up with the undo
    ASSERT_TRUE(ed.at_place("3:3"));
    EXPECT_EQ(ed.text_cell(5, 4).background, 4);
    EXPECT_EQ(ed.text_cell(5, 5).background, 0);
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

// Ctrl-C in the editor is said and taken; the key typed right after it is not lost.
TEST(EditorTyping, CtrlCLosesNoKey) {
    Editor ed = open_text("one\ntwo\n");
    ASSERT_TRUE(ed.ready());
    ed.s.type("\x03" + e2e::key_bytes(Key::down));
    ASSERT_TRUE(ed.at_place("2:1")) << ed.status();
    EXPECT_TRUE(ed.s.running());
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

// No Ctrl-C ends the editor, whenever it comes: one that comes while the editor is busy (here
// checking a long listing) is taken as the key it is, as one in the help window, a question
// or the save's question is; only Ctrl-Q ends it.
TEST(EditorTyping, NoCtrlCEndsTheEditor) {
    std::string text = "program p;\nbegin\n";
    for (int i = 0; i < 40000; ++i) text += "  writeln(" + std::to_string(i % 1000) + ");\n";
    Editor ed = open_text(text + "  nothere;\nend.\n");
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::f5);
    ASSERT_TRUE(ed.s.wait_until([&] { return process_state(ed.s.pid()) == 'R'; }));
    ed.s.send_signal(SIGINT);
    // The check done (the cursor on its error), then the break taken as the key it is.
    ASSERT_TRUE(ed.at_place("40003:3")) << ed.status();
    ASSERT_TRUE(ed.s.wait_for_input());
    EXPECT_TRUE(ed.s.running());
    ed.s.type("x");  // a change, so that Ctrl-Q asks
    ASSERT_TRUE(ed.s.wait_until([&] { return ed.title_changed(); }));
    for (const std::string& opening : {e2e::key_bytes(Key::f1), ctrl('f'), ctrl('q')}) {
        SCOPED_TRACE(opening);
        ed.s.type(opening);
        ASSERT_TRUE(ed.s.wait_for_input());
        ed.s.press(Key::ctrl_c);
        ASSERT_TRUE(ed.s.wait_for_input());
        EXPECT_TRUE(ed.s.running());
        ed.s.press(Key::escape);
        ASSERT_TRUE(ed.s.wait_for_input());
    }
    EXPECT_TRUE(ed.s.running());
    quit_without_saving(ed);
}

// Ctrl-F shows the last search: what is typed is a new search (never added to the last), and
// Enter alone looks for the last one again, after the cursor.
TEST(EditorTyping, FindOffersTheLastSearch) {
    Editor ed = open_text("counter := 0;\nwriteln(counter);\ncounter := 1;\n");
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::down);
    ed.s.type(ctrl('f'));
    ASSERT_TRUE(ed.status_has("Find: "));
    ed.s.type_line("counter");
    ASSERT_TRUE(ed.at_place("2:9"));
    ed.s.type(ctrl('f'));
    ASSERT_TRUE(ed.status_has("Find [counter]: ")) << ed.status();
    ed.s.type_line("writeln");
    ASSERT_TRUE(ed.at_place("2:1")) << ed.status();
    ed.s.type(ctrl('f'));
    ASSERT_TRUE(ed.status_has("Find [writeln]: ")) << ed.status();
    ed.s.type_line("");
    ASSERT_TRUE(ed.status_has("'writeln'")) << ed.status();
    ASSERT_TRUE(ed.at_place("2:1"));  // the only one: round to itself
    ed.s.type(ctrl('f'));
    ed.s.type_line("counter");
    ASSERT_TRUE(ed.at_place("2:9"));
    ed.s.type(ctrl('f'));
    ed.s.type_line("");
    ASSERT_TRUE(ed.at_place("3:1"));
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

}  // namespace

namespace {

// Pasted text (the terminal's bracketed paste, asked for at the start) goes in as it is: no
// indentation added to its lines, one Ctrl-Z takes all of it back. Every way out turns the
// terminal's paste marks off again.
TEST(EditorTyping, PasteGoesInAsItIs) {
    for (bool by_signal : {false, true}) {
        SCOPED_TRACE(by_signal);
        Editor ed = open_text("begin\n  a;\nend.\n");
        ASSERT_TRUE(ed.ready());
        EXPECT_NE(ed.s.output().find("\x1b[?2004h"), std::string::npos);
        ed.s.press(Key::down);
        ed.s.press(Key::end);
        ed.s.press(Key::enter);
        ASSERT_TRUE(ed.at_place("3:3"));
        ed.s.type("\x1b[200~if a then\r  b;\r\tc;\x1b[201~");
        ASSERT_TRUE(ed.at_place("5:4")) << ed.status();
        EXPECT_EQ(ed.text_row(4).substr(0, 12), "  if a then ");
        EXPECT_EQ(ed.text_row(5).substr(0, 5), "  b; ");
        EXPECT_EQ(ed.text_row(6).substr(0, 11), "        c; ");
        EXPECT_EQ(ed.text_row(7).substr(0, 5), "end. ");
        ed.s.type(ctrl('z'));
        ASSERT_TRUE(ed.at_place("3:3"));
        EXPECT_EQ(ed.text_row(5).substr(0, 5), "end. ");
        ed.s.type(ctrl('y'));
        ASSERT_TRUE(ed.at_place("5:4"));
        if (by_signal) {
            ed.s.send_signal(SIGTERM);
            EXPECT_EQ(ed.s.wait_for_exit(), 128 + SIGTERM);
            EXPECT_EQ(e2e::read_file(ed.dir() / "T.PAS.save"),
                      "begin\n  a;\n  if a then\n  b;\n\tc;\nend.\n");
        } else {
            quit_without_saving(ed);
        }
        std::string out = ed.s.output();
        ASSERT_NE(out.rfind("\x1b[?2004l"), std::string::npos);
        EXPECT_GT(out.rfind("\x1b[?2004l"), out.rfind("\x1b[?2004h"));
        EXPECT_EQ(ed.s.terminal_modes(), ed.s.initial_terminal_modes());
    }
}

// Text copied from a web page: its curly quotes and long dashes go in as the plain ones, not
// dropped (the strings of a pasted listing would lose their quotes).
TEST(EditorTyping, CurlyQuotesAndDashesGoInAsThePlainOnes) {
    Editor ed = open_text("end.\n");
    ASSERT_TRUE(ed.ready());
    ed.s.type("\x1b[200~writeln(\u2018Hi\u2019, \u201Cthere\u201D, 2 \u2212 1 \u2013 0);\r\x1b[201~");
    ASSERT_TRUE(ed.at_place("2:1")) << ed.status();
    EXPECT_EQ(ed.text_row(2).substr(0, 35), "writeln('Hi', \"there\", 2 - 1 - 0); ");
    quit_without_saving(ed);
}

}  // namespace

namespace {

// Ctrl-K cuts the cursor's line (lines cut one after the other gather), Ctrl-U puts them in
// above the cursor's line, Alt-6 copies a line; a cut is one step of undo.
TEST(EditorTyping, CutCopyAndPasteLines) {
    Editor ed = open_text("program p;\n  a;\n  b;\n  c;\nend.\n");
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::down);
    ed.s.type(ctrl('k'));
    ed.s.type(ctrl('k'));
    ASSERT_TRUE(ed.status_has("cut"));
    ASSERT_TRUE(ed.s.wait_for_text_at(1 + gutter, 3, "  c;"));
    ed.s.press(Key::down);
    ed.s.type(ctrl('u'));  // above end.
    ASSERT_TRUE(ed.at_place("5:1"));
    EXPECT_EQ(ed.text_row(4).substr(0, 5), "  a; ");
    EXPECT_EQ(ed.text_row(5).substr(0, 5), "  b; ");
    EXPECT_EQ(ed.text_row(6).substr(0, 5), "end. ");
    ed.s.type(ctrl('z'));  // the paste undone
    ASSERT_TRUE(ed.s.wait_for_text_at(1 + gutter, 4, "end."));
    ed.s.press(Key::up);
    ed.s.press(Key::up);
    ed.s.type(
        "\x1b"
        "6");  // Alt-6: copy "program p;", the cursor to the next line
    ASSERT_TRUE(ed.status_has("copied"));
    ASSERT_TRUE(ed.at_place("2:1"));
    ed.s.type(ctrl('u'));
    ASSERT_TRUE(ed.at_place("3:1"));
    save_and_quit(ed);
    EXPECT_EQ(e2e::read_file(ed.dir() / "T.PAS"), "program p;\nprogram p;\n  c;\nend.\n");
}

}  // namespace

namespace {

const std::string shift_right = "\x1b[1;2C";
const std::string shift_down = "\x1b[1;2B";

// Shift with the moving keys selects; what is typed replaces the selection, Backspace takes it
// out, Ctrl-K cuts it and Ctrl-U puts it back in at the cursor; a plain move ends it.
TEST(EditorTyping, ShiftArrowsSelect) {
    Editor ed = open_text("begin\n  alpha;\n  beta;\nend.\n");
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::down);
    ed.s.press(Key::home);  // on the "a" of alpha
    ed.s.type(shift_right + shift_right + shift_right);
    ASSERT_TRUE(ed.at_place("2:6"));
    EXPECT_EQ(ed.text_cell(3, 3).background, 7);  // "alp" selected
    EXPECT_EQ(ed.text_cell(5, 3).background, 7);
    EXPECT_EQ(ed.text_cell(6, 3).background, 0);
    ed.s.type("X");
    ASSERT_TRUE(ed.at_place("2:4"));
    EXPECT_EQ(ed.text_row(3).substr(0, 8), "  Xha;  ");
    ed.s.type(ctrl('z'));  // one step: the selection back with the typing undone
    ASSERT_TRUE(ed.s.wait_for_text_at(1 + gutter, 3, "  alpha;"));

    ed.s.press(Key::home);
    ed.s.press(Key::home);  // the line's start
    ed.s.type(shift_down);  // the whole line 2, its line end too
    ASSERT_TRUE(ed.at_place("3:1"));
    ed.s.type(ctrl('k'));
    ASSERT_TRUE(ed.s.wait_for_text_at(1 + gutter, 3, "  beta;"));
    ed.s.press(Key::down);
    ed.s.press(Key::end);  // after "end."
    ed.s.press(Key::enter);
    ed.s.type(ctrl('u'));
    ASSERT_TRUE(ed.at_place("5:1"));
    ed.s.press(Key::up);
    ed.s.type(shift_right + shift_right);
    ed.s.press(Key::right);  // a plain move: nothing selected
    ed.s.press(Key::backspace);
    ASSERT_TRUE(ed.at_place("4:3"));
    ed.s.type("\x1b[1;2F");  // Shift-End: to the line's end
    ed.s.press(Key::backspace);
    ASSERT_TRUE(ed.at_place("4:3"));
    save_and_quit(ed);
    EXPECT_EQ(e2e::read_file(ed.dir() / "T.PAS"), "begin\n  beta;\nend.\n  \n\n");
}

}  // namespace
