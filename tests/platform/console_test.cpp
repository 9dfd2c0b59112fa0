// The console platform as a user meets it: keys, line editing, the break key, the terminal
// given back on every way out, the final screen, headless runs, resizing, the bell and a
// program started on the same console.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "terminal_session.h"

using namespace e2e;

namespace {

std::vector<std::string> probe(std::string mode) {
    return {std::move(mode)};
}

SessionOptions with_mode(std::string mode) {
    SessionOptions o;
    o.arguments = probe(std::move(mode));
    return o;
}

TEST(Keys, ExtendedKeysGiveZeroThenTheirScanCode) {
    TerminalSession s(PROBE, with_mode("keys"));
    ASSERT_TRUE(s.wait_for_text("keys: "));
    s.press(Key::shift_f6);
    s.press(Key::f1);
    s.press(Key::page_up);
    s.press(Key::page_down);
    s.press(Key::down);
    s.type("a");
    s.press(Key::escape);
    s.type("\xc3\xa9");  // e acute: code page 437 code 130
    s.type("q");
    ASSERT_EQ(s.wait_for_exit(), 0);
    EXPECT_EQ(s.row_text(1).substr(6, 41), "0 89 0 59 0 73 0 81 0 80 97 27 130 113   ");
}

struct LineCase {
    const char* name;
    std::vector<std::string> typed;  // sent one after the other
    const char* shown;               // what the program read, in brackets
};

TEST(LineInput, EditingKeys) {
    const LineCase cases[] = {
        {"plain", {"hello\r"}, "[hello]"},
        {"backspace removes the last",
         {"abc\x7f"
          "d\r"},
         "[abd]"},
        {"ctrl-s removes the last", {"abc\x13\x13x\r"}, "[ax]"},
        {"ctrl-a removes all", {"abc\x01xy\r"}, "[xy]"},
        {"esc removes all", {"abc", "\x1b", "xy\r"}, "[xy]"},
        {"ctrl-z and controls are ignored",
         {"a\x1a\x02\x05"
          "b\r"},
         "[ab]"},
        {"extended keys are ignored", {"a", "\x1b[11~", "b\r"}, "[ab]"},
        {"backspace on empty line",
         {"\x7f\x7f"
          "z\r"},
         "[z]"},
    };
    for (const LineCase& c : cases) {
        TerminalSession s(PROBE, with_mode("lines"));
        ASSERT_TRUE(s.wait_for_text("> "));
        for (const std::string& part : c.typed) {
            if (part == "\x1b")
                s.press(Key::escape);
            else
                s.type(part);
        }
        EXPECT_TRUE(s.wait_for_text(c.shown)) << c.name << "\n" << s.screen_text();
        s.type("end\r");
        EXPECT_EQ(s.wait_for_exit(), 0) << c.name;
    }
}

TEST(LineInput, EchoAndRecallOfThePreviousLine) {
    TerminalSession s(PROBE, with_mode("lines"));
    ASSERT_TRUE(s.wait_for_text("> "));
    s.type("abc\x7f");
    ASSERT_TRUE(s.wait_for_cursor(5, 1));
    EXPECT_EQ(s.row_text(1).substr(0, 6), "> ab  ");  // backspace, blank, backspace on the screen
    s.type("cd\r");
    ASSERT_TRUE(s.wait_for_text("[abcd]"));
    s.type(
        "\x04\x04"
        "X\r");  // Ctrl-D: the next character of the previous line
    ASSERT_TRUE(s.wait_for_text("[abX]"));
    s.type("Z\x06\r");  // Ctrl-F: the rest of it
    ASSERT_TRUE(s.wait_for_text("[ZbX]"));
    s.type(std::string(130, 'x') + "\r");  // at most 126 characters are held
    ASSERT_TRUE(s.wait_for_text("xx]"));
    std::string joined = s.screen_text();
    std::erase(joined, '\n');  // the long line wraps over two rows
    EXPECT_NE(joined.find("[" + std::string(126, 'x') + "]"), std::string::npos) << s.screen_text();
    s.type("end\r");
    EXPECT_EQ(s.wait_for_exit(), 0);
}

// Every way out gives the terminal back as it was found, and leaves the alternate screen.
struct ExitCase {
    const char* name;
    const char* mode;
    int exit_code;
    std::string shown;
};

TEST(Terminal, ModesRestoredOnEveryWayOut) {
    const ExitCase cases[] = {
        {"normal end", "colours", 0, "yellow on blue"},
        {"run-time error", "error", 106, "Runtime error 106 at "},
        {"break at a key wait", "wait", 255, "waiting^C"},
        {"break during a delay", "delay", 255, "delaying"},
        {"break during a tone", "tone", 255, "sounding"},
        {"terminate signal", "wait", 128 + SIGTERM, "waiting"},
        {"hang-up signal", "wait", 128 + SIGHUP, "waiting"},
        {"fatal signal", "crash", 128 + SIGSEGV, "crashing"},
    };
    for (const ExitCase& c : cases) {
        TerminalSession s(PROBE, with_mode(c.mode));
        std::string name = c.name;
        if (std::string(c.mode) == "error") {
            ASSERT_TRUE(s.wait_for_text("before")) << name;
            s.type("abc\r");
        } else if (c.exit_code == 255) {
            ASSERT_TRUE(s.wait_for_text(std::string(c.mode) == "wait" ? "waiting" : c.shown))
                << name;
            s.press(Key::ctrl_c);
        } else if (c.exit_code > 128 && c.exit_code != 128 + SIGSEGV) {
            ASSERT_TRUE(s.wait_for_text("waiting")) << name;
            s.send_signal(c.exit_code - 128);
        }
        EXPECT_EQ(s.wait_for_exit(), c.exit_code) << name;
        EXPECT_EQ(s.terminal_modes(), s.initial_terminal_modes()) << name;
        EXPECT_FALSE(s.alternate_screen()) << name;
        // The final screen stands on the normal screen.
        EXPECT_NE(s.screen_text().find(c.shown), std::string::npos) << name << "\n"
                                                                    << s.screen_text();
    }
}

TEST(Keys, BreakKeyGivesThreeAndTheNextCheckEndsTheProgram) {
    TerminalSession s(PROBE, with_mode("breakkey"));
    ASSERT_TRUE(s.wait_for_text("waiting"));
    s.press(Key::ctrl_c);
    EXPECT_EQ(s.wait_for_exit(), 255);
    EXPECT_EQ(read_file(s.working_directory() / "code.txt"), "3");
    EXPECT_NE(s.screen_text().find("waiting^C"), std::string::npos) << s.screen_text();
    EXPECT_EQ(s.screen_text().find("not shown"), std::string::npos);
}

TEST(Terminal, FinalScreenKeepsItsColoursOnTheNormalScreen) {
    TerminalSession s(PROBE, with_mode("colours"));
    ASSERT_EQ(s.wait_for_exit(), 0);
    Cell yellow = s.cell(1, 1);
    EXPECT_EQ(yellow.character, 'y');
    EXPECT_EQ(yellow.foreground, 14);
    EXPECT_EQ(yellow.background, 1);
    Cell red = s.cell(1, 3);
    EXPECT_EQ(red.foreground, 12);
    EXPECT_TRUE(red.blink);
    // Three rows in use: the shell's prompt comes on the fourth.
    EXPECT_EQ(s.cursor_row(), 4);
    EXPECT_EQ(s.cursor_column(), 1);
}

TEST(Terminal, BrightColoursOnTerminalsDescribedWithEightOrNone) {
    for (const char* term : {"xterm", "no-such-terminal"}) {
        SessionOptions o = with_mode("colours");
        o.term = term;
        TerminalSession s(PROBE, o);
        ASSERT_EQ(s.wait_for_exit(), 0) << term;
        EXPECT_EQ(s.cell(1, 1).foreground, 14) << term;
        EXPECT_EQ(s.cell(1, 1).background, 1) << term;
        EXPECT_EQ(s.cell(1, 3).foreground, 12) << term;
        EXPECT_TRUE(s.cell(1, 3).blink) << term;
    }
}

TEST(Terminal, BellRingsOnceForEachCharacterSeven) {
    TerminalSession s(PROBE, with_mode("bell"));
    ASSERT_TRUE(s.wait_for_text("ab"));
    EXPECT_EQ(s.bell_count(), 2);
    EXPECT_EQ(s.row_text(1).substr(0, 3), "ab ");  // nothing shown for the bell
    s.type("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
}

TEST(Terminal, SmallWindowShowsANoticeAndRepaintsWhenItFits) {
    SessionOptions o = with_mode("wait");
    o.columns = 60;
    o.rows = 20;
    TerminalSession s(PROBE, o);
    ASSERT_TRUE(s.wait_for_text("80 columns by 25 rows"));
    s.resize(80, 25);
    ASSERT_TRUE(s.wait_for_text("waiting"));
    s.resize(70, 25);
    ASSERT_TRUE(s.wait_for_text("80 columns by 25 rows"));
    s.resize(100, 30);
    ASSERT_TRUE(s.wait_for_text("waiting"));
    EXPECT_EQ(s.screen_text().find("80 columns"), std::string::npos);
    s.type("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
}

TEST(Terminal, ScrollingWindowShowsTheSameAsAFreshScreen) {
    TerminalSession s(PROBE, with_mode("scroll"));
    ASSERT_TRUE(s.wait_for_text("line 40"));
    for (int row = 2; row <= 24; ++row) {
        std::string expected = "|line " + std::to_string(row + 16);
        EXPECT_EQ(s.row_text(row).substr(0, expected.size()), expected) << row;
        EXPECT_EQ(s.row_text(row)[78], '|') << row;
        EXPECT_EQ(s.cell(2, row).foreground, 14) << row;
    }
    EXPECT_EQ(s.row_text(1).substr(0, 2), "| ");  // outside the window nothing moved
    EXPECT_EQ(s.row_text(25).substr(0, 2), "| ");
    s.type("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
}

TEST(Terminal, StartedProgramSharesTheScreenAndCursor) {
    SessionOptions o;
    o.arguments = {"launch", PROBE};
    TerminalSession s(PROBE, o);
    ASSERT_TRUE(s.wait_for_text("parent child was here back"));
    // The started program finds the screen's colours under the cursor and writes in them.
    Cell c = s.cell(8, 1);
    EXPECT_EQ(c.character, 'c');
    EXPECT_EQ(c.foreground, 14);
    EXPECT_EQ(c.background, 1);
    s.type("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_EQ(s.terminal_modes(), s.initial_terminal_modes());
}

TEST(Speaker, TonesAtTheirFrequencyAndLength) {
    SessionOptions o = with_mode("beep");
    o.audio_file = make_temp_dir("audio") / "speaker.raw";
    PipeResult r = run_with_pipes(PROBE, "", o);
    ASSERT_EQ(r.exit_code, 0);
    std::vector<Tone> tones = tones_in(o.audio_file);
    std::vector<Tone> sounding;
    for (const Tone& t : tones)
        if (t.frequency != 0) sounding.push_back(t);
    ASSERT_EQ(sounding.size(), 2u) << tones.size();
    EXPECT_NEAR(sounding[0].frequency, 440, 10);
    EXPECT_NEAR(sounding[0].milliseconds, 300, 40);
    EXPECT_NEAR(sounding[1].frequency, 880, 20);
    EXPECT_NEAR(sounding[1].milliseconds, 200, 40);
}

TEST(Clock, DelaysRunOnTheRealClockUnderAFakeOne) {
    SessionOptions o = with_mode("pause");
    o.fake_time = "1988-03-07 10:00:00";
    PipeResult r = run_with_pipes(PROBE, "", o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "paused\n");
}

TEST(Headless, KeysFromStandardInputAndTheFinalScreenAsText) {
    PipeResult r = run_with_pipes(PROBE, "one\ntwo\r\nthree\rend\n", with_mode("lines"));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "> one\n[one]\n> two\n[two]\n> three\n[three]\n> end\n[end]\n");
}

TEST(Headless, EndOfInputEndsTheProgramAsTheBreakKeyDoes) {
    PipeResult r = run_with_pipes(PROBE, "one\n", with_mode("lines"));
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.output, "> one\n[one]\n> ^C\n");
}

TEST(StandardConsole, PlainInputAndOutputWhenStartedFromAShell) {
    PipeResult r = run_with_pipes(PROBE, "21\n", with_mode("standard"));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "number? 42\r\n");
}

TEST(StandardConsole, ALineHoldingCtrlZEndsTheInput) {
    // From a shell, on a terminal in line mode: Ctrl-Z is the end of the text, not a suspend.
    TerminalSession shell(PROBE, with_mode("standard"));
    ASSERT_TRUE(shell.wait_for_text("number? "));
    shell.type("\x1a\r");
    EXPECT_EQ(shell.wait_for_exit(), 0);
    EXPECT_TRUE(shell.wait_for_text("number? ^Z"));
    EXPECT_EQ(shell.row_text(2).substr(0, 2), "0 ");
    EXPECT_EQ(shell.terminal_modes(), shell.initial_terminal_modes());

    // Started on a shared console, through its line input.
    SessionOptions o;
    o.arguments = {"launch", PROBE, "standard"};
    TerminalSession shared(PROBE, o);
    ASSERT_TRUE(shared.wait_for_text("parent number? "));
    shared.type("\x1a\r");
    ASSERT_TRUE(shared.wait_for_text(" back"));
    EXPECT_EQ(shared.row_text(2).substr(0, 2), "0 ");
    EXPECT_EQ(shared.row_text(3).substr(0, 6), " back ");
    shared.type("x");
    EXPECT_EQ(shared.wait_for_exit(), 0);
}

TEST(Clock, SeedFromAFrozenClock) {
    SessionOptions o = frozen_clock(10, 20, 30);
    o.arguments = probe("seed");
    PipeResult r = run_with_pipes(PROBE, "", o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, std::to_string((10 * 256 + 20) + 65536u * (30 * 256)) + "\n");
    EXPECT_EQ(clock_seed(10, 20, 30), (10 * 256 + 20) + 65536u * (30 * 256));
}

}  // namespace
