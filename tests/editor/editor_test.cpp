// The editor as a learner meets it, in a terminal of 80 x 25: a listing copied and opened,
// typed into, saved, undone, found, quit with and without saving; the refusals before
// anything is written; the terminal given back sane on every way out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "editor_steps.h"

namespace {

namespace fs = std::filesystem;
using e2e::Key;
using e2e::PipeResult;
using e2e::SessionOptions;
using e2e::TerminalSession;
using namespace editor_steps;

std::string disk_listing(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "EXAM%02d.PAS", number);
    return e2e::read_file(fs::path(DISK_DIR) / name);
}

// A listing number copies that listing into the folder and opens it; the copy is the disk's
// own, byte for byte, CR LF lines and all; typing marks the title; Ctrl-S saves with the
// file's CR LF; Ctrl-Z takes the typing back; quitting asks, and N leaves the saved file.
TEST(Editor, CopyTypeSaveUndoQuit) {
    Editor ed(listing_number_args(5));
    ASSERT_TRUE(ed.ready()) << ed.s.screen_text();
    fs::path copy = ed.dir() / "EXAM05.PAS";
    std::string original = disk_listing(5);
    EXPECT_EQ(e2e::read_file(copy), original);
    EXPECT_EQ(ed.s.row_text(1).substr(0, 12), " EXAM05.PAS ");
    EXPECT_EQ(ed.text_cell(9, 8).foreground, 14);  // the listing yellow on black ("countwhile")
    EXPECT_EQ(ed.text_cell(9, 8).background, 0);
    EXPECT_EQ(ed.text_cell(1, 8).foreground, 15);  // a reserved word ("program") bright
    EXPECT_EQ(ed.text_cell(1, 2).foreground, 7);   // the comment grey
    EXPECT_TRUE(ed.at_place("1:1"));

    ed.s.type("Hi ");
    ASSERT_TRUE(ed.at_place("1:4"));
    EXPECT_TRUE(ed.title_changed());
    EXPECT_EQ(ed.text_row(2).substr(0, 6), "Hi { E");
    ed.s.type(ctrl('s'));
    ASSERT_TRUE(ed.status_has("saved EXAM05.PAS"));
    EXPECT_FALSE(ed.title_changed());
    EXPECT_EQ(e2e::read_file(copy), "Hi " + original);

    ed.s.type(ctrl('z'));  // the three characters typed are one step
    ASSERT_TRUE(ed.at_place("1:1"));
    EXPECT_EQ(ed.text_row(2).substr(0, 6), "{ EXAM");
    EXPECT_TRUE(ed.title_changed());  // the saved file has them
    ed.s.type(ctrl('z'));
    ASSERT_TRUE(ed.status_has("nothing to undo"));
    ed.s.type(ctrl('y'));  // redo: the saved text again
    ASSERT_TRUE(ed.wait_title_unchanged());
    ed.s.type(ctrl('z'));

    ed.s.type(ctrl('q'));
    ASSERT_TRUE(ed.status_has("Save changes? (Y/N/Esc)"));
    ed.s.press(Key::escape);  // Esc: back to the text
    ASSERT_TRUE(ed.wait_status_clear_of("Save changes"));
    ed.s.type(ctrl('q'));
    ASSERT_TRUE(ed.status_has("Save changes? (Y/N/Esc)"));
    ed.s.type("n");
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
    EXPECT_EQ(e2e::read_file(copy), "Hi " + original);
    expect_terminal_sane(ed.s);
}

