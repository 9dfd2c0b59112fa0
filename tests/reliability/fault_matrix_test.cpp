// The fault matrix: bad files, huge and binary files, input that ends, signals and breaks at
// every kind of wait, a terminal that changes size, and an example that crashes under the
// displayer. In every case the program ends (or carries on) cleanly and the terminal's modes
// are as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "displayer_steps.h"
#include "terminal_session.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

const char* const menu_prompt = "Choice :  [";

// At the menu: a listing shown (without running it), past the key help bar on its first view.
void show_listing(TerminalSession& s, const char* number, bool first_view) {
    s.type_line(number);
    s.type("N");
    if (first_view) {
        ASSERT_TRUE(s.wait_for_text("F1 - HELP"));
        s.type(" ");
    }
}

// From the viewer back to the menu: Esc, then no print-out.
void back_to_menu(TerminalSession& s) {
    s.press(Key::escape);
    ASSERT_TRUE(s.wait_for_text("PRINT-OUT"));
    s.type("N");
    ASSERT_TRUE(s.wait_for_text(menu_prompt));
}

SessionOptions in(const fs::path& directory) {
    SessionOptions o;
    o.working_directory = directory;
    return o;
}

// Every program ends when its standard input ends, whatever it was asking; none spins.
struct EndingCase {
    const char* program;
    const char* input;
    int code;  // its exit code
};

TEST(HeadlessInput, EndsAtEveryKindOfQuestion) {
    const EndingCase cases[] = {
        {"displayer", "", 255},        // the choice field
        {"displayer", "7\n", 255},     // the Display & Run question
        {"displayer", "7\nN", 255},    // the key help bar of the viewer
        {"displayer", "92\n ", 255},   // the viewer's key loop
        {"displayer", "7\nN  ", 255},  // the absent-listing message, then print question
        {"noughts", "", 255},
        {"noughts", "y\nAnn\nBob\n1988\n\n\n", 255},
        {"battleships", "", 255},
        {"keno", "", 255},
        {"guess", "", 255},
        {"sine", "", 255},
        {"lnplus", "5\n", 255},  // out of range: the question again
        {"timestables", "", 255},
        {"multiply", "", 0},  // standard input: the numbers count as 0
        {"sumto100", "", 0},
        {"printfile", "", 255},
        {"insults", "", 255},
        {"insults", "1\n", 255},  // at "Hit any key"
        {"namesproc", "", 255},
        {"namesinline", "Ann\n", 255},
        {"namegrid", "", 255},
        {"namediagleft", "", 255},
        {"namediagright", "", 255},
        {"colourask", "", 255},
        {"colourask", "x\n", 255},
        {"border", "", 255},
        {"randomspots", "", 0},  // it reads nothing
        {"countwhile", "", 0},
        {"countrepeat", "", 0},
        {"empty", "", 0},
        {"addresses", "", 2},  // no Address.Dat here
        {"addnumbers", "", 2},
    };
    for (const EndingCase& c : cases) {
        PipeResult r = run_with_pipes(c.program, c.input, in(make_temp_dir("ending")), 10000ms);
        EXPECT_EQ(r.exit_code, c.code)
            << c.program << " with input '" << c.input << "' ended with " << r.exit_code
            << (r.exit_code == -1 ? " (still running: killed)" : "") << "\n"
            << r.output;
    }
}

// Started with its standard input closed (prog <&-), a screen program has no keys: it ends as
// when its input ends. Its own descriptors (a data file, its wake-up pipe) never stand in for
// the keyboard: addresses does not take Address.Dat's first letter as its answer.
TEST(ClosedInput, EndsAsWhenTheInputEnds) {
    struct ClosedCase {
        const char* program;
        const char* never_shown;  // what a key read from the program's own file would lead to
    };
    const ClosedCase cases[] = {
        {"sine", "The Sine"},
        {"addresses", "NAME :"},
        {"noughts", nullptr},
    };
    for (const ClosedCase& c : cases) {
        SCOPED_TRACE(c.program);
        fs::path folder = make_temp_dir("closed");
        write_file(folder / "Address.Dat", "Sam Spade\r\n1 Lane\r\n555\r\n");
        SessionOptions o = in(folder);
        o.arguments = {"-c", "exec \"$0\" <&-", program_path(c.program).string()};
        TerminalSession s("/bin/sh", o);
        EXPECT_EQ(s.wait_for_exit(10000ms), 255) << s.screen_text();
        if (c.never_shown) {
            EXPECT_EQ(s.screen_text().find(c.never_shown), std::string::npos) << s.screen_text();
        }
    }
}

