// The console platform as a user meets it: keys, line editing, the break key, the terminal
// given back on every way out, the final screen, headless runs, resizing, the bell and a
// program started on the same console.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "key_codes.h"
#include "terminal_session.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> probe(std::string mode) {
    return {std::move(mode)};
}

SessionOptions with_mode(std::string mode) {
    SessionOptions o;
    o.arguments = probe(std::move(mode));
    return o;
}

// The codes as the probe's "keys" mode shows them: each number and a blank.
std::string shown_codes(std::initializer_list<int> codes) {
    std::string text;
    for (int code : codes) text += std::to_string(code) + " ";
    return text;
}

constexpr int extended = key_code::extended;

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
    const std::string codes = shown_codes(
        {extended, scan_code::shift_f1 + 5, extended, scan_code::f1, extended, scan_code::page_up,
         extended, scan_code::page_down, extended, scan_code::down, 'a', key_code::esc, 130, 'q'});
    EXPECT_EQ(s.row_text(1).substr(6, codes.size() + 2), codes + "  ");
}

// Ctrl-L repaints the screen from the console memory: text another program wrote on the
// terminal (a wall message) goes, and the program gets no key for it. Application keypad keys
// are the main keyboard's.
TEST(Keys, CtrlLRepaintsAndTheKeypadTypes) {
    TerminalSession s(PROBE, with_mode("keys"));
    ASSERT_TRUE(s.wait_for_text("keys: "));
    ASSERT_TRUE(s.wait_for_input());
    {
        // Another writer on the same terminal.
        int fd = open(("/proc/" + std::to_string(s.pid()) + "/fd/1").c_str(), O_WRONLY | O_NOCTTY);
        ASSERT_GE(fd, 0);
        const std::string stray = "\x1b[10;10HBroadcast message from root";
        ASSERT_EQ(write(fd, stray.data(), stray.size()), ssize_t(stray.size()));
        close(fd);
    }
    ASSERT_TRUE(s.wait_for_text("Broadcast message"));
    s.type("\x0c");
    ASSERT_TRUE(s.wait_until([&] { return s.screen_text().find("Broadcast") == std::string::npos; }))
        << s.screen_text();
    s.type("\x1bOr\x1bOM");  // keypad 2 and Enter
    s.type("q");
    ASSERT_EQ(s.wait_for_exit(), 0);
    const std::string codes = shown_codes({'2', key_code::enter, 'q'});
    EXPECT_EQ(s.row_text(1).substr(6, codes.size() + 2), codes + "  ");
}

