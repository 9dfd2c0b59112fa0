// What the text looks like on the screen: a long line scrolls alone and is marked where it
// goes on past an edge, a tab shows as blanks to the next stop of 8 and stays a tab, and a
// file whose lines end in CR alone shows as lines and keeps its line ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor_steps.h"

namespace {

namespace fs = std::filesystem;
using e2e::Key;
using namespace editor_steps;

constexpr char more_left = '\x11';
constexpr char more_right = '\x10';

Editor open_bytes(const std::string& bytes) {
    fs::path dir = e2e::make_temp_dir("editor-view");
    e2e::write_file(dir / "V.PAS", bytes);
    return Editor(file_args(dir, "V.PAS"));
}

// End on a 254-column line: the other lines stay as they were, the cursor's line shows its
// end with a mark for what is off to the left; Down to a short line shows that line from its
// start, and the long one from its start with a mark for the rest.
TEST(EditorView, OnlyTheCursorsLongLineScrolls) {
    std::string long_line = "x := " + std::string(246, '1') + "END";
    Editor ed = open_bytes("begin\n" + long_line + "\nend.\n");
    ASSERT_TRUE(ed.ready());
    EXPECT_EQ(ed.text_row(3)[75], more_right);  // it goes on past the edge
    ed.s.press(Key::down);
    ed.s.press(Key::end);
    ASSERT_TRUE(ed.at_place("2:255"));
    EXPECT_TRUE(ed.s.wait_for_cursor(80, 3));
    EXPECT_EQ(ed.text_row(3)[0], more_left);
    EXPECT_EQ(ed.text_row(3).substr(72, 4), "END ");
    EXPECT_EQ(ed.text_row(2).substr(0, 6), "begin ");
    EXPECT_EQ(ed.text_row(4).substr(0, 5), "end. ");
    ed.s.press(Key::down);
    ASSERT_TRUE(ed.at_place("3:5"));
    EXPECT_TRUE(ed.wait_for_text_cursor(5, 4));
    EXPECT_EQ(ed.text_row(3).substr(0, 6), "x := 1");
    EXPECT_EQ(ed.text_row(3)[75], more_right);
    // Back on it and a little left of its end: the cursor is never on a mark.
    ed.s.press(Key::up);
    ed.s.press(Key::home);
    ed.s.press(Key::home);
    ASSERT_TRUE(ed.at_place("2:1"));
    for (int i = 0; i < 79; ++i) ed.s.press(Key::right);
    ASSERT_TRUE(ed.at_place("2:80"));
    EXPECT_TRUE(ed.s.wait_for_cursor(79, 3));
    EXPECT_EQ(ed.text_row(3)[0], more_left);
    EXPECT_EQ(ed.text_row(3)[75], more_right);
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

// A tab shows as blanks to the next multiple of 8, the cursor after them; Up and Down keep the
// column as shown; saved, it is a tab still.
TEST(EditorView, TabShowsAsBlanksToTheNextStop) {
    Editor ed = open_bytes("begin\n\tx := 1;\n  a\tb;\nend.\n");
    ASSERT_TRUE(ed.ready());
    EXPECT_EQ(ed.text_row(3).substr(0, 16), "        x := 1; ");
    EXPECT_EQ(ed.text_row(4).substr(0, 10), "  a     b;");
    ed.s.press(Key::down);
    ed.s.press(Key::right);
    ASSERT_TRUE(ed.at_place("2:2"));
    EXPECT_TRUE(ed.wait_for_text_cursor(9, 3));
    ed.s.press(Key::down);  // column 9 as shown: the 'b' after the tab
    ASSERT_TRUE(ed.at_place("3:5"));
    EXPECT_TRUE(ed.wait_for_text_cursor(9, 4));
    ed.s.type("!");
    ed.s.type(ctrl('s'));
    ASSERT_TRUE(ed.status_has("saved V.PAS"));
    EXPECT_EQ(e2e::read_file(ed.dir() / "V.PAS"), "begin\n\tx := 1;\n  a\t!b;\nend.\n");
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

// A file whose lines end in CR alone: lines on the screen, CR line ends when saved.
TEST(EditorView, LinesEndedByCrAloneAreLines) {
    Editor ed = open_bytes("begin\r  x;\rend.\r");
    ASSERT_TRUE(ed.ready());
    EXPECT_EQ(ed.text_row(2).substr(0, 6), "begin ");
    EXPECT_EQ(ed.text_row(3).substr(0, 5), "  x; ");
    EXPECT_EQ(ed.text_row(4).substr(0, 5), "end. ");
    ed.s.press(Key::down);
    ed.s.press(Key::end);
    ed.s.press(Key::enter);
    ed.s.type("y;");
    ASSERT_TRUE(ed.at_place("3:5"));
    ed.s.type(ctrl('s'));
    ASSERT_TRUE(ed.status_has("saved V.PAS"));
    EXPECT_EQ(e2e::read_file(ed.dir() / "V.PAS"), "begin\r  x;\r  y;\rend.\r");
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

}  // namespace

namespace {

// While the terminal is too small (the platform's notice shows), keys do nothing: typing does
// not change the text and Ctrl-Q does not quit; large again, the editor takes keys again.
TEST(EditorView, KeysDoNothingWhileTheTerminalIsTooSmall) {
    Editor ed = open_bytes("begin\nend.\n");
    ASSERT_TRUE(ed.ready());
    ed.s.resize(80, 24);
    ASSERT_TRUE(
        ed.s.wait_until([&] { return ed.s.screen_text().find("V.PAS") == std::string::npos; }));
    ed.s.type("abc");
    ed.s.press(Key::enter);
    ed.s.type(ctrl('q'));
    ed.s.type("y");
    ASSERT_TRUE(ed.s.wait_for_input());
    EXPECT_TRUE(ed.s.running());
    ed.s.resize(80, 25);
    ASSERT_TRUE(ed.s.wait_for_text("V.PAS"));
    ASSERT_TRUE(ed.at_place("1:1"));
    EXPECT_FALSE(ed.title_changed());
    EXPECT_EQ(ed.text_row(2).substr(0, 6), "begin ");
    ed.s.type("Z");
    ASSERT_TRUE(ed.at_place("1:2"));
    quit_without_saving(ed);
    EXPECT_EQ(e2e::read_file(ed.dir() / "V.PAS"), "begin\nend.\n");
}

}  // namespace

namespace {

// A UTF-8 file is shown, typed into and saved in UTF-8: a character is one cell and one step
// of the cursor; Backspace takes out the whole character. A file whose bytes are not UTF-8
// stays in the PC's code page, a byte a character.
TEST(EditorView, Utf8FileStaysUtf8) {
    Editor ed = open_bytes("writeln('Caf\xc3\xa9');\n");
    ASSERT_TRUE(ed.ready());
    EXPECT_EQ(ed.text_row(2).substr(0, 17), "writeln('Caf\x82'); ");
    ed.s.press(Key::end);
    ASSERT_TRUE(ed.at_place("1:17"));
    EXPECT_TRUE(ed.wait_for_text_cursor(17, 2));
    for (int i = 0; i < 3; ++i) ed.s.press(Key::left);
    ASSERT_TRUE(ed.at_place("1:14"));  // just after the é
    ed.s.press(Key::backspace);
    ed.s.type("\xc3\xa8\xc3\xa9");  // è é typed
    ASSERT_TRUE(ed.at_place("1:15"));
    EXPECT_EQ(ed.text_row(2).substr(0, 18), "writeln('Caf\x8a\x82'); ");
    ed.s.type(ctrl('s'));
    ASSERT_TRUE(ed.status_has("saved V.PAS"));
    EXPECT_EQ(e2e::read_file(ed.dir() / "V.PAS"), "writeln('Caf\xc3\xa8\xc3\xa9');\n");
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

TEST(EditorView, CodePageFileStaysInTheCodePage) {
    Editor ed = open_bytes("writeln('Caf\x82');\n");
    ASSERT_TRUE(ed.ready());
    EXPECT_EQ(ed.text_row(2).substr(0, 17), "writeln('Caf\x82'); ");
    ed.s.press(Key::end);
    for (int i = 0; i < 3; ++i) ed.s.press(Key::left);
    ed.s.type("\xc3\xa8");  // è typed: its code page byte
    ASSERT_TRUE(ed.at_place("1:15"));
    ed.s.type(ctrl('s'));
    ASSERT_TRUE(ed.status_has("saved V.PAS"));
    EXPECT_EQ(e2e::read_file(ed.dir() / "V.PAS"), "writeln('Caf\x82\x8a');\n");
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

}  // namespace

namespace {

// On a terminal without colours the plain text, a breakpoint's line and the line about to run
// still look three ways (bold, plain, reverse video); in colour they keep their backgrounds.
// (Before, all three were bold there.)
TEST(EditorView, BreakpointAndCurrentLineShowWithoutColours) {
    for (const char* term : {"xterm-mono", "vt100", "xterm-256color"}) {
        SCOPED_TRACE(term);
        fs::path dir = e2e::make_temp_dir("editor-mono");
        e2e::write_file(dir / "V.PAS", "program p;\nbegin\n  writeln(1);\n  writeln(2);\nend.\n");
        e2e::SessionOptions options = file_args(dir, "V.PAS");
        options.term = term;
        options.environment = {{"TERM", term}};
        Editor ed(options);
        ASSERT_TRUE(ed.ready());
        ed.s.press(Key::down);
        ed.s.press(Key::down);
        ed.s.press(Key::down);
        ed.s.press(Key::f9);
        ASSERT_TRUE(ed.status_has("breakpoint on line 4"));
        ed.s.press(Key::f10);
        ASSERT_TRUE(ed.status_has("stopped at line 3")) << ed.status();
        auto look = [&](int row) {
            e2e::Cell c = ed.text_cell(3, row);
            return std::pair<int, int>{c.foreground, c.background};
        };
        auto text = look(2), current = look(4), breakpoint = look(5);
        // The line about to run in reverse video, apart from both; a breakpoint's line plain
        // beside the bold text (which the emulator's cells do not tell apart without colours).
        EXPECT_NE(text, current);
        EXPECT_NE(current, breakpoint);
        if (std::string(term) == "xterm-256color") {
            EXPECT_NE(text, breakpoint);
            EXPECT_EQ(current.second, 2);
            EXPECT_EQ(breakpoint.second, 4);
        } else {
            EXPECT_EQ(current.first, 0);  // dark letters on a light band
            EXPECT_EQ(breakpoint.first, 7);
            EXPECT_EQ(breakpoint.second, 0);
        }
        ed.s.press(Key::escape);
        ed.s.type(ctrl('q'));
        EXPECT_EQ(ed.s.wait_for_exit(), 0);
    }
}

// A message too long for the status row is cut with a word of F2, which shows all of it.
TEST(EditorView, LongMessageShownWholeByF2) {
    fs::path dir = e2e::make_temp_dir("editor-long-message");
    Editor ed(file_args(dir, "pascal/NEW.PAS"));
    ASSERT_TRUE(ed.ready());
    ed.s.type("x");
    ASSERT_TRUE(ed.at_place("1:2"));
    ed.s.type(ctrl('s'));
    ASSERT_TRUE(ed.status_has("... (F2)")) << ed.status();
    EXPECT_EQ(ed.s.screen_text().find("Ctrl-O saves under another name"), std::string::npos);
    ed.s.press(Key::f2);
    // The window's lines joined as the message was: where they wrap depends on the length of
    // the folder's name, and so on where the suite runs.
    auto window_text = [&] {
        std::string text;
        for (int row = 11; row <= 14; ++row) {
            std::string line = ed.s.row_text(row).substr(6, 68);
            line.erase(line.find_last_not_of(' ') + 1);
            if (!line.empty()) text += (text.empty() ? "" : " ") + line;
        }
        return text;
    };
    ASSERT_TRUE(ed.s.wait_until([&] {
        return window_text().find("Ctrl-O saves under another name") != std::string::npos;
    })) << ed.s.screen_text();
    EXPECT_NE(window_text().find("cannot save NEW.PAS: No such file or directory"), std::string::npos)
        << window_text();
    ed.s.type(" ");
    ASSERT_TRUE(ed.s.wait_until(
        [&] { return ed.s.screen_text().find("The whole message") == std::string::npos; }));
    EXPECT_EQ(ed.text_row(2).substr(0, 2), "x ");  // the key closed it and typed nothing
    ed.s.type(ctrl('q'));
    ed.s.type("n");
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

}  // namespace

namespace {

// The listing coloured (reserved words bright, strings cyan, the rest yellow), the two ends of
// the block under the cursor marked; Alt-Y turns the colours off and on.
TEST(EditorView, ColoursAndMatchingEnds) {
    Editor ed = open_bytes("program p;\nbegin\n  x := 'a';\nend.\n");
    ASSERT_TRUE(ed.ready());
    EXPECT_EQ(ed.text_cell(1, 2).foreground, 15);  // program
    EXPECT_EQ(ed.text_cell(9, 2).foreground, 14);  // p
    EXPECT_EQ(ed.text_cell(8, 4).foreground, 11);  // 'a'
    ed.s.press(Key::down);
    ASSERT_TRUE(ed.at_place("2:1"));
    ASSERT_TRUE(ed.s.wait_until([&] { return ed.text_cell(1, 5).background == 3; }));
    EXPECT_EQ(ed.text_cell(1, 3).background, 3);  // begin ..
    EXPECT_EQ(ed.text_cell(3, 5).background, 3);  // .. end
    EXPECT_EQ(ed.text_cell(4, 5).background, 0);  // the point is not the block's
    ed.s.type("\x1by");
    ASSERT_TRUE(ed.status_has("colours off"));
    EXPECT_EQ(ed.text_cell(1, 2).foreground, 14);
    EXPECT_EQ(ed.text_cell(8, 4).foreground, 14);
    EXPECT_EQ(ed.text_cell(1, 5).background, 0);
    ed.s.type("\x1by");
    ASSERT_TRUE(ed.status_has("colours on"));
    EXPECT_EQ(ed.text_cell(1, 2).foreground, 15);
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

}  // namespace

namespace {

// The line numbers show in a gutter from the start, a breakpoint marked there (•) and the line
// about to run (►), so that both show on any terminal; the text and the cursor are right of
// it. Alt-L turns them off (the text from column 1) and on again.
TEST(EditorView, LineNumbersInAGutter) {
    Editor ed = open_bytes("program p;\nbegin\n  writeln(1);\nend.\n");
    ASSERT_TRUE(ed.ready());
    EXPECT_EQ(ed.s.row_text(2).substr(0, 14), "  1 program p;");
    EXPECT_EQ(ed.s.row_text(5).substr(0, 8), "  4 end.");
    EXPECT_TRUE(ed.s.wait_for_cursor(5, 2));
    ed.s.press(Key::down);
    ed.s.press(Key::down);
    ed.s.press(Key::f9);
    ASSERT_TRUE(ed.status_has("breakpoint on line 3"));
    EXPECT_EQ(ed.s.row_text(4)[3], '\x07');
    ed.s.press(Key::f10);
    ASSERT_TRUE(ed.status_has("stopped at line 3"));
    EXPECT_EQ(ed.s.row_text(4)[3], '\x10');  // the line about to run, on its breakpoint
    ed.s.press(Key::escape);
    ASSERT_TRUE(ed.status_has("the run is ended"));
    ed.s.type("\x1bl");
    ASSERT_TRUE(ed.status_has("line numbers off"));
    EXPECT_EQ(ed.s.row_text(2).substr(0, 10), "program p;");
    EXPECT_TRUE(ed.s.wait_for_cursor(1, 4));
    ed.s.type("\x1bl");
    ASSERT_TRUE(ed.status_has("line numbers on"));
    EXPECT_EQ(ed.s.row_text(2).substr(0, 14), "  1 program p;");
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

}  // namespace
