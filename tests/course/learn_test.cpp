// learn NN-K through the installed command as a learner meets it, in a pseudo-terminal: the
// exercise's starting file copied here and opened in the editor, a copy there already opened
// as it is; and the learner's loop in the editor: the task, hints, the check of the text, a
// failed check opened in the stepper at the statement that wrote the wrong thing, a pass, the
// next exercise and another way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "terminal_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::Key;
using e2e::SessionOptions;
using e2e::TerminalSession;
using namespace std::chrono_literals;

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The installed disk in a folder of its own, with the learner's folder and state inside it.
struct Installed {
    fs::path prefix = fs::temp_directory_path() / ("course_learn_" + std::to_string(getpid()));
    fs::path here = prefix / "here";
    Installed() {
        fs::create_directories(here);
        fs::create_directories(prefix / "tmp");
        int code = std::system(("cmake --install " + std::string(BUILD_DIR) + " --prefix " +
                                prefix.string() + " >/dev/null")
                                   .c_str());
        EXPECT_EQ(code, 0);
    }
    ~Installed() { fs::remove_all(prefix); }
    SessionOptions learning(const std::string& exercise) const {
        SessionOptions o;
        o.working_directory = here;
        o.environment = {{"XDG_STATE_HOME", (prefix / "state").string()},
                         {"TMPDIR", (prefix / "tmp").string()}};
        o.arguments = {"learn", "--course", COURSE_FIXTURE, exercise};
        return o;
    }
    std::string command() const { return (prefix / "bin" / "tutorial-disk").string(); }
};

TEST(CourseLearn, OpensTheExerciseInTheEditorAndNeverCopiesOverTheLearnersText) {
    Installed disk;
    fs::path here = disk.here;
    SessionOptions o = disk.learning("01-2");
    {
        TerminalSession s(disk.command(), o);
        // The task first; the first key typed closes it and goes into the text.
        ASSERT_TRUE(s.wait_for_text("Exercise 01-2  Three times")) << s.screen_text();
        ASSERT_TRUE(s.wait_for_text("program ask;")) << s.screen_text();
        EXPECT_TRUE(s.wait_for_text("01-2.PAS")) << s.screen_text();
        ASSERT_TRUE(s.wait_for_input());
        s.type("{ mine }");
        s.type("\x13");  // Ctrl-S
        ASSERT_TRUE(s.wait_for_input());
        s.type("\x11");  // Ctrl-Q
        EXPECT_EQ(s.wait_for_exit(), 0);
    }
    EXPECT_TRUE(fs::exists(here / "FACTOR.DAT"));
    EXPECT_NE(contents(here / "01-2.PAS").find("{ mine }"), std::string::npos);
    // Again: the learner's copy as it is.
    {
        TerminalSession s(disk.command(), o);
        ASSERT_TRUE(s.wait_for_text("{ mine }")) << s.screen_text();
        ASSERT_TRUE(s.wait_for_input());
        s.press(Key::escape);  // the task closed
        ASSERT_TRUE(s.wait_for_input());
        s.type("\x11");
        EXPECT_EQ(s.wait_for_exit(), 0);
    }
}

// Replaces line `line` of the text with `text` (Ctrl-G to it, Ctrl-K, typed, Enter).
void replace_line(TerminalSession& s, int line, const std::string& text) {
    s.type("\x07");
    ASSERT_TRUE(s.wait_for_input());
    s.type_line(std::to_string(line));
    ASSERT_TRUE(s.wait_for_input());
    s.type("\x0b");
    ASSERT_TRUE(s.wait_for_input());
    s.type(text);
    s.press(Key::enter);
    ASSERT_TRUE(s.wait_for_input());
}

// The line about to run (black on green), found by its text on the screen.
bool about_to_run(TerminalSession& s, const std::string& text) {
    for (int row = 2; row <= 23; ++row) {
        size_t at = s.row_text(row).find(text);
        if (at != std::string::npos) return s.cell(int(at) + 1, row).background == 2;
    }
    return false;
}

bool status_has(TerminalSession& s, const std::string& text) {
    return s.wait_until([&] { return s.row_text(24).find(text) != std::string::npos; });
}