// Keys as a terminal's description names them, in forms no xterm sends: the sun console's
// function keys, Home, End and PgDn.
TEST(Keys, TheTerminalsDescriptionNamesItsKeys) {
    SessionOptions o = with_mode("keys");
    o.term = "sun";
    TerminalSession s(PROBE, o);
    ASSERT_TRUE(s.wait_for_text("keys: "));
    ASSERT_TRUE(s.wait_for_input());
    for (const char* sequence : {"\x1b[224z", "\x1b[225z", "\x1b[214z", "\x1b[220z", "\x1b[222z"}) {
        s.type(sequence);
        ASSERT_TRUE(s.wait_for_input());
    }
    s.type("q");
    ASSERT_EQ(s.wait_for_exit(), 0);
    const std::string codes = shown_codes({extended, scan_code::f1, extended, scan_code::f1 + 1,
                                           extended, scan_code::home, extended, scan_code::end,
                                           extended, scan_code::page_down, 'q'});
    EXPECT_NE(s.screen_text().find("keys: " + codes.substr(0, codes.size() - 1)), std::string::npos)
        << s.screen_text();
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
    EXPECT_EQ(read_file(s.working_directory() / "code.txt"), std::to_string(key_code::break_key));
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

TEST(Terminal, AWideAndANarrowWindowScrolledInTurnShowWhatTheyHold) {
    TerminalSession s(PROBE, with_mode("mixedscroll"));
    ASSERT_TRUE(s.wait_for_text("b30"));
    ASSERT_TRUE(s.wait_for_input());
    for (int row = 1; row <= 12; ++row) {
        std::string expected = "a" + std::to_string(row + 18);
        expected.resize(80, ' ');
        EXPECT_EQ(s.row_text(row), expected) << row;
    }
    EXPECT_EQ(s.row_text(13), std::string(80, '.'));
    for (int row = 14; row <= 24; ++row) {
        std::string expected(80, '.');
        std::string inside = "b" + std::to_string(row + 6);
        inside.resize(41, ' ');
        expected.replace(9, 41, inside);
        EXPECT_EQ(s.row_text(row), expected) << row;
    }
    s.type("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
}

TEST(Terminal, StartedProgramSharesTheScreenAndCursor) {
    SessionOptions o;
    o.arguments = {"launch", launchable_path(PROBE)};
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

TEST(Clock, DelaysRunOnTheRealClockUnderAFrozenOne) {
    // A delay on the wall clock would never end here; one that returned at once would be
    // too short. Only the lower bound is checked: a loaded machine may take longer.
    SessionOptions o = with_mode("pause");
    o.fake_time = "1988-03-07 10:00:00";
    o.freeze_clock = true;
    auto start = std::chrono::steady_clock::now();
    PipeResult r = run_with_pipes(PROBE, "", o);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "paused\n");
}

TEST(Screen, ACellWrittenStraightIntoTheMemoryIsShown) {
    TerminalSession s(PROBE, with_mode("rawcell"));
    ASSERT_TRUE(s.wait_for_input());
    Cell cell = s.cell(5, 3);
    EXPECT_EQ(cell.character, 201);
    EXPECT_EQ(cell.foreground, 15);
    EXPECT_EQ(cell.background, 1);
    s.type("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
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
    o.arguments = {"launch", launchable_path(PROBE), "standard"};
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
    // 10:20:30.00: hours and minutes in the low word, seconds and hundredths in the high one.
    EXPECT_EQ(r.output, "503319060\n");
    EXPECT_EQ(clock_seed(10, 20, 30), 503319060u);
}

// ---------------------------------------------------------------------------------------------
// Edges of the terminal and of a started program

TEST(Terminal, StoppedAndContinuedItTakesTheTerminalBackAndRedraws) {
    TerminalSession s(PROBE, with_mode("wait"));
    ASSERT_TRUE(s.wait_for_text("waiting"));
    ASSERT_TRUE(s.wait_for_input());
    const std::string raw_modes = s.terminal_modes();
    s.send_signal(SIGSTOP);
    ASSERT_TRUE(s.wait_until([&] {
        std::string stat = read_file("/proc/" + std::to_string(s.pid()) + "/stat");
        size_t end = stat.rfind(')');
        return end != std::string::npos && stat[end + 2] == 'T';
    }));
    // Meanwhile a shell puts the terminal back in line mode with echo.
    {
        fs::path terminal = fs::read_symlink("/proc/" + std::to_string(s.pid()) + "/fd/0");
        int fd = open(terminal.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0) << terminal;
        termios modes{};
        tcgetattr(fd, &modes);
        modes.c_lflag |= ICANON | ECHO;
        tcsetattr(fd, TCSANOW, &modes);
        close(fd);
        ASSERT_NE(s.terminal_modes(), raw_modes);
    }
    size_t before = s.bytes_received();
    s.send_signal(SIGCONT);
    ASSERT_TRUE(s.wait_until([&] { return s.bytes_received() > before; }))
        << "the screen is drawn again on continuing";
    ASSERT_TRUE(s.wait_for_input());
    EXPECT_EQ(s.terminal_modes(), raw_modes);
    EXPECT_EQ(s.row_text(1).substr(0, 7), "waiting");
    s.type("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_NE(s.screen_text().find("waitingdone"), std::string::npos) << s.screen_text();
}

TEST(Terminal, AnExactScreenWithAutomaticMarginsAndNoNewlineGlitchDoesNotScroll) {
    // The ansi description wraps at once at the last column (no deferred wrap): writing the
    // bottom-right cell would scroll the whole screen up a row. It is drawn one cell early and
    // the cell before it inserted in front, so every cell is shown where it belongs.
    SessionOptions o = with_mode("fill");
    o.term = "ansi";
    TerminalSession s(PROBE, o);
    ASSERT_TRUE(s.wait_for_text_at(1, 25, std::string(79, 'Y'))) << s.screen_text();
    ASSERT_TRUE(s.wait_for_input());
    for (int row = 1; row <= 25; ++row) {
        std::string expected(80, char('A' + row - 1));
        if (row == 25) expected[79] = '#';
        EXPECT_EQ(s.row_text(row), expected) << row;
    }
    s.type("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
}

TEST(Launch, KeysTypedAheadReachTheStartedProgram) {
    SessionOptions o;
    o.arguments = {"launchlater", launchable_path(PROBE), "keys"};
    TerminalSession s(PROBE, o);
    ASSERT_TRUE(s.wait_for_text("parent"));
    s.type("ab");
    s.press(Key::f1);
    s.type("q");
    ASSERT_TRUE(
        s.wait_for_text("keys: " + shown_codes({'a', 'b', extended, scan_code::f1, 'q'}) + " back"))
        << s.screen_text();
    s.type("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
}

TEST(Launch, TheNameIsCutTo63CharactersAndTheTailTo126) {
    fs::path directory = make_temp_dir("tail");
    const std::string name(63, 'p');
    fs::create_symlink(PROBE, directory / name);
    SessionOptions o;
    o.working_directory = directory;
    // The tail: "args" and a word that the cut leaves at 121 characters.
    o.arguments = {"launch", name + "-beyond-the-cut", "args " + std::string(200, 'w')};
    TerminalSession s(PROBE, o);
    ASSERT_TRUE(s.wait_for_text("parent [121] back")) << s.screen_text();
    s.type("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
}

TEST(Launch, ABadConsoleMemoryHandleGivesAPrivateConsole) {
    for (const char* handle : {"abc", "12x", "-1", "999", "0", "2"}) {
        SCOPED_TRACE(handle);
        SessionOptions o = with_mode("wait");
        o.environment = {{"CONSOLE_MEMORY_FD", handle}};
        TerminalSession s(PROBE, o);
        ASSERT_TRUE(s.wait_for_text("waiting"));
        ASSERT_TRUE(s.wait_for_input());
        EXPECT_TRUE(s.alternate_screen()) << "a console of its own";
        s.type("x");
        EXPECT_EQ(s.wait_for_exit(), 0);
    }
}

}  // namespace