// An existing copy is opened as it is, never overwritten by the disk's; Y saves on quitting;
// an LF file stays LF; Enter keeps the line's indentation and Tab goes to the next 2 columns.
TEST(Editor, ExistingCopyOpenedAndSavedOnQuit) {
    fs::path dir = e2e::make_temp_dir("editor");
    e2e::write_file(dir / "EXAM05.PAS", "program mine;\nbegin\n    x;\nend.\n");
    Editor ed(listing_number_args(5, dir));
    ASSERT_TRUE(ed.ready());
    EXPECT_EQ(ed.text_row(2).substr(0, 13), "program mine;");
    ed.s.type(ctrl('g'));
    ASSERT_TRUE(ed.status_has("Go to line:"));
    ed.s.type_line("3");
    ASSERT_TRUE(ed.at_place("3:1"));
    ed.s.press(Key::end);
    ed.s.press(Key::enter);
    ed.s.type("y;");
    ed.s.press(Key::enter);
    ed.s.press(Key::tab);
    ed.s.type("z;");
    ASSERT_TRUE(ed.at_place("5:9"));
    ed.s.type(ctrl('q'));
    ASSERT_TRUE(ed.status_has("Save changes?"));
    ed.s.type("y");
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
    EXPECT_EQ(e2e::read_file(dir / "EXAM05.PAS"),
              "program mine;\nbegin\n    x;\n    y;\n      z;\nend.\n");
    expect_terminal_sane(ed.s);
}

// Ctrl-F finds regardless of case and F3 the next, wrapping at the end; Ctrl-C does not end
// the editor; a new file is written only on the first save.
TEST(Editor, FindNextAndANewFile) {
    fs::path dir = e2e::make_temp_dir("editor");
    Editor ed(file_args(dir, "NEW.PAS"));
    ASSERT_TRUE(ed.status_has("new file"));
    EXPECT_FALSE(fs::exists(dir / "NEW.PAS"));
    ed.s.type("one\rtwo one\rONE\r");
    ed.s.press(Key::page_up);
    ed.s.type(ctrl('f'));
    ASSERT_TRUE(ed.status_has("Find:"));
    ed.s.type_line("one");
    ASSERT_TRUE(ed.at_place("1:1"));
    ed.s.press(Key::f3);
    ASSERT_TRUE(ed.at_place("2:5"));
    ed.s.press(Key::f3);
    ASSERT_TRUE(ed.at_place("3:1"));
    ed.s.press(Key::f3);
    ASSERT_TRUE(ed.at_place("1:1"));
    ed.s.press(Key::ctrl_c);  // taken: the next key read does not end the editor
    ASSERT_TRUE(ed.status_has("Ctrl-C stops a running program"));
    ASSERT_TRUE(ed.s.wait_for_input());
    ed.s.type(ctrl('s'));
    ASSERT_TRUE(ed.status_has("saved NEW.PAS"));
    EXPECT_EQ(e2e::read_file(dir / "NEW.PAS"), "one\ntwo one\nONE\n\n");
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
    expect_terminal_sane(ed.s);
}