// A number question answered with something that is not a number: run-time error 106, its
// report on the screen (or standard error), and nothing of what the number would have led to.
struct NotANumberCase {
    const char* program;
    std::vector<std::string> answers;  // lines before the bad one, each at a wait for input
    const char* line;                  // the bad answer
    const char* never_shown;           // what would follow a number; nullptr: nothing to check
    const char* file = nullptr;        // a Numbers.dat holding the bad line, read from a file
    bool pipes = false;                // on standard input and output, not a terminal
    const char* shown = nullptr;       // what must be on the screen all the same
};

TEST(NotANumber, EndsWithRunTimeError106) {
    const NotANumberCase cases[] = {
        {"guess", {}, "fifty", nullptr},
        {"keno", {"7"}, "seven", nullptr},
        {"noughts", {"y", "Anne", "Bob"}, "1988AD", nullptr},
        {"battleships", {"4"}, "four", nullptr},
        {"timestables", {}, "2.5", " x "},
        {.program = "multiply",
         .answers = {"6"},
         .line = "7x",
         .never_shown = "The Answer",
         .pipes = true},
        {"lnplus", {}, ".5", "While X is"},  // a point needs a digit before it
        {"sine", {}, "abc", "The Sine"},
        {"sine", {}, ".5", "The Sine"},
        {"sine", {}, "5.", "The Sine"},     // ... and after it
        {"sine", {}, "1,5", "The Sine"},    // a comma is no decimal point
        {"sine", {}, "30deg", "The Sine"},  // the token runs to the next blank
        {.program = "addnumbers",           // the numbers before the bad line are shown
         .answers = {},
         .line = "",
         .never_shown = "The Total",
         .file = "1\r\n2\r\n7x\r\n4\r\n",
         .shown = "\n  1  2"},
    };
    const std::regex report("Runtime error 106 at [0-9A-Fa-f]{4}:[0-9A-Fa-f]{4}\\.");
    for (const NotANumberCase& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.line);
        fs::path directory = make_temp_dir("number");
        if (c.file != nullptr) write_file(directory / "Numbers.dat", c.file);
        std::string shown;
        if (c.pipes) {
            std::string input;
            for (const std::string& answer : c.answers) input += answer + "\n";
            PipeResult r = run_with_pipes(c.program, input + c.line + "\n", in(directory));
            EXPECT_EQ(r.exit_code, 106);
            shown = r.output + r.errors;
        } else {
            TerminalSession s(c.program, in(directory));
            if (c.file == nullptr) {
                for (const std::string& answer : c.answers) {
                    ASSERT_TRUE(s.wait_for_input()) << s.screen_text();
                    s.type_line(answer);
                }
                ASSERT_TRUE(s.wait_for_input()) << s.screen_text();
                s.type_line(c.line);
            }
            EXPECT_EQ(s.wait_for_exit(), 106);
            shown = s.screen_text();
        }
        EXPECT_TRUE(std::regex_search(shown, report)) << shown;
        if (c.never_shown != nullptr) {
            EXPECT_EQ(shown.find(c.never_shown), std::string::npos);
        }
        if (c.shown != nullptr) {
            EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        }
    }
}

// Files that cannot be read: the program ends with the system's code, before it shows anything.
struct FileCase {
    const char* program;
    const char* file;   // the name the program opens
    const char* typed;  // input, for a program that asks for the name
    bool directory;     // the name is a directory rather than missing
    int code;
};

TEST(BadFiles, MissingAndDirectoryNames) {
    const FileCase cases[] = {
        {"addresses", "Address.Dat", "", false, 2},
        {"addresses", "Address.Dat", "", true, 5},
        {"addnumbers", "Numbers.dat", "", false, 2},
        {"addnumbers", "Numbers.dat", "", true, 5},
        {"printfile", "data.txt", "data.txt\n", false, 2},
        {"printfile", "data.txt", "data.txt\n", true, 5},
        {"printfile", "data.txt", "nowhere/data.txt\n", false, 3},
    };
    for (const FileCase& c : cases) {
        fs::path dir = make_temp_dir("badfile");
        if (c.directory) fs::create_directory(dir / c.file);
        PipeResult r = run_with_pipes(c.program, c.typed, in(dir));
        EXPECT_EQ(r.exit_code, c.code) << c.program << " " << c.file;
        char report[32];
        std::snprintf(report, sizeof report, "Runtime error %03d at ", c.code);
        EXPECT_NE(r.output.find(report), std::string::npos) << c.program << "\n" << r.output;
    }
}