TEST(CourseLearn, TheLearnersLoopTaskHintsCheckStepperPassAndNext) {
    Installed disk;
    TerminalSession s(disk.command(), disk.learning("01-1"));
    // The task on opening; the hints in order, on Shift-F7 and on Alt-G, then no more.
    ASSERT_TRUE(s.wait_for_text("Exercise 01-1  Sum to ten")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_text("instead of 1 to 100"));
    ASSERT_TRUE(s.wait_for_input());
    s.type("\x1b[18;2~");  // Shift-F7
    ASSERT_TRUE(s.wait_for_text("Hint 1: The loop's limit")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());
    s.type("\x1bg");  // Alt-G
    ASSERT_TRUE(s.wait_for_text("Hint 2: The first writeln")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());
    s.type("\x1bg");
    ASSERT_TRUE(status_has(s, "no more hints")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());
    s.press(Key::escape);
    ASSERT_TRUE(s.wait_until([&] { return s.screen_text().find("Hint 1") == std::string::npos; }));
    EXPECT_NE(s.row_text(25).find("F6 Check/M-C"), std::string::npos) << s.row_text(25);
    EXPECT_NE(s.row_text(25).find("S-F7 Hint/M-G"), std::string::npos) << s.row_text(25);
    // F7 again: the task, with the hints asked for.
    ASSERT_TRUE(s.wait_for_input());
    s.press(Key::f7);
    ASSERT_TRUE(s.wait_for_text("Hint 2: The first writeln")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());
    s.press(Key::escape);
    ASSERT_TRUE(s.wait_for_input());

    // Half done, unsaved: the check takes the editor's text.
    replace_line(s, 14, "  writeln('This program adds all the numbers from 1 to 10.');");
    s.press(Key::f6);
    ASSERT_TRUE(s.wait_for_text("1 of 2 checks pass")) << s.screen_text();
    std::string verdict = s.screen_text();
    EXPECT_NE(verdict.find("failed: adds 1 to 10"), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("given:    typed nothing"), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("found:    \"The Answer is : 5050\""), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("(line 18)"), std::string::npos) << verdict;
    // Enter: the stepper stopped at that statement, its variables in view, and back from it.
    ASSERT_TRUE(s.wait_for_input());
    s.press(Key::enter);
    ASSERT_TRUE(status_has(s, "line 18 writes what differs")) << s.screen_text();
    EXPECT_TRUE(about_to_run(s, "writeln('The Answer is : ', sum_so_far)")) << s.screen_text();
    EXPECT_NE(s.screen_text().find("sum_so_far = 5050"), std::string::npos) << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());
    s.type("b");
    ASSERT_TRUE(status_has(s, "at line 17")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());
    s.press(Key::escape);
    ASSERT_TRUE(status_has(s, "the run is ended")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());

    // Right: done, recorded, the next one offered and opened (its copy made here).
    replace_line(s, 15, "  for counter := 1 to 10 do");
    s.press(Key::f6);
    ASSERT_TRUE(s.wait_for_text("2 of 2 checks pass")) << s.screen_text();
    EXPECT_NE(s.screen_text().find("done: 01-1 Sum to ten"), std::string::npos);
    EXPECT_NE(s.screen_text().find("Next: 01-2  Three times"), std::string::npos)
        << s.screen_text();
    bool recorded = false;
    for (const auto& f : fs::directory_iterator(disk.prefix / "state" / "tutorial-disk"))
        recorded = recorded || contents(f.path()).rfind("01-1 ", 0) == 0;
    EXPECT_TRUE(recorded);
    // Asked to save first: Esc stays with the text, unsaved; N again, and Y saves and goes on.
    ASSERT_TRUE(s.wait_for_input());
    s.type("n");
    ASSERT_TRUE(s.wait_for_text("before the next exercise? (Y/N/Esc)")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());
    s.press(Key::escape);
    ASSERT_TRUE(status_has(s, "still on 01-1")) << s.screen_text();
    EXPECT_EQ(contents(disk.here / "01-1.PAS").find("1 to 10."), std::string::npos);
    ASSERT_TRUE(s.wait_for_input());
    s.press(Key::f6);
    ASSERT_TRUE(s.wait_for_text("2 of 2 checks pass")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());
    s.type("n");
    ASSERT_TRUE(s.wait_for_text("before the next exercise? (Y/N/Esc)")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());
    s.type("y");
    ASSERT_TRUE(s.wait_for_text("Exercise 01-2  Three times")) << s.screen_text();
    EXPECT_NE(contents(disk.here / "01-1.PAS").find("1 to 10."), std::string::npos);
    EXPECT_TRUE(fs::exists(disk.here / "01-2.PAS"));
    EXPECT_TRUE(fs::exists(disk.here / "FACTOR.DAT"));
    ASSERT_TRUE(s.wait_for_input());
    s.press(Key::escape);
    ASSERT_TRUE(s.wait_for_input());

    // A check of a program that draws and reads keys draws nothing of its run on the terminal.
    bool flickered = false;
    s.press(Key::f6);
    ASSERT_TRUE(s.wait_until([&] {
        flickered = flickered || s.screen_text().find("Factor 3 gives") != std::string::npos;
        return s.screen_text().find("1 of 3 checks pass") != std::string::npos;
    })) << s.screen_text();
    EXPECT_FALSE(flickered);
    EXPECT_NE(s.screen_text().find("given:    typed 5, Enter, Space"), std::string::npos)
        << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());
    s.press(Key::enter);
    // The check's keys replayed: stopped at the write, with what was typed in view.
    ASSERT_TRUE(status_has(s, "line 14 writes what differs")) << s.screen_text();
    EXPECT_TRUE(about_to_run(s, "write('Double: ', 2 * n)")) << s.screen_text();
    EXPECT_NE(s.screen_text().find("n = 5"), std::string::npos) << s.screen_text();
    // Run on: the rest of the check's keys (the Space its last read takes) end it; its file
    // went into the check's own folder, which is gone with the run.
    ASSERT_TRUE(s.wait_for_input());
    s.type("c");
    ASSERT_TRUE(s.wait_for_text("Press any key to return to the editor")) << s.screen_text();
    EXPECT_NE(s.screen_text().find("Double: 10"), std::string::npos) << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());
    s.type(" ");
    ASSERT_TRUE(status_has(s, "ended, exit code 0")) << s.screen_text();
    EXPECT_FALSE(fs::exists(disk.here / "ANSWER.TXT"));
    EXPECT_TRUE(fs::is_empty(disk.prefix / "tmp"));
    ASSERT_TRUE(s.wait_for_input());

    // Passed: the course's last; another way beside the text, read only.
    replace_line(s, 14, "  write('Triple: ', 3 * n);");
    replace_line(s, 17, "  writeln(g, 3 * n);");
    s.press(Key::f6);
    ASSERT_TRUE(s.wait_for_text("3 of 3 checks pass")) << s.screen_text();
    EXPECT_NE(s.screen_text().find("last exercise"), std::string::npos) << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());
    s.type("a");
    ASSERT_TRUE(s.wait_for_text("Another way (read only)")) << s.screen_text();
    EXPECT_NE(s.screen_text().find("n + n + n"), std::string::npos) << s.screen_text();
    EXPECT_NE(s.screen_text().find("3 * n"), std::string::npos) << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());
    s.press(Key::escape);
    ASSERT_TRUE(s.wait_for_text("3 of 3 checks pass"));
    ASSERT_TRUE(s.wait_for_input());
    s.press(Key::escape);
    ASSERT_TRUE(status_has(s, "done: 01-2"));
    ASSERT_TRUE(s.wait_for_input());
    s.type("\x13");  // saved
    ASSERT_TRUE(s.wait_for_input());
    s.type("\x11");
    EXPECT_EQ(s.wait_for_exit(), 0);
    std::string text = contents(disk.here / "01-2.PAS");
    EXPECT_NE(text.find("3 * n"), std::string::npos);
}

