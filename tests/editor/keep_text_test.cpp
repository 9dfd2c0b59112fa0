// The editor never loses the learner's text: a save that cannot be made has a way out (another
// name, or the file written in place), every signal that ends the editor keeps a numbered
// copy that the next opening mentions, a change made by someone else is not written over
// unasked, and a read-only file is said and kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "editor_steps.h"

namespace {

namespace fs = std::filesystem;
using e2e::Key;
using e2e::SessionOptions;
using namespace editor_steps;

void backspaces(Editor& ed, int n) {
    for (int i = 0; i < n; ++i) ed.s.press(Key::backspace);
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Each signal that ends the editor keeps the text beside the file, never over a copy kept
// before (the second is numbered); the next opening says that a copy is there.
TEST(EditorKeepsText, EverySignalThatEndsItKeepsACopy) {
    fs::path dir = e2e::make_temp_dir("editor-signals");
    e2e::write_file(dir / "P.PAS", "begin\nend.\n");
    const struct {
        int signal_number;
        const char* letter;
        const char* copy;    // where this one's text goes
        const char* notice;  // what the opening says beforehand ("" nothing)
    } cases[] = {
        {SIGHUP, "h", "P.PAS.save", ""},
        {SIGTERM, "t", "P.PAS.save.1", "P.PAS.save holds changes kept"},
        {SIGQUIT, "q", "P.PAS.save.2", "P.PAS.save and 1 more holds changes kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copy);
        Editor ed(file_args(dir, "P.PAS"));
        ASSERT_TRUE(ed.ready());
        if (*c.notice) {
            EXPECT_TRUE(ed.status_has(c.notice)) << ed.status();
        } else {
            EXPECT_TRUE(ed.status_has("F1 help")) << ed.status();
        }
        ed.s.type(c.letter);
        ASSERT_TRUE(ed.at_place("1:2"));
        ed.s.send_signal(c.signal_number);
        EXPECT_EQ(ed.s.wait_for_exit(), 128 + c.signal_number);
        EXPECT_EQ(e2e::read_file(dir / c.copy), std::string(c.letter) + "begin\nend.\n");
        std::string said = ed.s.output();
        EXPECT_NE(said.find(std::string("the changes are saved in /")), std::string::npos) << said;
        EXPECT_NE(said.find(std::string("/") + c.copy), std::string::npos) << said;
        EXPECT_EQ(ed.s.terminal_modes(), ed.s.initial_terminal_modes());
    }
    EXPECT_EQ(e2e::read_file(dir / "P.PAS.save"), "hbegin\nend.\n");  // the first kept whole
    EXPECT_EQ(e2e::read_file(dir / "P.PAS"), "begin\nend.\n");
}

// Every way out puts the terminal back as it was found: its modes, the normal screen, the
// cursor shown, and the bracketed paste asked for at the start turned off again; a crash
// (a fatal signal) too, which keeps the changes as the other signals do.
TEST(EditorKeepsText, EveryWayOutLeavesTheTerminalAsFound) {
    for (int way : {0, SIGHUP, SIGTERM, SIGQUIT, SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(way);
        fs::path dir = e2e::make_temp_dir("editor-ways-out");
        e2e::write_file(dir / "P.PAS", "begin\nend.\n");
        Editor ed(file_args(dir, "P.PAS"));
        ASSERT_TRUE(ed.ready());
        ed.s.type("x");
        ASSERT_TRUE(ed.at_place("1:2"));
        if (way == 0) {
            quit_without_saving(ed);
        } else {
            ed.s.send_signal(way);
            EXPECT_EQ(ed.s.wait_for_exit(), 128 + way);
            expect_terminal_sane(ed.s);
            EXPECT_EQ(e2e::read_file(dir / "P.PAS.save"), "xbegin\nend.\n");
        }
        std::string out = ed.s.output();
        ASSERT_NE(out.rfind("\x1b[?2004h"), std::string::npos);
        EXPECT_GT(out.rfind("\x1b[?2004l"), out.rfind("\x1b[?2004h")) << "bracketed paste left on";
    }
}

// Two editors on one file: the later save asks before it writes over the other's change; N
// leaves the other's text, Y writes, and a save after that asks no more.
TEST(EditorKeepsText, AnotherEditorsChangeIsNotWrittenOverUnasked) {
    fs::path dir = e2e::make_temp_dir("editor-two");
    e2e::write_file(dir / "P.PAS", "begin\nend.\n");
    Editor first(file_args(dir, "P.PAS"));
    Editor second(file_args(dir, "P.PAS"));
    ASSERT_TRUE(first.ready());
    ASSERT_TRUE(second.ready());
    second.s.type("b");
    ASSERT_TRUE(second.at_place("1:2"));
    second.s.type(ctrl('s'));
    ASSERT_TRUE(second.status_has("saved P.PAS"));

    first.s.type("a");
    ASSERT_TRUE(first.at_place("1:2"));
    first.s.type(ctrl('s'));
    ASSERT_TRUE(first.status_has("P.PAS changed since it was opened: write over it? (Y/N)"))
        << first.status();
    first.s.type("n");
    ASSERT_TRUE(first.status_has("not saved"));
    EXPECT_TRUE(first.title_changed());
    EXPECT_EQ(e2e::read_file(dir / "P.PAS"), "bbegin\nend.\n");

    first.s.type(ctrl('s'));
    ASSERT_TRUE(first.status_has("write over it? (Y/N)"));
    first.s.type("y");
    ASSERT_TRUE(first.status_has("saved P.PAS"));
    EXPECT_EQ(e2e::read_file(dir / "P.PAS"), "abegin\nend.\n");
    first.s.type("a");
    ASSERT_TRUE(first.at_place("1:3"));
    first.s.type(ctrl('s'));
    ASSERT_TRUE(first.wait_title_unchanged()) << first.status();
    EXPECT_TRUE(first.status_has("saved P.PAS")) << first.status();
    EXPECT_EQ(e2e::read_file(dir / "P.PAS"), "aabegin\nend.\n");
    first.s.type(ctrl('q'));
    EXPECT_EQ(first.s.wait_for_exit(), 0);
    second.s.type(ctrl('q'));
    EXPECT_EQ(second.s.wait_for_exit(), 0);
}

// A read-only file is said at opening; Ctrl-S is refused and the file kept; a save under
// another name (Ctrl-O, the name to edit) writes the text there and goes on with that file.
TEST(EditorKeepsText, ReadOnlyFileIsSaidAndSavedUnderAnotherName) {
    fs::path dir = e2e::make_temp_dir("editor-readonly");
    e2e::write_file(dir / "P.PAS", "begin\nend.\n");
    fs::permissions(dir / "P.PAS",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Editor ed(file_args(dir, "P.PAS"));
    ASSERT_TRUE(ed.ready());
    EXPECT_TRUE(ed.status_has("P.PAS is read-only: Ctrl-O saves under another name"))
        << ed.status();
    ed.s.type("x");
    ASSERT_TRUE(ed.at_place("1:2"));
    ed.s.type(ctrl('s'));
    ASSERT_TRUE(ed.status_has("P.PAS is read-only")) << ed.status();
    EXPECT_TRUE(ed.title_changed());
    ed.s.type(ctrl('q'));
    ASSERT_TRUE(ed.status_has("Save changes?"));
    ed.s.type("y");  // refused too: the editor stays, the text with it
    ASSERT_TRUE(ed.status_has("P.PAS is read-only")) << ed.status();
    EXPECT_EQ(e2e::read_file(dir / "P.PAS"), "begin\nend.\n");

    ed.s.type(ctrl('o'));
    ASSERT_TRUE(ed.status_has("Save as: P.PAS")) << ed.status();
    backspaces(ed, 5);
    ed.s.type_line("Q.PAS");
    ASSERT_TRUE(ed.status_has("saved Q.PAS")) << ed.status();
    EXPECT_EQ(ed.s.row_text(1).substr(0, 7), " Q.PAS ");
    EXPECT_FALSE(ed.title_changed());
    EXPECT_EQ(e2e::read_file(dir / "Q.PAS"), "xbegin\nend.\n");
    EXPECT_EQ(e2e::read_file(dir / "P.PAS"), "begin\nend.\n");
    ed.s.type("y");
    ASSERT_TRUE(ed.at_place("1:3"));
    ed.s.type(ctrl('s'));  // Ctrl-S now saves the new name
    ASSERT_TRUE(ed.wait_title_unchanged());
    EXPECT_TRUE(ed.status_has("saved Q.PAS"));
    EXPECT_EQ(e2e::read_file(dir / "Q.PAS"), "xybegin\nend.\n");
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

// A file in a folder that does not exist: said at opening; the save fails and says so, and a
// save under another name is the way out. A name that is there already is asked about.
TEST(EditorKeepsText, MissingFolderIsSaidAndHasAWayOut) {
    fs::path dir = e2e::make_temp_dir("editor-nofolder");
    e2e::write_file(dir / "OLD.PAS", "old\n");
    Editor ed(file_args(dir, "pascal/NEW.PAS"));
    ASSERT_TRUE(ed.ready());
    EXPECT_TRUE(ed.status_has("no folder pascal: Ctrl-O saves under another name")) << ed.status();
    ed.s.type("begin end.");
    ASSERT_TRUE(ed.at_place("1:11"));
    ed.s.type(ctrl('s'));
    ASSERT_TRUE(ed.status_has("cannot save NEW.PAS: No such file or directory")) << ed.status();
    ed.s.type(ctrl('o'));
    ASSERT_TRUE(ed.status_has("Save as: pascal/NEW.PAS")) << ed.status();
    backspaces(ed, 14);
    ed.s.type_line("OLD.PAS");
    ASSERT_TRUE(ed.status_has("OLD.PAS is there already: write over it? (Y/N)")) << ed.status();
    ed.s.type("n");
    ASSERT_TRUE(ed.status_has("not saved"));
    EXPECT_EQ(e2e::read_file(dir / "OLD.PAS"), "old\n");
    ed.s.type(ctrl('o'));
    ASSERT_TRUE(ed.status_has("Save as: pascal/NEW.PAS"));
    backspaces(ed, 14);
    ed.s.type_line("NEW.PAS");
    ASSERT_TRUE(ed.status_has("saved NEW.PAS")) << ed.status();
    EXPECT_EQ(e2e::read_file(dir / "NEW.PAS"), "begin end.\n");
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

// A folder that takes no new file, with a file the user may write: the file is written in
// place, and the copy of its old text made first is gone once the save is whole.
TEST(EditorKeepsText, WritesInPlaceWhenTheFolderTakesNoNewFile) {
    fs::path dir = e2e::make_temp_dir("editor-inplace");
    fs::path aside = e2e::make_temp_dir("editor-inplace-tmp");
    e2e::write_file(dir / "P.PAS", "begin\nend.\n");
    fs::permissions(dir / "P.PAS", fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read | fs::perms::group_write |
                                       fs::perms::others_read | fs::perms::others_write);
    SessionOptions options = file_args(dir, "P.PAS");
    options.unprivileged = true;
    options.environment = {{"TMPDIR", aside.string()}};
    fs::permissions(aside, fs::perms::all);
    Editor ed(options);
    ASSERT_TRUE(ed.ready());
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    ed.s.type("x");
    ed.s.type(ctrl('s'));
    ASSERT_TRUE(ed.status_has("saved P.PAS")) << ed.status();
    EXPECT_FALSE(ed.title_changed());
    EXPECT_EQ(e2e::read_file(dir / "P.PAS"), "xbegin\nend.\n");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"P.PAS"});
    EXPECT_TRUE(names_in(aside).empty());
    fs::permissions(dir, fs::perms::all);
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

// A signal where the file's folder takes no copy (it does not exist): the copy goes to the home
// folder, standard error says where, and the next opening names it.
TEST(EditorKeepsText, SignalsCopyGoesHomeWhenTheFolderTakesNone) {
    fs::path dir = e2e::make_temp_dir("editor-copy-home");
    fs::path home = e2e::make_temp_dir("editor-home");
    for (int round = 0; round < 2; ++round) {
        SessionOptions options = file_args(dir, "pascal/NEW.PAS");
        options.environment = {{"HOME", home.string()}};
        Editor ed(options);
        ASSERT_TRUE(ed.ready());
        if (round == 1) {
            EXPECT_TRUE(ed.status_has("NEW.PAS.save holds changes kept")) << ed.status();
            ed.s.press(Key::f2);  // the whole: where it is, and the missing folder
            // The window's words, whatever rows they were wrapped to.
            auto words = [&] {
                std::string all;
                for (char c : ed.s.screen_text())
                    if (c != ' ' && c != '\n') all += c;
                return all;
            };
            EXPECT_TRUE(ed.s.wait_until([&] {
                return words().find(home.filename().string() + ");nofolderpascal") !=
                       std::string::npos;
            })) << ed.s.screen_text();
            ed.s.type(" ");
            ed.s.type(ctrl('q'));
            EXPECT_EQ(ed.s.wait_for_exit(), 0);
            break;
        }
        ed.s.type("x");
        ASSERT_TRUE(ed.at_place("1:2"));
        ed.s.send_signal(SIGTERM);
        EXPECT_EQ(ed.s.wait_for_exit(), 128 + SIGTERM);
        EXPECT_EQ(e2e::read_file(home / "NEW.PAS.save"), "x\n");
        EXPECT_NE(ed.s.output().find(home.string() + "/NEW.PAS.save"), std::string::npos);
    }
}

}  // namespace