// Run as an ordinary user even when the tests run as root, who reads every file.
SessionOptions unprivileged_in(const fs::path& directory) {
    SessionOptions o = in(directory);
    o.unprivileged = true;
    return o;
}

TEST(BadFiles, UnreadableFileEndsWithAccessDenied) {
    fs::path dir = make_temp_dir("unreadable");
    write_file(dir / "Numbers.dat", "1\r\n");
    chmod((dir / "Numbers.dat").c_str(), 0);
    PipeResult r = run_with_pipes("addnumbers", "", unprivileged_in(dir));
    EXPECT_EQ(r.exit_code, 5) << r.output << r.errors;
    EXPECT_NE(r.output.find("Runtime error 005 at "), std::string::npos) << r.output;
}

TEST(BadFiles, UnreadableListingIsNotPresent) {
    fs::path dir = make_temp_dir("unreadable");
    write_file(dir / "EXAM01.PAS", "x\r\n");
    chmod((dir / "EXAM01.PAS").c_str(), 0);
    TerminalSession s("displayer", unprivileged_in(dir));
    ASSERT_TRUE(s.wait_for_text(menu_prompt));
    show_listing(s, "1", true);
    EXPECT_TRUE(s.wait_for_text("This program is NOT present on this disk"));
}

// Big and binary listings: the viewer loads its 500 lines and no more, and shows every byte as
// a glyph.
TEST(BigFiles, ViewerTakesTenMegabytesAndAMegabyteLine) {
    fs::path dir = make_temp_dir("big");
    std::string big;
    big.reserve(10u << 20);
    for (int n = 0; big.size() < (10u << 20); ++n)
        big += "line " + std::to_string(n) + " of a very long file\r\n";
    write_file(dir / "EXAM01.PAS", big);
    write_file(dir / "EXAM02.PAS", std::string(1u << 20, 'x') + "\r\nsecond line\r\n");
    write_file(dir / "EXAM03.PAS", std::string("nul\0here\xff\x01\x1b[31m\r\n", 18));
    TerminalSession s("displayer", in(dir));
    ASSERT_TRUE(s.wait_for_text(menu_prompt));
    show_listing(s, "1", true);
    ASSERT_TRUE(s.wait_for_text("line 22 of a very long file"));
    for (int i = 0; i < 22; ++i) s.press(Key::page_down);          // lines 485 to 507
    EXPECT_TRUE(s.wait_for_text("line 499 of a very long file"));  // line 500 of the file
    // Every page key taken and its screen shown: still no line past the 500th.
    ASSERT_TRUE(s.wait_for_input());
    EXPECT_EQ(s.screen_text().find("line 500 of"), std::string::npos) << s.screen_text();
    back_to_menu(s);

    show_listing(s, "2", false);
    ASSERT_TRUE(s.wait_for_text("second line"));  // the long line cut to 80, its rest skipped
    EXPECT_EQ(s.row_text(2).substr(1, 77), std::string(77, 'x'));
    back_to_menu(s);

    show_listing(s, "3", false);
    ASSERT_TRUE(s.wait_for_text("nul"));
    EXPECT_EQ(s.row_text(2).substr(1, 14), std::string("nul here\xff\x01\x1b[31m", 14));
    back_to_menu(s);
    s.type_line("99");
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_EQ(s.terminal_modes(), s.initial_terminal_modes());
}

TEST(BigFiles, PrintfileCopiesAMegabyteLine) {
    fs::path dir = make_temp_dir("bigprint");
    std::string line(1u << 20, 'p');
    write_file(dir / "long.txt", line + "\r\nend\r\n");
    SessionOptions o = in(dir);
    o.printer = dir / "printout";
    PipeResult r = run_with_pipes("printfile", "long.txt\n", o, 60000ms);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(dir / "printout"), line + "\r\nend\r\n");
}

// Signals at a prompt, and the break key at every kind of wait: the terminal comes back.
struct SignalCase {
    const char* name;
    const char* program;
    std::vector<std::string> setup;  // typed after the first prompt
    const char* waiting_for;         // shown when the program waits
    int signal_number;               // 0: Ctrl-C
    int exit_code;
};