// A pass in the editor over a damaged progress file: the file kept aside and said.
TEST(CourseLearn, APassOverADamagedProgressFileSaysWhereItIsKept) {
    Installed disk;
    // A pass from the shell makes the course's progress file; then it is damaged.
    fs::copy_file(fs::path(COURSE_FIXTURE) / "solutions" / "01-1" / "while-loop.PAS",
                  disk.here / "01-1.PAS");
    std::string shell = "cd " + disk.here.string() + " && XDG_STATE_HOME=" +
                        (disk.prefix / "state").string() + " " + disk.command() +
                        " check --course " + COURSE_FIXTURE + " 01-1.PAS >/dev/null";
    ASSERT_EQ(std::system(shell.c_str()), 0);
    fs::path progress;
    for (const auto& f : fs::directory_iterator(disk.prefix / "state" / "tutorial-disk"))
        progress = f.path();
    std::ofstream(progress) << "not a progress file\n";

    TerminalSession s(disk.command(), disk.learning("01-1"));
    ASSERT_TRUE(s.wait_for_text("Exercise 01-1")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());
    s.press(Key::escape);
    ASSERT_TRUE(s.wait_for_input());
    s.press(Key::f6);
    ASSERT_TRUE(s.wait_for_text("2 of 2 checks pass")) << s.screen_text();
    EXPECT_NE(s.screen_text().find("(the progress file was damaged: kept as"), std::string::npos)
        << s.screen_text();
    EXPECT_EQ(contents(progress.string() + ".damaged"), "not a progress file\n");
    EXPECT_EQ(contents(progress).rfind("01-1 ", 0), 0u);
    ASSERT_TRUE(s.wait_for_input());
    s.press(Key::escape);
    ASSERT_TRUE(s.wait_for_input());
    s.type("\x11");
    EXPECT_EQ(s.wait_for_exit(), 0);
}