// A save that cannot be made says why and keeps the text; the file on disk is as it was.
// (Writable when opened, then neither the file nor its folder can be written.)
TEST(Editor, FailedSaveSaysWhyAndKeepsTheText) {
    fs::path dir = e2e::make_temp_dir("editor");
    e2e::write_file(dir / "P.PAS", "begin\nend.\n");
    fs::permissions(dir / "P.PAS", fs::perms::others_write, fs::perm_options::add);
    SessionOptions options = file_args(dir, "P.PAS");
    options.unprivileged = true;
    Editor ed(options);
    ASSERT_TRUE(ed.ready());
    fs::permissions(dir / "P.PAS", fs::perms::others_write, fs::perm_options::remove);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    ed.s.type("x");
    ed.s.type(ctrl('s'));
    ASSERT_TRUE(ed.status_has("cannot save P.PAS: Permission denied")) << ed.s.row_text(24);
    EXPECT_TRUE(ed.title_changed());
    EXPECT_EQ(ed.text_row(2).substr(0, 6), "xbegin");
    EXPECT_EQ(e2e::read_file(dir / "P.PAS"), "begin\nend.\n");
    fs::permissions(dir, fs::perms::all);
    ed.s.type(ctrl('q'));
    ed.s.type("n");
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

// A hang-up with changes writes them beside the file as FILE.PAS.save and says so; without
// changes it writes nothing. Either way the terminal's modes are put back.
TEST(Editor, HangupSavesTheChangesBeside) {
    for (bool changed : {true, false}) {
        SCOPED_TRACE(changed);
        fs::path dir = e2e::make_temp_dir("editor");
        e2e::write_file(dir / "P.PAS", "begin\r\nend.\r\n");
        Editor ed(file_args(dir, "P.PAS"));
        ASSERT_TRUE(ed.ready());
        if (changed) {
            ed.s.type("x");
            ASSERT_TRUE(ed.at_place("1:2"));
        }
        ed.s.send_signal(SIGHUP);
        EXPECT_EQ(ed.s.wait_for_exit(), 128 + SIGHUP);
        EXPECT_EQ(e2e::read_file(dir / "P.PAS"), "begin\r\nend.\r\n");
        if (changed) {
            EXPECT_EQ(e2e::read_file(dir / "P.PAS.save"), "xbegin\r\nend.\r\n");
            std::string said = ed.s.output();
            size_t at = said.find("the changes are saved in /");
            ASSERT_NE(at, std::string::npos) << said;
            EXPECT_NE(said.find("/P.PAS.save", at), std::string::npos) << said;
        } else {
            EXPECT_FALSE(fs::exists(dir / "P.PAS.save"));
        }
        EXPECT_EQ(ed.s.terminal_modes(), ed.s.initial_terminal_modes());
    }
}

// Suspended from outside and continued, the editor gives the terminal back meanwhile and
// comes back whole.
TEST(Editor, SuspendAndContinue) {
    Editor ed(listing_number_args(5));
    ASSERT_TRUE(ed.ready());
    ed.s.send_signal(SIGTSTP);
    // Stopped (not only on its way there), so that the continue comes after the stop.
    ASSERT_TRUE(ed.s.wait_until([&] { return process_state(ed.s.pid()) == 'T'; }));
    ASSERT_TRUE(ed.s.wait_until([&] { return !ed.s.alternate_screen(); }));
    EXPECT_EQ(ed.s.terminal_modes(), ed.s.initial_terminal_modes());
    ed.s.send_signal(SIGCONT);
    ASSERT_TRUE(ed.s.wait_until([&] { return ed.s.alternate_screen(); }));
    ed.s.type("Q");
    ASSERT_TRUE(ed.at_place("1:2"));
    EXPECT_EQ(ed.text_row(2).substr(0, 3), "Q{ ");
    quit_without_saving(ed);
}

// Refused on standard error with exit code 2, before anything is written and without
// touching the terminal.
TEST(Editor, Refusals) {
    fs::path dir = e2e::make_temp_dir("editor-refusals");
    fs::create_directory(dir / "FOLDER.PAS");
    e2e::write_file(dir / "NUL.PAS", std::string("begin\0end.", 10));
    e2e::write_file(dir / "HUGE.PAS", std::string((1 << 20) + 1, 'x'));
    e2e::write_file(dir / "SECRET.PAS", "begin end.");
    fs::permissions(dir / "SECRET.PAS", fs::perms::owner_write);
    const struct {
        std::vector<std::string> arguments;
        std::string term;
        bool terminal;  // run in a terminal (else on pipes)
        const char* message;
    } cases[] = {
        {{"FOLDER.PAS"}, "xterm", true, "FOLDER.PAS is a folder"},
        {{"SECRET.PAS"}, "xterm", true, "cannot read SECRET.PAS: Permission denied"},
        {{"NUL.PAS"}, "xterm", true, "not a text file"},  // a NUL byte: not text
        {{"HUGE.PAS"}, "xterm", true, "over 1 MB"},
        {{"5"}, "dumb", true, "TERM is dumb"},
        {{"5"}, "xterm", false, "needs a terminal"},  // standard input and output are pipes
        {{"26"}, "xterm", true, "no listing 26 on the disk (1-25)"},
        {{"5", "6"}, "xterm", true, "one listing at a time"},
        {{}, "xterm", true, "edit takes a listing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SessionOptions options;
        options.working_directory = dir;
        options.unprivileged = true;
        options.term = c.term;
        options.environment = {{"TERM", c.term}};
        options.arguments = {"--disk", DISK_DIR};
        options.arguments.insert(options.arguments.end(), c.arguments.begin(), c.arguments.end());
        if (c.terminal) {
            TerminalSession s("editlisting", options);
            EXPECT_EQ(s.wait_for_exit(), 2);
            EXPECT_NE(s.output().find(c.message), std::string::npos) << s.output();
            EXPECT_EQ(s.output().find("\x1b["), std::string::npos) << "the terminal was touched";
            EXPECT_EQ(s.terminal_modes(), s.initial_terminal_modes());
        } else {
            PipeResult r = e2e::run_with_pipes("editlisting", "", options);
            EXPECT_EQ(r.exit_code, 2);
            EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
            EXPECT_EQ(r.output, "");
        }
    }
    EXPECT_FALSE(fs::exists(dir / "EXAM05.PAS"));  // nothing copied on a refusal
    EXPECT_FALSE(fs::exists(dir / "EXAM06.PAS"));
}

TEST(Editor, HelpAndVersion) {
    SessionOptions options;
    options.arguments = {"--help"};
    PipeResult help = e2e::run_with_pipes("editlisting", "", options);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.output.find("tutorial-disk edit NN"), std::string::npos);
    options.arguments = {"--version"};
    PipeResult version = e2e::run_with_pipes("editlisting", "", options);
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.output.rfind("editlisting (tutorial-disk) ", 0), 0u);
}