TEST(Signals, TerminalModesComeBackEveryTime) {
    const SignalCase cases[] = {
        {"hang-up at the menu", "displayer", {}, menu_prompt, SIGHUP, 128 + SIGHUP},
        {"terminate at the menu", "displayer", {}, menu_prompt, SIGTERM, 128 + SIGTERM},
        {"break at the choice line", "displayer", {}, menu_prompt, 0, 255},
        {"break at a key wait", "displayer", {"90\r"}, "HELP", 0, 255},
        {"break at a line wait", "sine", {}, "Enter the Angle", 0, 255},
        {"break at a key wait of a game", "noughts", {}, "colour monitor", 0, 255},
        {"terminate at a game prompt", "guess", {}, "What is your guess", SIGTERM, 128 + SIGTERM},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalSession s(c.program, in(make_temp_dir("signal")));
        ASSERT_TRUE(s.wait_for_text(c.setup.empty() ? c.waiting_for : menu_prompt)) << c.name;
        for (const std::string& keys : c.setup) s.type(keys);
        ASSERT_TRUE(s.wait_for_text(c.waiting_for)) << c.name;
        ASSERT_TRUE(s.wait_for_input()) << c.name;
        if (c.signal_number == 0)
            s.press(Key::ctrl_c);
        else
            s.send_signal(c.signal_number);
        EXPECT_EQ(s.wait_for_exit(), c.exit_code) << c.name;
        EXPECT_EQ(s.terminal_modes(), s.initial_terminal_modes()) << c.name;
        EXPECT_FALSE(s.alternate_screen()) << c.name;
        if (c.signal_number == 0) {
            EXPECT_TRUE(s.wait_for_text("^C", 500ms)) << c.name;
        }
    }
}

