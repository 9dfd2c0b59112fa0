// The terminals people really use, each with its real description: padding marks (vt100,
// vt102), no cursor addressing (dumb), no colours (xterm-mono, vt220), wrapping at once at
// the last column (ansi); the bytes a terminal sends that are not keys; stopping from outside,
// and the displayer ended while an example runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "displayer_steps.h"
#include "terminal_session.h"

using namespace e2e;

namespace {

const char* const menu_prompt = "Choice :  [";

SessionOptions with_term(const char* term, std::vector<std::string> arguments = {}) {
    SessionOptions o;
    o.term = term;
    o.arguments = std::move(arguments);
    return o;
}

// The process state letter from /proc (R, S, T, Z, ...), or 0 when it is gone.
char process_state(pid_t pid) {
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    size_t end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

// A disk whose one example, EXAM01, is the probe in `mode`; `beside`, when given, is started
// in the background first with the disk's folder as its argument.
SessionOptions disk_of_one_example(const char* mode, const char* beside = nullptr) {
    SessionOptions o;
    o.working_directory = make_temp_dir("one-example");
    write_file(o.working_directory / "EXAM01.PAS", "the probe\r\n");
    std::string start_beside =
        beside ? std::string(beside) + " '" + o.working_directory.string() + "' &\n" : "";
    write_file(o.working_directory / "EXAM01.EXE",
               "#!/bin/sh\n" + start_beside + "exec " + PROBE + " " + mode + "\n");
    chmod((o.working_directory / "EXAM01.EXE").c_str(), 0755);
    return o;
}

// From the menu to the example running: its listing shown, Esc, no print-out.
void run_the_example(TerminalSession& s, const char* example_shows) {
    ASSERT_NO_FATAL_FAILURE(steps::start_example(s, 1, "the probe", example_shows));
}

bool has_colour_sequence(const std::string& bytes) {
    for (const char* colour : {"\x1b[3", "\x1b[4", "\x1b[9"})
        for (size_t at = bytes.find(colour); at != std::string::npos;
             at = bytes.find(colour, at + 1))
            if (at + 4 < bytes.size() && std::isdigit(uint8_t(bytes[at + 3])) &&
                bytes[at + 4] == 'm')
                return true;
    return false;
}

// The menu is the same on a terminal with padding in its description as on xterm, and not
// one padding mark reaches the terminal, the final screen in the shell included; vt100 and
// vt102 have flow control, so no pad characters either.
TEST(TerminalTypes, PaddingMarksAreNeverSent) {
    std::string menu_on_xterm;
    for (const char* term : {"xterm-256color", "vt100", "vt102"}) {
        SCOPED_TRACE(term);
        TerminalSession s("displayer", with_term(term));
        ASSERT_TRUE(s.wait_for_text(menu_prompt));
        ASSERT_TRUE(s.wait_for_input());
        if (menu_on_xterm.empty()) menu_on_xterm = s.screen_text();
        EXPECT_EQ(s.screen_text(), menu_on_xterm);
        s.type_line("99");
        EXPECT_EQ(s.wait_for_exit(), 0);
        EXPECT_EQ(s.output().find("$<"), std::string::npos);
        EXPECT_EQ(s.output().find('\0'), std::string::npos);
        EXPECT_EQ(s.screen_text().find("$<"), std::string::npos) << s.screen_text();
    }
}

// Where the cursor cannot be placed a screen program says why in one line and ends before
// it sends anything; a program of plain standard output still runs there.
TEST(TerminalTypes, NoCursorAddressingEndsAScreenProgramAtOnce) {
    for (const char* program : {"guess", "displayer"}) {
        SCOPED_TRACE(program);
        SessionOptions o = with_term("dumb");
        // In the disk's folder, so that the displayer has nothing else to say.
        if (std::string_view(program) == "displayer") o.working_directory = DISK_DIR;
        TerminalSession s(program, o);
        EXPECT_EQ(s.wait_for_exit(), 1);  // ended, and all its output taken
        EXPECT_NE(s.output().find("terminal type \"dumb\" cannot place the cursor (its description "
                                  "has no cursor addressing)"),
                  std::string::npos)
            << s.output();
        EXPECT_EQ(s.output().find('\x1b'), std::string::npos);
        EXPECT_EQ(s.output().find('\n'), s.output().size() - 1) << "one line";
        EXPECT_EQ(s.terminal_modes(), s.initial_terminal_modes());
    }
    // No TERM at all: the built-in sequences, as for an unknown type.
    SessionOptions unset;
    unset.unset_environment = {"TERM"};
    unset.arguments = {"keys"};
    TerminalSession drawn(PROBE, unset);
    EXPECT_TRUE(drawn.wait_for_text("keys: "));
    EXPECT_TRUE(drawn.alternate_screen());
    drawn.type("q");
    EXPECT_EQ(drawn.wait_for_exit(), 0);

    TerminalSession s("multiply", with_term("dumb"));
    ASSERT_TRUE(s.wait_for_text("first number ?"));
    s.type_line("6");
    ASSERT_TRUE(s.wait_for_text("second number ?"));
    s.type_line("7");
    EXPECT_TRUE(s.wait_for_text("The Answer is : 42"));
    EXPECT_EQ(s.wait_for_exit(), 0);
}

// No colours: a light background is reverse video whatever the text (one band, its words
// included), bright text bold, blinking blink, text in its background's colour blanks, with
// the terminal's own sequences and no colour sequence. A colour terminal keeps its colours.
TEST(TerminalTypes, MonochromeShowsAttributesAsAMonochromeDisplayDoes) {
    for (const char* term : {"xterm-mono", "vt220", "xterm-256color"}) {
        SCOPED_TRACE(term);
        bool mono = std::string(term) != "xterm-256color";
        // The launcher clears to its colours and writes its name: black, then light cyan, on
        // light grey; white on cyan.
        for (auto [text, background] : {std::pair{0, 7}, std::pair{11, 7}, std::pair{15, 3}}) {
            SCOPED_TRACE(std::to_string(text) + " on " + std::to_string(background));
            TerminalSession light(DEMO_LAUNCHER,
                                  with_term(term, {"/bin/true", std::to_string(text),
                                                   std::to_string(background)}));
            ASSERT_TRUE(light.wait_until([&] { return light.bell_count() > 0; }));
            EXPECT_EQ(light.row_text(1).substr(0, 8), "launcher");
            for (auto [column, row] : {std::pair{1, 1}, std::pair{80, 25}}) {
                // Reversed, the terminal's own text colour (7) is the background.
                EXPECT_EQ(light.cell(column, row).background, mono ? 7 : background)
                    << column << "," << row;
                if (!mono) {
                    EXPECT_EQ(light.cell(column, row).foreground, text);
                }
            }
            EXPECT_EQ(light.output().find("\x1b[7m") != std::string::npos, mono);
            EXPECT_EQ(has_colour_sequence(light.output()), !mono);
        }
        // Blinking black on black (colour 16): hidden on the PC, so blanks without colours.
        TerminalSession hidden(DEMO_LAUNCHER, with_term(term, {"/bin/true", "16", "0"}));
        ASSERT_TRUE(hidden.wait_until([&] { return hidden.bell_count() > 0; }));
        EXPECT_EQ(hidden.row_text(1).substr(0, 8), mono ? "        " : "launcher");
        EXPECT_FALSE(mono && hidden.cell(1, 1).blink);

        // Yellow on blue, then blinking light red on black: bold, then bold and blinking.
        TerminalSession bright(PROBE, with_term(term, {"colours"}));
        ASSERT_EQ(bright.wait_for_exit(), 0);
        std::string bytes = bright.output();
        EXPECT_EQ(has_colour_sequence(bytes), !mono);
        if (!mono) continue;
        size_t yellow = bytes.find("yellow on blue"), red = bytes.find("blinking red");
        ASSERT_NE(red, std::string::npos);
        std::string before_yellow = bytes.substr(0, yellow);
        EXPECT_NE(before_yellow.rfind("\x1b[1m"), std::string::npos);
        EXPECT_EQ(before_yellow.find("\x1b[7m"), std::string::npos) << "blue is darker than yellow";
        std::string before_red = bytes.substr(yellow, red - yellow);
        EXPECT_NE(before_red.find("\x1b[1m"), std::string::npos);
        EXPECT_NE(before_red.find("\x1b[5m"), std::string::npos);
        EXPECT_TRUE(bright.cell(1, 3).blink) << bright.screen_text();
    }
}

// ansi wraps at once at the last column: writing the bottom-right cell would scroll the whole
// screen. colourask's cyan screen is cyan there too, and nothing moved.
TEST(TerminalTypes, TheCornerCellIsDrawnWhereWritingItWouldScroll) {
    TerminalSession s(DEMO_LAUNCHER,
                      with_term("ansi", {launchable_path(program_path("colourask")), "7", "1"}));
    ASSERT_TRUE(s.wait_for_text_at(20, 12, "Do you have a colour monitor?"));
    ASSERT_TRUE(s.wait_for_cursor(50, 12));
    EXPECT_EQ(s.cell(80, 25).background, 1);
    s.type("y");
    ASSERT_TRUE(s.wait_for_text_at(50, 12, "y"));
    s.press(Key::enter);
    ASSERT_TRUE(s.wait_until([&] { return s.bell_count() > 0; }));
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.row_text(row), std::string(80, ' ')) << row;
    EXPECT_EQ(s.cell(79, 25).background, 3);
    EXPECT_EQ(s.cell(80, 25).background, 3);
    EXPECT_EQ(s.cell(1, 1).background, 3);
    EXPECT_NE(s.output().find("\x1b[1@"), std::string::npos) << "drawn by inserting";
}

// Reports and control strings a terminal sends (an OSC answer, a DCS, an X10 mouse report, an
// unknown CSI) are swallowed whole in the middle of a line being typed; a lone Esc is still
// the Esc key, which clears the line.
// A locale of another character set than UTF-8: the menu's frames in the terminal's
// line-drawing set, no byte that is not ASCII; typed Latin-1 read as Latin-1; no locale set at
// all stays UTF-8.
TEST(TerminalLocales, OtherCharacterSetsThanUtf8) {
    for (const char* locale : {"C", "POSIX"}) {
        SCOPED_TRACE(locale);
        SessionOptions o;
        o.environment = {{"LC_ALL", locale}};
        TerminalSession s("displayer", o);
        ASSERT_TRUE(s.wait_for_text("Choice :")) << s.screen_text();
        ASSERT_TRUE(s.wait_for_input());
        std::string out = s.output();
        EXPECT_EQ(std::count_if(out.begin(), out.end(), [](char c) { return uint8_t(c) >= 0x80; }), 0);
        EXPECT_NE(out.find("\x1b(0"), std::string::npos) << "no line drawing";
        // The double frame's corner, drawn single: the set has no double lines.
        EXPECT_NE(s.screen_text().find(cp437("\u250c")), std::string::npos) << s.screen_text();
        s.type_line("99");
        EXPECT_EQ(s.wait_for_exit(), 0);
    }
    {
        SessionOptions o = with_term("xterm-256color", {"keys"});
        o.environment = {{"LANG", "de_DE.ISO-8859-1"}};
        TerminalSession s(PROBE, o);
        ASSERT_TRUE(s.wait_for_text("keys: "));
        s.type("\xe9q");  // e acute in Latin-1: code page 437 code 130
        ASSERT_EQ(s.wait_for_exit(), 0);
        EXPECT_EQ(s.row_text(1).substr(0, 13), "keys: 130 113");
    }
    {
        SessionOptions o;
        o.unset_environment = {"LANG", "LC_ALL", "LC_CTYPE"};
        TerminalSession s("displayer", o);
        ASSERT_TRUE(s.wait_for_text("Choice :"));
        EXPECT_NE(s.output().find("\xe2\x95\x94"), std::string::npos) << "the frame in UTF-8";
        EXPECT_NE(s.screen_text().find(cp437("\u2554")), std::string::npos);
        s.type_line("99");
        EXPECT_EQ(s.wait_for_exit(), 0);
    }
}

TEST(TerminalInput, SequencesThatAreNotKeysAreSwallowedWhole) {
    TerminalSession s(PROBE, with_term("xterm-256color", {"lines"}));
    ASSERT_TRUE(s.wait_for_text("> "));
    s.type("ab");
    ASSERT_TRUE(s.wait_for_text("> ab"));
    s.type("\x1b]11;rgb:0000/0000/0000\x07");
    s.type("\x1b[M !!");
    s.type("\x1bP1$r0m\x1b\\");
    s.type("\x1b[?1;2c");
    s.type("\x1b]0;title\x1b\\");
    s.type("c");
    s.press(Key::enter);
    ASSERT_TRUE(s.wait_for_text("[abc]")) << s.screen_text();
    s.type("xyz");
    ASSERT_TRUE(s.wait_for_text("> xyz"));
    s.press(Key::escape);
    ASSERT_TRUE(s.wait_until([&] {
        return s.row_text(3).substr(0, 5) == "> " + std::string(3, ' ');
    })) << s.screen_text();
    s.type_line("end");
    ASSERT_TRUE(s.wait_for_text("[end]")) << s.screen_text();
    EXPECT_EQ(s.wait_for_exit(), 0);
}

// kill -TSTP: the normal screen and the shell's modes while stopped; on continuing the
// alternate screen, our modes and the whole screen again. Ctrl-Z typed stays a key.
TEST(JobControl, StoppedFromOutsideGivesTheTerminalBackUntilContinued) {
    TerminalSession s(PROBE, with_term("xterm-256color", {"keys"}));
    ASSERT_TRUE(s.wait_for_text("keys: "));
    s.type("\x1a");
    ASSERT_TRUE(s.wait_for_text("keys: 26 "));
    const std::string raw_modes = s.terminal_modes();
    ASSERT_NE(raw_modes, s.initial_terminal_modes());
    s.send_signal(SIGTSTP);
    ASSERT_TRUE(s.wait_until([&] { return process_state(s.pid()) == 'T'; }));
    ASSERT_TRUE(s.wait_until([&] { return !s.alternate_screen(); }));
    EXPECT_EQ(s.terminal_modes(), s.initial_terminal_modes());
    s.send_signal(SIGCONT);
    ASSERT_TRUE(s.wait_until([&] {
        return s.alternate_screen() && s.row_text(1).substr(0, 9) == "keys: 26 ";
    })) << s.screen_text();
    EXPECT_EQ(s.terminal_modes(), raw_modes);
    s.type("q");
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_EQ(s.terminal_modes(), s.initial_terminal_modes());
}

// The same for the whole job while the displayer runs an example: the example gives the
// terminal back and takes it again; the displayer waiting for it leaves the terminal alone.
// Between stop and continue a shell holds the terminal's foreground; here it is taken before
// the stop, the hardest order: the example gives the terminal back from the background, and
// comes back on `fg` (the foreground given back, then continued).
TEST(JobControl, AStoppedJobWithAnExampleRunningComesBackToTheExample) {
    TerminalSession s("displayer", disk_of_one_example("wait", FOREGROUND_TAKER));
    ASSERT_NO_FATAL_FAILURE(run_the_example(s, "waiting"));
    const std::filesystem::path folder = s.working_directory();
    ASSERT_TRUE(s.wait_until([&] { return !read_file(folder / "taker.pid").empty(); }));
    const pid_t shell = pid_t(std::stol(read_file(folder / "taker.pid")));
    const pid_t example = pid_t(std::stol(read_file("/proc/" + std::to_string(s.pid()) +
                                                    "/task/" + std::to_string(s.pid()) +
                                                    "/children")));
    const std::string raw_modes = s.terminal_modes();
    kill(shell, SIGUSR1);
    ASSERT_TRUE(s.wait_until([&] { return std::filesystem::exists(folder / "taken"); }));
    kill(-s.pid(), SIGTSTP);  // the job: the displayer's process group
    ASSERT_TRUE(s.wait_until([&] { return process_state(s.pid()) == 'T'; }));
    ASSERT_TRUE(s.wait_until([&] { return !s.alternate_screen(); }));
    EXPECT_EQ(process_state(example), 'T');
    EXPECT_EQ(s.terminal_modes(), s.initial_terminal_modes());
    kill(shell, SIGUSR2);  // fg: the foreground back to the job, then continue it
    ASSERT_TRUE(s.wait_until([&] { return std::filesystem::exists(folder / "given"); }));
    kill(-s.pid(), SIGCONT);
    ASSERT_TRUE(s.wait_until([&] {
        return s.alternate_screen() && s.row_text(1).substr(0, 7) == "waiting";
    })) << s.screen_text();
    EXPECT_EQ(s.terminal_modes(), raw_modes);
    s.type("x");
    ASSERT_TRUE(s.wait_for_text("Press any key to return to MENU....")) << s.screen_text();
    s.type("x");
    ASSERT_TRUE(s.wait_for_text(menu_prompt));
    s.type_line("99");
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_EQ(s.terminal_modes(), s.initial_terminal_modes());
}

// The displayer ended while an example plays a tone: a termination is passed on and the
// example ends first; killed outright, the example hears of it and puts the terminal back.
TEST(JobControl, DisplayerEndedWhileAnExampleRuns) {
    struct Case {
        int signal_number;
        int exit_code;
    };
    for (Case c :
         {Case{SIGTERM, 128 + SIGTERM}, Case{SIGHUP, 128 + SIGHUP}, Case{SIGKILL, 128 + SIGKILL}}) {
        SCOPED_TRACE(c.signal_number);
        SessionOptions o = disk_of_one_example("tone");
        o.audio_file = o.working_directory / "audio.raw";
        TerminalSession s("displayer", o);
        ASSERT_NO_FATAL_FAILURE(run_the_example(s, "sounding"));
        std::string children = read_file("/proc/" + std::to_string(s.pid()) + "/task/" +
                                         std::to_string(s.pid()) + "/children");
        pid_t example = pid_t(std::stol(children));
        ASSERT_GT(example, 0);
        s.send_signal(c.signal_number);
        EXPECT_EQ(s.wait_for_exit(), c.exit_code);
        // A generous limit: on a machine loaded with builds the example's own end (it hears of
        // its parent's, then gives the terminal back) has been seen to take over five seconds.
        EXPECT_TRUE(s.wait_until(
            [&] {
                char state = process_state(example);
                return state == 0 || state == 'Z';
            },
            30000ms))
            << "the example still runs";
        EXPECT_TRUE(s.wait_until([&] {
            return !s.alternate_screen() && s.terminal_modes() == s.initial_terminal_modes();
        })) << s.terminal_modes();
    }
}

// Output to a pipe with the keyboard still a terminal (guess | cat): one line says so.
TEST(Headless, AKeyboardWithNoScreenIsTold) {
    SessionOptions o =
        with_term("xterm-256color", {"-c", program_path("guess").string() + " | cat"});
    TerminalSession s("/bin/sh", o);
    EXPECT_TRUE(
        s.wait_for_text("guess: runs without a screen; its final screen is printed at the end."))
        << s.screen_text();
    PipeResult piped = run_with_pipes("guess", "");
    EXPECT_EQ(piped.errors, "");
}

}  // namespace