// F1 lists every key; any key closes the window.
TEST(Editor, HelpWindowListsTheKeys) {
    Editor ed(listing_number_args(5));
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::f1);
    ASSERT_TRUE(ed.s.wait_for_text("Keys of the editor"));
    for (const char* key : {"Ctrl-S", "Ctrl-Q", "Ctrl-Z", "Ctrl-Y", "Ctrl-F", "F3", "Ctrl-G",
                            "F5", "F8", "Shift-F8", "F9", "F10", "F11", "Shift-F11", "Ctrl-Home",
                            "Ctrl-Left", "Insert", "Esc", "F6 Alt-C", "F7 Alt-T", "Shift-F7 Alt-G"}) {
        EXPECT_NE(ed.s.screen_text().find(key), std::string::npos) << key;
    }
    // Each key apart from what it does, and both whole: the longest of each.
    for (const char* entry : {"Shift-F8 Alt-E the previous error", "Tab            blanks to a stop of 2",
                              "Shift-arrows   select (Home, End too)", "F2 Alt-M       a message cut, whole"}) {
        EXPECT_NE(ed.s.screen_text().find(entry), std::string::npos) << entry << "\n" << ed.s.screen_text();
    }
    // All of it inside its window (rows 2-23): the status and key rows stay as they were,
    // and the last of the stepping keys is whole.
    EXPECT_NE(ed.status().find("INS 1:1"), std::string::npos) << ed.s.screen_text();
    EXPECT_EQ(ed.s.row_text(25).substr(0, 7), "F1 Help") << ed.s.screen_text();
    bool esc_ends = false;
    for (int row = 4; row <= 22; ++row) {
        std::string text = ed.s.row_text(row);
        size_t at = text.find("Esc");
        if (at != std::string::npos && text.find("end the run", at) != std::string::npos) esc_ends = true;
    }
    EXPECT_TRUE(esc_ends) << ed.s.screen_text();
    ed.s.type(" ");
    ASSERT_TRUE(ed.s.wait_until([&] { return ed.s.screen_text().find("Keys of the editor") == std::string::npos; }));
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

}  // namespace

