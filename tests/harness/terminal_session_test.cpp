// Tests of the end-to-end harness itself: what a program writes must come back as the screen a
// user would see (codes, colours, blink, bell, cursor, alternate screen), and the harness must
// start, stop, type into and clean up after programs reliably. FIXTURE is a scripted program
// (fixture.cpp) whose steps are given as arguments.
#include "terminal_session.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace e2e {
namespace {

SessionOptions script(std::vector<std::string> steps, SessionOptions options = {}) {
    options.arguments = std::move(steps);
    return options;
}

std::string utf8(char32_t glyph) {
    std::string text;
    if (glyph < 0x80) {
        text += char(glyph);
    } else if (glyph < 0x800) {
        text += char(0xC0 | (glyph >> 6));
        text += char(0x80 | (glyph & 0x3F));
    } else {
        text += char(0xE0 | (glyph >> 12));
        text += char(0x80 | ((glyph >> 6) & 0x3F));
        text += char(0x80 | (glyph & 0x3F));
    }
    return text;
}

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

int open_descriptors() {
    int count = 0;
    DIR* directory = opendir("/proc/self/fd");
    while (readdir(directory) != nullptr) ++count;
    closedir(directory);
    return count;
}

// True when no process `pid` runs any more (gone, or a zombie that nobody has reaped yet).
bool process_gone(pid_t pid) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        size_t state = stat.rfind(')');
        if (stat.empty() || (state != std::string::npos && stat[state + 2] == 'Z')) return true;
        usleep(10000);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The screen

TEST(Screen, TextLandsWhereTheCursorWasMoved) {
    TerminalSession session(FIXTURE, script({"print", "\\e[2J\\e[3;5Habc\\e[25;78Hend"}));
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(session.row_text(3), "    abc" + std::string(73, ' '));
    EXPECT_TRUE(session.wait_for_text_at(78, 25, "end", 0ms));
    EXPECT_FALSE(session.wait_for_text_at(77, 25, "end", 0ms));
    EXPECT_EQ(session.cursor_row(), 25);
    EXPECT_EQ(session.cursor_column(), 80);  // after the last column, as a terminal keeps it
    std::string screen = session.screen_text();
    EXPECT_EQ(screen.substr(0, 11), "\n\n    abc\n\n");
    EXPECT_EQ(screen.substr(screen.size() - 81), "\n" + std::string(77, ' ') + "end");
    EXPECT_THROW(session.cell(81, 1), std::out_of_range);
    EXPECT_THROW(session.row_text(0), std::out_of_range);
}

TEST(Screen, GlyphsReadBackAsTheirCodePage437Codes) {
    struct Case {
        const char* glyph;
        uint8_t code;
    };
    const Case cases[] = {
        {"☺", 1},   {"◙", 10},  {"•", 7},        {"▼", 31},       {"⌂", 127}, {"Ç", 128},
        {"ƒ", 159}, {"░", 176}, {"╔", 201},      {"═", 205},      {"║", 186}, {"╝", 188},
        {"█", 219}, {"α", 224}, {"ß", 225},      {"β", 225},       // a font's beta for the sharp s
        {"µ", 230}, {"■", 254}, {"\u00A0", 255}, {"\u2603", '?'},  // a snowman has no code
    };
    std::string text;
    for (const Case& c : cases) text += c.glyph;
    TerminalSession session(FIXTURE, script({"print", text}));
    ASSERT_EQ(session.wait_for_exit(), 0);
    for (size_t index = 0; index < std::size(cases); ++index) {
        EXPECT_EQ(session.cell(int(index) + 1, 1).character, cases[index].code)
            << cases[index].glyph;
        EXPECT_EQ(cp437(cases[index].glyph), std::string(1, char(cases[index].code)));
    }
}

TEST(Screen, EveryCodeSurvivesTheTripThroughTheTerminal) {
    std::string text;
    for (int code = 0; code < 256; ++code) {
        if (code % 64 == 0) text += "\\e[" + std::to_string(code / 64 + 1) + ";1H";
        text += code == '\\' ? "\\\\" : utf8(unicode_of_cp437(uint8_t(code)));
    }
    TerminalSession session(FIXTURE, script({"print", text}));
    ASSERT_EQ(session.wait_for_exit(), 0);
    for (int code = 0; code < 256; ++code) {
        int expected = code == 0 ? ' ' : code;  // code 0 is shown as a blank
        EXPECT_EQ(session.cell(code % 64 + 1, code / 64 + 1).character, expected) << code;
    }
}

TEST(Screen, ColoursReadBackAsConsoleNumbers) {
    // As the renderer sends them through terminfo: ANSI order, 90-97 for the bright ones.
    const int ansi_of_console[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::string text = "\\e[1;1H";
    for (int colour = 0; colour < 16; ++colour) {
        int ansi = ansi_of_console[colour & 7];
        text += "\\e[" + std::to_string(colour < 8 ? 30 + ansi : 90 + ansi) + "mF";
    }
    text += "\\e[0m\\e[2;1H";
    for (int colour = 0; colour < 8; ++colour) {
        text += "\\e[" + std::to_string(40 + ansi_of_console[colour]) + "mB";
    }
    text += "\\e[0m\\e[3;1H\\e[5;32;44mK\\e[25mS";            // blinking, then steady
    text += "\\e[0m\\e[4;1H\\e[1;31mL";                       // bold red is light red
    text += "\\e[0m\\e[4;2H\\e[7;34;43mR";                    // reverse swaps what is shown
    text += "\\e[0m\\e[4;3H\\e[38;2;0;0;224;48;2;224;0;0mT";  // RGB: the nearest colour
    text += "\\e[0m\\e[4;4HD";
    TerminalSession session(FIXTURE, script({"print", text}));
    ASSERT_EQ(session.wait_for_exit(), 0);
    for (int colour = 0; colour < 16; ++colour) {
        EXPECT_EQ(session.cell(colour + 1, 1).foreground, colour) << colour;
    }
    for (int colour = 0; colour < 8; ++colour) {
        EXPECT_EQ(session.cell(colour + 1, 2).background, colour) << colour;
    }
    struct Case {
        int column, row, foreground, background;
        bool blink;
    };
    const Case cases[] = {
        {1, 3, 2, 1, true},  {2, 3, 2, 1, false}, {1, 4, 12, 0, false},
        {2, 4, 6, 1, false}, {3, 4, 1, 4, false}, {4, 4, 7, 0, false},
    };
    for (const Case& c : cases) {
        Cell cell = session.cell(c.column, c.row);
        EXPECT_EQ(cell.foreground, c.foreground) << c.column << "," << c.row;
        EXPECT_EQ(cell.background, c.background) << c.column << "," << c.row;
        EXPECT_EQ(cell.blink, c.blink) << c.column << "," << c.row;
    }
}

TEST(Screen, BellsAreCountedAndShowNothing) {
    TerminalSession session(FIXTURE, script({"print", "a\\a\\ab\\a"}));
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(session.bell_count(), 3);
    EXPECT_EQ(session.screen_text(), "ab");  // the blank rows below are dropped
}

TEST(Screen, AlternateScreenAndTheNormalScreenAfterIt) {
    TerminalSession session(
        FIXTURE, script({"print", "shell line\\r\\n", "print", "\\e[?1049h\\e[?25l\\e[5;5HALT",
                         "raw", "keys", "1", "print", "\\e[?25h\\e[?1049lback"}));
    ASSERT_TRUE(session.wait_for_text("ALTready"));
    EXPECT_TRUE(session.alternate_screen());
    EXPECT_FALSE(session.cursor_visible());
    EXPECT_FALSE(session.wait_for_text("shell line", 0ms));
    session.type("x");
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_FALSE(session.alternate_screen());
    EXPECT_TRUE(session.cursor_visible());
    EXPECT_EQ(trimmed(session.row_text(1)), "shell line");
    EXPECT_EQ(trimmed(session.row_text(2)), "back");
    EXPECT_FALSE(session.wait_for_text("ALT", 0ms));
}

TEST(Screen, TheLastOutputBeforeExitIsOnTheScreen) {
    TerminalSession session(FIXTURE, script({"flood", "3000"}));
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(trimmed(session.row_text(24)), "line 3000");
    EXPECT_EQ(session.cursor_row(), 25);
    EXPECT_EQ(session.output().substr(0, 8), "line 1\r\n");
    EXPECT_EQ(session.bytes_received(), session.output().size());
}

TEST(Screen, ResizeReachesTheProgramAndTheEmulator) {
    TerminalSession session(FIXTURE, script({"winch"}));
    ASSERT_TRUE(session.wait_for_text("ready"));
    session.resize(100, 30);
    EXPECT_TRUE(session.wait_for_text("size 100x30"));
    EXPECT_EQ(session.row_text(30).size(), 100u);
    EXPECT_EQ(session.wait_for_exit(), 0);
}

// ---------------------------------------------------------------------------------------------
// Keys and typing

TEST(Keys, ArriveAsAnXtermSendsThem) {
    struct Case {
        Key key;
        const char* hex;
    };
    const Case cases[] = {
        {Key::enter, "0d"},
        {Key::backspace, "7f"},
        {Key::up, "1b5b41"},
        {Key::page_down, "1b5b367e"},
        {Key::f1, "1b4f50"},
        {Key::f12, "1b5b32347e"},
        {Key::shift_f6, "1b5b31373b327e"},
        {Key::ctrl_c, "03"},  // raw: not a signal
    };
    TerminalSession session(FIXTURE, script({"raw", "keys", std::to_string(std::size(cases))}));
    ASSERT_TRUE(session.wait_for_text("ready"));
    for (const Case& c : cases) {
        session.press(c.key);
        std::string shown = "[" + std::string(c.hex) + "]";
        EXPECT_TRUE(session.wait_until([&] {
            return session.output().find(shown) != std::string::npos;
        })) << shown;
    }
    EXPECT_EQ(session.wait_for_exit(), 0);
}

TEST(Keys, ALoneEscapeIsNotJoinedToWhatFollows) {
    TerminalSession session(FIXTURE, script({"raw", "keys", "2"}));
    ASSERT_TRUE(session.wait_for_text("ready"));
    session.press(Key::escape);
    session.type("[A");
    EXPECT_TRUE(session.wait_for_text("ready[1b][5b41]"));
}

TEST(Keys, AnEscapeIsTakenAloneByAProgramThatWaitsForTheRestOfASequence) {
    TerminalSession session(FIXTURE, script({"raw", "sequence", "3"}));
    ASSERT_TRUE(session.wait_for_input());
    session.press(Key::escape);
    session.type("[A");
    EXPECT_TRUE(session.wait_for_text("ready[1b][5b][41]")) << session.row_text(1);
}

TEST(Keys, TheTerminalAnswersACursorPositionQuery) {
    TerminalSession session(FIXTURE, script({"raw", "print", "\\e[3;7H\\e[6n", "keys", "1"}));
    EXPECT_TRUE(session.wait_for_text("ready[1b5b333b3752]"));  // ESC [ 3 ; 7 R
}

TEST(Keys, TypedLineIsEchoedAndReadInCookedMode) {
    TerminalSession session(FIXTURE, script({"line"}));
    session.type_line("hello there");
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(trimmed(session.row_text(1)), "hello there");
    EXPECT_EQ(trimmed(session.row_text(2)), "line:hello there");
}

TEST(Keys, AWaitLooksAgainWhileTheProgramIsSilent) {
    // A condition on something besides the screen (a printer file, say) can come true while
    // the program writes nothing to the terminal.
    // So can one on something the program leaves behind, after its output has ended.
    for (bool ended : {false, true}) {
        TerminalSession session(FIXTURE, ended ? script({"print", "bye"}) : script({"hang"}));
        if (ended) {
            ASSERT_EQ(session.wait_for_exit(), 0);
        }
        int looks = 0;
        EXPECT_TRUE(session.wait_until([&] { return ++looks == 3; })) << ended;
    }
}

TEST(Keys, WaitsGiveUpWhenTheProgramHasEnded) {
    TerminalSession session(FIXTURE, script({"print", "bye"}));
    // Output has ended: the wait fails at once instead of sitting out its timeout.
    EXPECT_FALSE(session.wait_for_text("never", 60s));
    EXPECT_FALSE(session.running());
    EXPECT_EQ(session.wait_for_exit(), 0);
    // Typing to a program that has gone is harmless: the keys fall on the floor.
    EXPECT_NO_THROW(session.type("ignored"));
    EXPECT_FALSE(session.wait_for_input(60s));
}

// ---------------------------------------------------------------------------------------------
// Waiting until the program waits for input

TEST(WaitForInput, ComesOnlyWhenTheProgramReadsAndAllItsOutputIsShown) {
    // The sleep is a delay, not a wait for input: the wait must outlast it, and what the
    // program writes just before it reads must already be on the screen when the wait ends.
    TerminalSession session(
        FIXTURE, script({"raw", "print", "one", "sleep", "200", "print", "two", "keys", "3"}));
    ASSERT_TRUE(session.wait_for_input());
    EXPECT_EQ(trimmed(session.row_text(1)), "onetwoready");
    session.type("ab");
    ASSERT_TRUE(session.wait_for_input());
    EXPECT_EQ(trimmed(session.row_text(1)), "onetwoready[6162]");
}

TEST(WaitForInput, ATimedWaitForKeysIsNotAWaitForInput) {
    TerminalSession session(FIXTURE, script({"raw", "timed", "200", "print", "late", "keys", "1"}));
    ASSERT_TRUE(session.wait_for_input());
    EXPECT_EQ(trimmed(session.row_text(1)), "lateready");
}

TEST(WaitForInput, KeysTypedAreTakenBeforeTheWaitEnds) {
    // Typed keys travel through the kernel after the write returns; the wait must not end in
    // that moment, while the program still sleeps in its read.
    constexpr int keys = 30;
    TerminalSession session(FIXTURE, script({"raw", "keys", std::to_string(keys + 1)}));
    ASSERT_TRUE(session.wait_for_input());
    std::string expected = "ready";
    for (int key = 0; key < keys; ++key) {
        session.type("a");
        ASSERT_TRUE(session.wait_for_input()) << key;
        expected += "[61]";
        ASSERT_NE(session.output().find(expected), std::string::npos) << key;
    }
}

TEST(WaitForInput, KeysTypedDuringADelayAreTakenFirst) {
    TerminalSession session(FIXTURE, script({"raw", "print", "z", "sleep", "100", "keys", "2"}));
    ASSERT_TRUE(session.wait_for_text("z"));  // raw: typing no longer echoes
    session.type("x");
    ASSERT_TRUE(session.wait_for_input());
    EXPECT_EQ(trimmed(session.row_text(1)), "zready[78]");
}

TEST(WaitForInput, AParentWaitingForItsChildIsNotBusy) {
    TerminalSession session(FIXTURE, script({"raw", "fork", "print", "child", "keys", "1"}));
    ASSERT_TRUE(session.wait_for_input());
    EXPECT_EQ(trimmed(session.row_text(1)), "childready");
    session.type("q");
    EXPECT_EQ(session.wait_for_exit(), 0);
}

TEST(WaitForInput, CookedLineInputIsAWaitForInput) {
    TerminalSession session(FIXTURE, script({"print", "name?", "line"}));
    ASSERT_TRUE(session.wait_for_input());
    EXPECT_EQ(trimmed(session.row_text(1)), "name?");
}

TEST(WaitForInput, FailsForAProgramThatEndsOrNeverReads) {
    {
        TerminalSession session(FIXTURE, script({"print", "bye"}));
        EXPECT_FALSE(session.wait_for_input(60s));  // at once, not after the timeout
        EXPECT_EQ(session.wait_for_exit(), 0);
    }
    for (const char* step : {"hang", "sleep"}) {
        TerminalSession session(FIXTURE, script({step, "60000"}));
        EXPECT_FALSE(session.wait_for_input(300ms)) << step;
        EXPECT_TRUE(session.running()) << step;
    }
}

// ---------------------------------------------------------------------------------------------
// Exit codes, signals and the end of a session

TEST(Exit, CodesAndSignals) {
    struct Case {
        std::vector<std::string> steps;
        int code;
    };
    const Case cases[] = {
        {{}, 0},
        {{"exit", "7"}, 7},
        {{"exit", "255"}, 255},
        {{"signal", "15"}, 128 + SIGTERM},
        {{"signal", "9"}, 128 + SIGKILL},
    };
    for (const Case& c : cases) {
        TerminalSession session(FIXTURE, script(c.steps));
        EXPECT_EQ(session.wait_for_exit(), c.code) << c.code;
        EXPECT_FALSE(session.running());
    }
}

TEST(Exit, SignalsTimeoutsAndTheDestructorStopTheProgram) {
    pid_t pid;
    {
        TerminalSession session(FIXTURE, script({"print", "up", "hang"}));
        ASSERT_TRUE(session.wait_for_text("up"));
        EXPECT_EQ(session.wait_for_exit(50ms), -1);
        EXPECT_TRUE(session.running());
        session.send_signal(SIGTERM);
        EXPECT_EQ(session.wait_for_exit(), 128 + SIGTERM);
    }
    {
        TerminalSession session(FIXTURE, script({"print", "up", "hang"}));
        ASSERT_TRUE(session.wait_for_text("up"));
        pid = session.pid();
    }
    EXPECT_TRUE(process_gone(pid));
}

TEST(Exit, WhatTheProgramLeftRunningIsStoppedWithTheSession) {
    pid_t grandchild = 0;
    {
        TerminalSession session(FIXTURE, script({"spawn"}));
        EXPECT_EQ(session.wait_for_exit(), 0);  // returns though the terminal is still held
        std::string line = session.row_text(1);
        ASSERT_EQ(line.substr(0, 6), "child ");
        grandchild = std::stoi(line.substr(6));
    }
    EXPECT_TRUE(process_gone(grandchild));
}

TEST(Exit, NoDescriptorsAreLeft) {
    int before = open_descriptors();
    {
        TerminalSession session(FIXTURE, script({"print", "x"}));
        session.wait_for_exit();
    }
    { TerminalSession session(FIXTURE, script({"hang"})); }
    EXPECT_THROW(TerminalSession("/nonexistent/program"), std::runtime_error);
    run_with_pipes(FIXTURE, "input", script({"cat"}));
    EXPECT_THROW(run_with_pipes("/nonexistent/program", ""), std::runtime_error);
    EXPECT_EQ(open_descriptors(), before);
}

// ---------------------------------------------------------------------------------------------
// Terminal modes

TEST(Modes, AreReportedAsSttyPrintsThem) {
    TerminalSession plain("/bin/stty", script({"-g"}));
    ASSERT_EQ(plain.wait_for_exit(), 0);
    // stty's line is longer than a row.
    EXPECT_EQ(plain.row_text(1) + trimmed(plain.row_text(2)), plain.initial_terminal_modes());
    EXPECT_EQ(plain.terminal_modes(), plain.initial_terminal_modes());

    TerminalSession changed("/bin/sh", script({"-c", "stty raw -echo; stty -g"}));
    ASSERT_EQ(changed.wait_for_exit(), 0);
    EXPECT_EQ(changed.row_text(1) + trimmed(changed.row_text(2)), changed.terminal_modes());
    EXPECT_NE(changed.terminal_modes(), changed.initial_terminal_modes());
}

TEST(Modes, AProgramThatLeavesRawModeBehindIsCaught) {
    struct Case {
        std::vector<std::string> steps;
        bool changed;
    };
    const Case cases[] = {
        {{"print", "hello"}, false},
        {{"raw"}, true},
    };
    for (const Case& c : cases) {
        TerminalSession session(FIXTURE, script(c.steps));
        ASSERT_EQ(session.wait_for_exit(), 0);
        EXPECT_EQ(session.terminal_modes() != session.initial_terminal_modes(), c.changed)
            << c.steps[0];
    }
}

// ---------------------------------------------------------------------------------------------
// Environment, folders and pipes

TEST(Environment, IsSetUpForThePrinterSoundAndTerminal) {
    SessionOptions options;
    options.printer = "/tmp/printer-out";
    options.environment = {{"EXTRA", "one"}, {"TERM", "overridden"}};
    options.unset_environment = {"HOME"};
    options.term = "xterm";
    PipeResult result = run_with_pipes(FIXTURE, "",
                                       script({"env", "TERM", "env", "EXTRA", "env", "HOME", "env",
                                               "LPT1", "env", "SDL_AUDIODRIVER", "env", "FAKETIME"},
                                              options));
    EXPECT_EQ(result.output,
              "TERM=overridden\nEXTRA=one\nHOME unset\nLPT1=/tmp/printer-out\n"
              "SDL_AUDIODRIVER=dummy\nFAKETIME unset\n");

    SessionOptions recorded;
    recorded.audio_file = "/tmp/sound.raw";
    result = run_with_pipes(
        FIXTURE, "",
        script({"env", "SDL_AUDIODRIVER", "env", "SDL_DISKAUDIOFILE", "env", "LPT1"}, recorded));
    EXPECT_EQ(result.output,
              "SDL_AUDIODRIVER=disk\nSDL_DISKAUDIOFILE=/tmp/sound.raw\nLPT1 unset\n");
}

TEST(Environment, FakeTimeStartsTheClockAtTheGivenMoment) {
    SessionOptions options;
    options.fake_time = "1988-03-07 10:00:00";
    TerminalSession date("/bin/date", script({"+%Y-%m-%d"}, options));
    ASSERT_EQ(date.wait_for_exit(), 0);
    EXPECT_EQ(trimmed(date.row_text(1)), "1988-03-07");
    // A sanitized build of a program must still start under the preloaded clock.
    TerminalSession fixture(FIXTURE, script({"print", "started"}, options));
    EXPECT_EQ(fixture.wait_for_exit(), 0);
    EXPECT_TRUE(fixture.wait_for_text("started", 0ms));
}

TEST(Environment, AnUnprivilegedProgramRunsAsNobodyInAFolderOfItsOwn) {
    SessionOptions options = script({"uid", "pwd"});
    options.unprivileged = true;
    PipeResult r = run_with_pipes(FIXTURE, "", options);
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    // As root it becomes nobody; anyone else stays who they are, which is unprivileged already.
    const uid_t expected = geteuid() == 0 ? getpwnam("nobody")->pw_uid : getuid();
    EXPECT_EQ(r.output.substr(0, r.output.find('\n')), "uid " + std::to_string(expected));
    TerminalSession session(FIXTURE, options);
    EXPECT_TRUE(session.wait_for_text("uid " + std::to_string(expected)));
    EXPECT_EQ(session.wait_for_exit(), 0);
}

TEST(Environment, ProgramsStartInTheirWorkingDirectory) {
    // A folder's name longer than a row goes on in the next ones.
    auto written_from_row_1 = [](TerminalSession& s) {
        return trimmed(s.row_text(1) + s.row_text(2) + s.row_text(3));
    };
    TerminalSession fresh(FIXTURE, script({"pwd"}));
    ASSERT_EQ(fresh.wait_for_exit(), 0);
    EXPECT_EQ(written_from_row_1(fresh), fresh.working_directory().string());
    EXPECT_TRUE(std::filesystem::is_empty(fresh.working_directory()));

    // A relative program path is found in the working directory, as a launcher finds its
    // programs in the current directory.
    std::filesystem::path folder = make_temp_dir("launch");
    std::filesystem::copy_file(FIXTURE, folder / "EXAM01.EXE");
    SessionOptions options;
    options.working_directory = folder;
    TerminalSession copy("./EXAM01.EXE", script({"pwd"}, options));
    ASSERT_EQ(copy.wait_for_exit(), 0);
    EXPECT_EQ(written_from_row_1(copy), folder.string());

    EXPECT_NE(make_temp_dir(), make_temp_dir());
    EXPECT_EQ(program_path("displayer").filename(), "displayer");
    EXPECT_EQ(program_path("a/b"), "a/b");
}

TEST(Pipes, InputOutputErrorsAndExitCodes) {
    struct Case {
        std::vector<std::string> steps;
        std::string input;
        int code;
        std::string output, errors;
    };
    const Case cases[] = {
        {{"cat"}, "abc\ndef", 0, "abc\ndef", ""},
        {{"cat"}, "", 0, "", ""},
        {{"stderr", "oops", "exit", "3"}, "", 3, "", "oops"},
        // Never reads its input: the unread rest must not stop the tests with SIGPIPE.
        {{"print", "done"}, std::string(1 << 20, 'x'), 0, "done", ""},
        {{"signal", "15"}, "", 128 + SIGTERM, "", ""},
    };
    for (const Case& c : cases) {
        PipeResult result = run_with_pipes(FIXTURE, c.input, script(c.steps));
        EXPECT_EQ(result.exit_code, c.code) << c.steps[0];
        EXPECT_EQ(result.output, c.output) << c.steps[0];
        EXPECT_EQ(result.errors, c.errors) << c.steps[0];
    }
}

TEST(Pipes, HaveNoTerminalAndATimeout) {
    PipeResult result = run_with_pipes(
        "/bin/sh", "",
        script({"-c", "if (: </dev/tty) 2>/dev/null; then echo tty; else echo none; fi"}));
    EXPECT_EQ(result.output, "none\n");

    result = run_with_pipes(FIXTURE, "", script({"print", "partial", "hang"}), 200ms);
    EXPECT_EQ(result.exit_code, -1);
    EXPECT_EQ(result.output, "partial");
}

// ---------------------------------------------------------------------------------------------
// Tones

// Writes a recording as SDL's disk driver would: 16-bit little-endian mono at 44100 Hz. Each
// tone starts with a fresh phase, as a speaker does when its frequency is changed.
std::filesystem::path recording(const std::vector<Tone>& tones) {
    std::string bytes;
    for (const Tone& tone : tones) {
        int samples = tone.milliseconds * 441 / 10;
        for (int index = 0; index < samples; ++index) {
            int16_t value = 0;
            if (tone.frequency > 0) {
                double phase = std::fmod(double(index) * tone.frequency / 44100.0, 1.0);
                value = phase < 0.5 ? 8000 : -8000;
            }
            bytes += char(uint16_t(value) & 0xFF);
            bytes += char(uint16_t(value) >> 8);
        }
    }
    std::filesystem::path file = make_temp_dir("audio") / "speaker.raw";
    write_file(file, bytes);
    return file;
}

TEST(Tones, ARecordingSplitsIntoTonesAndSilences) {
    struct Case {
        const char* what;
        std::vector<Tone> played;
        std::vector<Tone> expected;
    };
    const Case cases[] = {
        {"warning beep",
         {{200, 100}, {350, 100}, {100, 100}},
         {{200, 100}, {350, 100}, {100, 100}}},
        {"silences between",
         {{0, 30}, {262, 200}, {0, 100}, {311, 300}, {0, 20}},
         {{0, 30}, {262, 200}, {0, 100}, {311, 300}, {0, 20}}},
        {"the same note twice is one tone", {{147, 100}, {147, 300}}, {{147, 400}}},
        {"high and low", {{2000, 50}, {19, 200}}, {{2000, 50}, {19, 200}}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<Tone> tones = tones_in(recording(c.played));
        ASSERT_EQ(tones.size(), c.expected.size()) << c.what;
        for (size_t index = 0; index < tones.size(); ++index) {
            // A frequency within 1%; a length within a few ms (a seam lands in a half-wave).
            EXPECT_NEAR(tones[index].frequency, c.expected[index].frequency,
                        1 + c.expected[index].frequency / 100)
                << c.what << " #" << index;
            EXPECT_NEAR(tones[index].milliseconds, c.expected[index].milliseconds, 3)
                << c.what << " #" << index;
        }
    }
    EXPECT_TRUE(tones_in("/nonexistent/speaker.raw").empty());
}

}  // namespace
}  // namespace e2e