// A teacher's task written at 80 columns, with hints too long for the window together: the
// paragraphs run on at the window's width, the examples kept as lines, and the newest hint in
// view, whole; the rest a scroll away.
TEST(CourseLearn, ALongTaskIsShownWholeWithItsNewestHint) {
    Installed disk;
    fs::path course = disk.prefix / "course";
    fs::create_directories(course);
    std::string para =
        "The first line of the task is a long one that runs on past the window's edge\n"
        "and the second line goes on with it, as a paragraph broken for a wide editor.\n";
    std::string hint(150, 'h');
    for (size_t i = 9; i < hint.size(); i += 10) hint[i] = ' ';
    std::ofstream(course / "01-1.toml")
        << "title = \"Long\"\nstart = \"EXAM01.PAS\"\ntask = \"\"\"\n"
        << para << "\nAn example:\n\n3\n2\n1\n\n" << para << "\"\"\"\nhints = [\"" << hint
        << "\", \"" << hint << "\", \"" << hint << "the end\"]\n"
        << "[[check]]\nname = \"c\"\nexpect = [{ line = 1, text = \"x\" }]\n";
    SessionOptions o = disk.learning("01-1");
    o.arguments = {"learn", "--course", course.string(), "01-1"};
    TerminalSession s(disk.command(), o);
    // The window's text: columns 5-76.
    auto text_of = [&](int row) {
        std::string t = s.row_text(row).substr(4, 72);
        return t.substr(0, t.find_last_not_of(' ') + 1);
    };
    ASSERT_TRUE(s.wait_for_text("Exercise 01-1  Long")) << s.screen_text();
    EXPECT_EQ(text_of(6).rfind("edge and the second", 0), 0u) << s.screen_text();
    EXPECT_EQ(text_of(11) + text_of(12) + text_of(13) + text_of(14), "321") << s.screen_text();
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(s.wait_for_input());
        s.type("\x1b[18;2~");  // Shift-F7
        ASSERT_TRUE(s.wait_for_text("Hint " + std::to_string(n) + ":")) << s.screen_text();
    }
    // The last hint whole in view, none of its wrapped lines cut at the window's edge.
    ASSERT_TRUE(s.wait_for_text("hhh the end")) << s.screen_text();
    EXPECT_NE(s.screen_text().find("Up: more above"), std::string::npos) << s.screen_text();
    int hint_row = 0;
    for (int row = 5; row <= 20; ++row)
        if (text_of(row).rfind("Hint 3:", 0) == 0) hint_row = row;
    ASSERT_GT(hint_row, 0) << s.screen_text();
    std::string last;
    for (int row = hint_row; row <= 20 && !text_of(row).empty(); ++row) last += text_of(row);
    EXPECT_EQ(std::count(last.begin(), last.end(), 'h'), 136) << s.screen_text();
    // Up to the top: the task's start again, the window still open.
    ASSERT_TRUE(s.wait_for_input());
    s.press(Key::page_up);
    s.press(Key::page_up);
    ASSERT_TRUE(s.wait_for_text("Down: more below")) << s.screen_text();
    EXPECT_NE(s.row_text(5).find("The first line"), std::string::npos) << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());
    s.press(Key::escape);
    ASSERT_TRUE(s.wait_until([&] { return s.screen_text().find("Hint 1") == std::string::npos; }));
    ASSERT_TRUE(s.wait_for_input());
    s.type("\x11");
    EXPECT_EQ(s.wait_for_exit(), 0);
}

// A text with errors: the verdict says so, and closing it shows the first error at its place.
TEST(CourseLearn, ACheckOfAProgramWithErrorsShowsItsFirstErrorAtItsPlace) {
    Installed disk;
    TerminalSession s(disk.command(), disk.learning("01-1"));
    ASSERT_TRUE(s.wait_for_text("Exercise 01-1")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());
    s.press(Key::escape);
    ASSERT_TRUE(s.wait_for_input());
    replace_line(s, 16, "    sum_so_far := sum_so_far + countr;");
    s.press(Key::f6);
    ASSERT_TRUE(s.wait_for_text("The program has errors, so nothing ran:")) << s.screen_text();
    EXPECT_NE(s.screen_text().find("unknown name 'countr'"), std::string::npos) << s.screen_text();
    EXPECT_EQ(s.screen_text().find("Enter: the stepper"), std::string::npos) << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());
    s.press(Key::escape);
    ASSERT_TRUE(status_has(s, "error 1 of 1")) << s.screen_text();
    EXPECT_NE(s.row_text(24).find(" 16:"), std::string::npos) << s.row_text(24);
    ASSERT_TRUE(s.wait_for_input());
    s.type("\x11");
    ASSERT_TRUE(s.wait_for_text("Save changes?"));
    s.type("n");
    EXPECT_EQ(s.wait_for_exit(), 0);
}

}  // namespace