namespace {

// The moving keys and the keys that change the text, one case a line: from a place, the keys,
// the place after and the text after.
TEST(Editor, KeysMoveAndChangeAsTodaysEditors) {
    const std::string text = "program words;\n  alpha beta_2 gamma\n\nend.\n";
    const struct {
        const char* keys;
        const char* place;  // LINE:COLUMN after
        const char* row2;   // the second line after ("" to leave it unchecked)
        int line = 2;       // or this line
    } cases[] = {
        {"\x1b[B\x1b[F", "2:21", ""},                        // Down, End
        {"\x1b[B\x1b[F\x1b[B", "3:1", ""},                   // End, then Down to a shorter line
        {"\x1b[B\x1b[1;5C", "2:3", ""},                      // Ctrl-Right: to the first word
        {"\x1b[B\x1b[1;5C\x1b[1;5C", "2:9", ""},             // and to the next (a '_' in it)
        {"\x1b[B\x1b[F\x1b[1;5D", "2:16", ""},               // Ctrl-Left: the word's start
        {"\x1b[B\x1b[H", "2:3", ""},                         // Home: the first character
        {"\x1b[B\x1b[H\x1b[H", "2:1", ""},                   // and again: the line's start
        {"\x1b[1;5F", "4:5", ""},                            // Ctrl-End
        {"\x1b[1;5F\x1b[1;5H", "1:1", ""},                   // Ctrl-Home
        {"\x1b[6~", "4:1", ""},                              // PgDn: the last line of a short text
        {"\x1b[B\x1b[3~", "2:1", " alpha beta_2 gamma"},     // Delete
        {"\x1b[B\x1b[C\x1b[C\x7f", "2:2", " alpha beta_2 gamma"},  // Backspace
        {"\x1b[B\x7f", "1:15", "program words;  alpha beta_2 gamma", 1},  // Backspace joins lines
        {"\x1b[B\x1b[C\x1b[C\x1b[2~XY", "2:5", "  XYpha beta_2 gamma"},  // Insert: overwrite
        {"\x1b[B\x1b[C\x1b[C\r", "3:3", "  alpha beta_2 gamma", 3},  // Enter keeps the indentation
        {"\x1b[B\x1b[C\x09", "2:3", "   alpha beta_2 gamma"},  // Tab: to column 3 (2 columns)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        fs::path dir = e2e::make_temp_dir("editor-keys");
        e2e::write_file(dir / "W.PAS", text);
        Editor ed(file_args(dir, "W.PAS"));
        ASSERT_TRUE(ed.ready());
        ed.s.type(c.keys);
        ASSERT_TRUE(ed.s.wait_for_input());  // every key taken and its screen shown
        ASSERT_TRUE(ed.at_place(c.place)) << ed.status();
        if (*c.row2) {
            std::string row = ed.text_row(c.line + 1);
            EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), c.row2);
        }
        ed.s.type(ctrl('q'));
        if (*c.row2) ed.s.type("n");
        EXPECT_EQ(ed.s.wait_for_exit(), 0);
    }
}

// A long line scrolls sideways to keep the cursor in view, and back; only the cursor's line
// scrolls, marked in column 1 (the others stay at their start).
TEST(Editor, LongLinesScrollSideways) {
    fs::path dir = e2e::make_temp_dir("editor-long");
    std::string long_line = std::string(100, 'a') + "END";
    e2e::write_file(dir / "L.PAS", "short\n" + long_line + "\n");
    Editor ed(file_args(dir, "L.PAS"));
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::down);
    ed.s.press(Key::end);
    ASSERT_TRUE(ed.at_place("2:104"));
    EXPECT_EQ(ed.text_row(3).substr(72, 4), "END ");
    EXPECT_EQ(ed.text_row(2).substr(0, 5), "short");  // the short line stays in view
    EXPECT_EQ(ed.text_row(3)[0], '\x11');
    EXPECT_TRUE(ed.s.wait_for_cursor(80, 3));
    ed.s.press(Key::home);
    ASSERT_TRUE(ed.at_place("2:1"));
    EXPECT_EQ(ed.text_row(2).substr(0, 5), "short");
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

// A terminal made too small shows the platform's notice; made large again, the editor's
// screen comes back whole, and goes on taking keys.
TEST(Editor, ResizeAndBack) {
    Editor ed(listing_number_args(5));
    ASSERT_TRUE(ed.ready());
    ed.s.resize(60, 20);
    ASSERT_TRUE(ed.s.wait_until([&] { return ed.s.row_text(1).find("EXAM05.PAS") == std::string::npos; }));
    ed.s.resize(80, 25);
    ASSERT_TRUE(ed.s.wait_until([&] { return ed.s.row_text(1).find("EXAM05.PAS") != std::string::npos; }));
    ed.s.type("Z");
    ASSERT_TRUE(ed.at_place("1:2"));
    EXPECT_EQ(ed.s.row_text(25).substr(0, 7), "F1 Help");
    quit_without_saving(ed);
}

}  // namespace