// The break key at a screen that a key takes away (the help, the notice, the return to the
// menu): that screen stays on the terminal with the ^C, as at every other screen, not what the
// program went on to draw before it noticed the break.
TEST(Signals, BreakAtAKeyWaitLeavesThatScreen) {
    const struct {
        const char* name;
        const char* choice;  // "": example 1 run, to its return to the menu
        const char* shown;
    } cases[] = {
        {"help", "90\r", "Press SPACE BAR when ready...."},
        {"notice", "91\r", "This menu was written by :"},
        {"return to the menu", "", "Press any key to return to MENU...."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalSession s("displayer", in(make_temp_dir("breakscreen")));
        ASSERT_TRUE(s.wait_for_text(menu_prompt));
        if (*c.choice) {
            s.type(c.choice);
        } else {
            ASSERT_NO_FATAL_FAILURE(steps::choose_example(s, 1, "Y"));
            // An empty folder: no listing, no program, and still the return to the menu.
            ASSERT_TRUE(s.wait_for_text(steps::absent_message)) << s.screen_text();
            s.type(" ");
            ASSERT_NO_FATAL_FAILURE(steps::expect_print_question(s));
            s.type("N");
        }
        ASSERT_TRUE(s.wait_for_text(c.shown)) << s.screen_text();
        ASSERT_TRUE(s.wait_for_input());
        s.press(Key::ctrl_c);
        EXPECT_EQ(s.wait_for_exit(), 255);
        EXPECT_TRUE(s.wait_for_text("^C", 500ms)) << s.screen_text();
        EXPECT_NE(s.screen_text().find(c.shown), std::string::npos) << s.screen_text();
    }
}

// A printer that takes its bytes slowly: a pipe the test reads a little of at each look, so
// that the program is busy printing for as long as the test likes, on any machine.
struct SlowPrinter {
    fs::path path;
    int reader = -1;
    size_t taken = 0;
    explicit SlowPrinter(const fs::path& folder) : path(folder / "printer.fifo") {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~SlowPrinter() { close(reader); }
    // Takes up to `most` bytes of what has come.
    void take(size_t most) {
        char buffer[4096];
        while (most > 0) {
            ssize_t got = read(reader, buffer, std::min(most, sizeof buffer));
            if (got <= 0) return;
            taken += size_t(got);
            most -= size_t(got);
        }
    }
};

// The break key while printfile prints to a printer that keeps taking data: it ends at once
// (with the break's code, not the printer's time-out), the rest of the file unprinted.
TEST(Signals, BreakWhilePrintingStopsAtOnce) {
    fs::path dir = make_temp_dir("printbreak");
    std::string text;
    for (int i = 0; i < 50000; ++i) text += "printing line " + std::to_string(i) + "\r\n";
    write_file(dir / "big.txt", text);
    SlowPrinter printer(dir);
    SessionOptions o = in(dir);
    o.printer = printer.path;
    TerminalSession s("printfile", o);
    ASSERT_TRUE(s.wait_for_text("FILENAME..... "));
    s.type_line("big.txt");
    // Untaken, the pipe fills and the program shows its screen while it waits.
    ASSERT_TRUE(s.wait_for_text("PRINTING in PROGRESS")) << s.screen_text();
    ASSERT_TRUE(s.wait_until([&] {
        printer.take(4096);
        return printer.taken >= 128 * 1024;
    }));
    s.press(Key::ctrl_c);
    // The printer goes on taking what comes, as a working one does.
    s.wait_until(
        [&] {
            printer.take(4096);
            return !s.running();
        },
        10000ms);
    EXPECT_EQ(s.wait_for_exit(), 255) << s.screen_text();
    EXPECT_EQ(s.terminal_modes(), s.initial_terminal_modes());
    printer.take(text.size());
    EXPECT_LT(printer.taken, text.size());
}

// The terminal resized while the displayer waits, and too small at its start.
TEST(Resize, MenuComesBackWhenTheWindowFitsAgain) {
    SessionOptions o = in(make_temp_dir("resize"));
    o.columns = 70;
    o.rows = 20;
    TerminalSession s("displayer", o);
    ASSERT_TRUE(s.wait_for_text("80 columns by 25 rows"));
    s.resize(80, 25);
    ASSERT_TRUE(s.wait_for_text(menu_prompt));
    s.resize(80, 24);
    ASSERT_TRUE(s.wait_for_text("80 columns by 25 rows"));
    s.resize(120, 40);
    ASSERT_TRUE(s.wait_for_text(menu_prompt));
    EXPECT_TRUE(s.wait_for_text("KALDOVERANTH PROGRAM DISPLAYER"));
    s.type_line("99");
    EXPECT_EQ(s.wait_for_exit(), 0);
}

// The break key while the displayer runs an example: the example ends as the break ends it,
// and the displayer, which ignores the break meanwhile, carries on.
TEST(Launch, BreakInAnExampleEndsOnlyTheExample) {
    fs::path dir = make_temp_dir("break");
    write_file(dir / "EXAM01.PAS", "guesses\r\n");
    fs::create_symlink(program_path("guess"), dir / "EXAM01.EXE");
    TerminalSession s("displayer", in(dir));
    ASSERT_NO_FATAL_FAILURE(steps::start_example(s, 1, "guesses", "What is your guess"));
    ASSERT_TRUE(s.wait_for_input());
    s.press(Key::ctrl_c);
    ASSERT_TRUE(s.wait_for_text("Press any key to return to MENU....")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());
    EXPECT_TRUE(s.running());
    s.type("x");
    ASSERT_TRUE(s.wait_for_text(menu_prompt));
    s.type_line("99");
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_EQ(s.terminal_modes(), s.initial_terminal_modes());
}

// An example that crashes, is killed, or leaves the terminal in a mess: the displayer takes
// the terminal back and carries on.
TEST(Launch, CrashingExampleDoesNotTakeTheDisplayerDown) {
    fs::path dir = make_temp_dir("crash");
    write_file(dir / "EXAM01.PAS", "crashes\r\n");
    write_file(dir / "EXAM01.EXE", "#!/bin/sh\nkill -SEGV $$\n");
    write_file(dir / "EXAM02.PAS", "messes up the terminal\r\n");
    write_file(dir / "EXAM02.EXE",
               "#!/bin/sh\nstty raw -echo; printf '\\033[?1049l\\033[31mjunk'; kill -KILL $$\n");
    chmod((dir / "EXAM01.EXE").c_str(), 0755);
    chmod((dir / "EXAM02.EXE").c_str(), 0755);
    TerminalSession s("displayer", in(dir));
    for (const char* number : {"1", "2"}) {
        ASSERT_TRUE(s.wait_for_text(menu_prompt)) << number;
        s.type_line(number);
        ASSERT_TRUE(s.wait_for_text("Display & Run"));
        s.type("Y");
        if (std::string(number) == "1") {
            ASSERT_TRUE(s.wait_for_text("F1 - HELP"));
            s.type(" ");
        }
        ASSERT_TRUE(s.wait_for_text(std::string(number) == "1" ? "crashes" : "messes up"));
        s.press(Key::escape);
        ASSERT_TRUE(s.wait_for_text("PRINT-OUT"));
        s.type("N");
        ASSERT_TRUE(s.wait_for_text("Press any key to return to MENU....")) << number << "\n"
                                                                            << s.screen_text();
        EXPECT_TRUE(s.alternate_screen()) << number;
        s.type("x");
    }
    ASSERT_TRUE(s.wait_for_text(menu_prompt));
    // The whole menu was drawn afresh over whatever the example left.
    EXPECT_EQ(s.screen_text().find("junk"), std::string::npos);
    s.type_line("99");
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_EQ(s.terminal_modes(), s.initial_terminal_modes());
}

}  // namespace
