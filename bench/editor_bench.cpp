// The editor's benchmarks, through the pseudo-terminal and the emulator as a learner sees it:
// a key typed to its screen in listings of 500 and 20,000 lines (coloured), a key onto a block
// word far down a long listing (its match looked for), a paste of 1,000 lines, F5 to the program's
// first screen on every listing of the disk, one step with the variables window, a step back over
// 10,000 steps of a loop, a compute-bound listing under F5 against 'tutorial-disk run', and F6 to
// the verdict on every exercise of the disk's course.
// An argument sets the number of runs (default 7).
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "table.h"
#include "terminal_session.h"

namespace {

namespace fs = std::filesystem;
using bench::add;
using bench::Clock;
using bench::ms_since;
using bench::Series;
using e2e::Key;
using e2e::SessionOptions;
using e2e::TerminalSession;
using namespace std::chrono_literals;

int runs = 7;
const fs::path source_dir = BENCH_SOURCE_DIR;
const fs::path disk_dir = BENCH_DISK_DIR;

void need(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "benchmark step failed: %s\n", what.c_str());
        std::exit(1);
    }
}

std::string exam_name(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "EXAM%02d.PAS", n);
    return name;
}

bool status_has(TerminalSession& s, const std::string& text, e2e::Millis timeout = 10s) {
    return s.wait_until([&] { return s.row_text(24).find(text) != std::string::npos; }, timeout);
}

SessionOptions editing(const fs::path& dir, const std::string& name) {
    SessionOptions o;
    o.working_directory = dir;
    o.arguments = {"--disk", disk_dir.string(), name};
    return o;
}

void wait_ready(TerminalSession& s) {
    need(s.wait_until([&] { return s.row_text(25).find("Help") != std::string::npos; }) &&
             s.wait_for_input(),
         "the editor's first screen");
}

void quit(TerminalSession& s) {
    bool changed = s.row_text(1).find(" * ") != std::string::npos;
    s.type("\x11");
    if (changed) {
        need(s.wait_until([&] { return s.row_text(24).find("Save changes") != std::string::npos; }),
             "the question on quitting");
        s.type("n");
    }
    s.wait_for_exit();
}

// A key typed in the middle of a long listing, to the screen showing it.
void bench_typing(int lines, const char* what) {
    fs::path dir = e2e::make_temp_dir("bench-editor");
    std::string text;
    for (int n = 1; n <= lines; ++n)
        text += "  writeln('line " + std::to_string(n) + " of a long listing', n * 3);\r\n";
    e2e::write_file(dir / "LONG.PAS", text);
    Series ms;
    for (int run = 0; run < runs; ++run) {
        TerminalSession s("editlisting", editing(dir, "LONG.PAS"));
        wait_ready(s);
        s.type("\x07");
        s.type_line(std::to_string(lines / 2));
        need(status_has(s, " " + std::to_string(lines / 2) + ":1 "), "go to the middle");
        need(s.wait_for_input(), "waiting");
        for (int k = 1; k <= 10; ++k) {
            std::string place = " " + std::to_string(lines / 2) + ":" + std::to_string(k + 1) + " ";
            auto start = Clock::now();
            s.type("Q");
            need(status_has(s, place), "the typed key shown");
            ms.values.push_back(ms_since(start));
            need(s.wait_for_input(), "waiting");
        }
        quit(s);
    }
    add(what, ms, "ms", "<= 2 ms", ms.median() <= 2 ? "met" : "MISSED");
}

// A key on a block word near the end of 20,000 coloured lines, the line numbers and the match
// of its block worked out from the text's start: the cursor moved onto the word and back.
void bench_match_far_down() {
    fs::path dir = e2e::make_temp_dir("bench-editor");
    std::string text = "program long;\r\nbegin\r\n";
    for (int n = 1; n <= 20000; ++n)
        text += "  begin writeln('{" + std::to_string(n) + "}') end;\r\n";  // under 1 MB
    text += "end.\r\n";
    e2e::write_file(dir / "LONG.PAS", text);
    Series ms;
    for (int run = 0; run < runs; ++run) {
        TerminalSession s("editlisting", editing(dir, "LONG.PAS"));
        wait_ready(s);
        s.type("\x07");
        s.type_line("19990");
        need(status_has(s, " 19990:1 "), "go to the end");
        need(s.wait_for_input(), "waiting");
        s.press(Key::right);
        need(status_has(s, " 19990:2 "), "one to the right");
        need(s.wait_for_input(), "waiting");
        for (int k = 1; k <= 10; ++k) {
            // Right onto the "begin" (column 3), timed; Left off it again.
            auto start = Clock::now();
            s.press(Key::right);
            need(status_has(s, " 19990:3 "), "the cursor on the word");
            ms.values.push_back(ms_since(start));
            need(s.wait_for_input(), "waiting");
            s.press(Key::left);
            need(status_has(s, " 19990:2 "), "the cursor off the word");
            need(s.wait_for_input(), "waiting");
        }
        quit(s);
    }
    add("key onto a block word, 20,000 lines", ms, "ms", "<= 2 ms",
        ms.median() <= 2 ? "met" : "MISSED");
}

// A paste of 1,000 lines (the terminal's bracketed paste) into a 20,000-line listing, to the
// screen showing it taken whole.
void bench_paste() {
    fs::path dir = e2e::make_temp_dir("bench-editor");
    std::string text;
    for (int n = 1; n <= 20000; ++n) text += "  writeln(" + std::to_string(n) + ");\r\n";
    e2e::write_file(dir / "LONG.PAS", text);
    std::string pasted = "\x1b[200~";
    for (int n = 1; n <= 1000; ++n)
        pasted += "  writeln('pasted line " + std::to_string(n) + "');\r";
    pasted += "\x1b[201~";
    Series ms;
    for (int run = 0; run < runs; ++run) {
        TerminalSession s("editlisting", editing(dir, "LONG.PAS"));
        wait_ready(s);
        s.type("\x07");
        s.type_line("10000");
        need(status_has(s, " 10000:1 "), "go to the middle");
        need(s.wait_for_input(), "waiting");
        auto start = Clock::now();
        s.type(pasted);
        need(status_has(s, " 11000:1 "), "the paste shown");
        ms.values.push_back(ms_since(start));
        need(s.wait_for_input(), "waiting");
        quit(s);
    }
    add("paste of 1,000 lines, 20,000-line listing", ms, "ms", "<= 50 ms",
        ms.median() <= 50 ? "met" : "MISSED");
}

// F5 to the program's first screen (or to its end, reported, for one that draws nothing
// first), on each listing of the disk; the row is the slowest listing's.
void bench_f5_first_screen() {
    fs::path dir = e2e::make_temp_dir("bench-editor");
    for (const char* data : {"Numbers.dat", "Address.Dat"})
        fs::copy_file(disk_dir / data, dir / data, fs::copy_options::overwrite_existing);
    Series slowest;
    for (int run = 0; run < runs; ++run) {
        double worst = 0;
        for (int n = 1; n <= 25; ++n) {
            TerminalSession s("editlisting", editing(dir, std::to_string(n)));
            wait_ready(s);
            auto start = Clock::now();
            s.press(Key::f5);
            need(s.wait_until([&] {
                return s.row_text(25).find("F1 Help") == std::string::npos ||
                       s.row_text(24).find("ended, exit code") != std::string::npos ||
                       s.row_text(24).find("run-time error") != std::string::npos;
            }),
                 "F5 on " + exam_name(n));
            worst = std::max(worst, ms_since(start));
            // Ended (its last screen kept until a key), stopped, or still running: Ctrl-C stops
            // it at its line and Esc ends it.
            auto editing = [&] { return s.row_text(25).find("Help") != std::string::npos; };
            auto asking = [&] {
                return s.screen_text().find("Press any key to return to the editor") != std::string::npos;
            };
            auto stopped = [&] { return s.row_text(25).find("F10 Over") != std::string::npos; };
            for (int tries = 0; tries < 4 && !editing(); ++tries) {
                if (asking()) s.type(" ");
                else if (stopped()) s.press(Key::escape);
                else s.press(Key::ctrl_c);
                s.wait_until([&] { return editing() || asking() || stopped(); });
            }
            need(s.wait_until(editing), "back in the editor after " + exam_name(n));
            need(s.wait_for_input(), "waiting");
            quit(s);
        }
        slowest.values.push_back(worst);
    }
    add("F5 to the first screen, slowest listing", slowest, "ms", "<= 50 ms",
        slowest.median() <= 50 ? "met" : "MISSED");
}

const char* counting_loop =
    "program steps;\n"
    "var count, total : integer;\n"
    "begin\n"
    "  count := 0;\n"
    "  total := 0;\n"
    "  while count < 5000 do\n"
    "  begin\n"
    "    count := count + 1;\n"
    "    total := (total + count) mod 1000;\n"
    "  end;\n"
    "  writeln(total);\n"
    "end.\n";

// One step (n) with the variables window redrawn; and a step back from a breakpoint that c ran
// to after 10,000 steps of the loop, into the run's last step.
void bench_steps() {
    fs::path dir = e2e::make_temp_dir("bench-editor");
    e2e::write_file(dir / "STEPS.PAS", counting_loop);
    Series step_ms, back_ms;
    for (int run = 0; run < runs; ++run) {
        TerminalSession s("editlisting", editing(dir, "STEPS.PAS"));
        wait_ready(s);
        s.press(Key::f10);
        need(status_has(s, "stopped at line 4, step 1 "), "stopped on the first line");
        for (int k = 2; k <= 21; ++k) {
            need(s.wait_for_input(), "waiting");
            auto start = Clock::now();
            s.type("n");
            need(status_has(s, "step " + std::to_string(k) + " "), "a step");
            step_ms.values.push_back(ms_since(start));
        }
        s.type("\x07");
        s.type_line("11");
        s.press(Key::f9);
        need(status_has(s, "breakpoint on line 11"), "a breakpoint");
        s.type("c");
        need(status_has(s, "stopped at line 11"), "run to the breakpoint");
        need(s.wait_for_input(), "waiting");
        // Back into the run: the loop's last step, replayed from the nearest checkpoint.
        std::string status = s.row_text(24);
        unsigned long long at = std::stoull(status.substr(status.find(", step ") + 7));
        auto start = Clock::now();
        s.type("b");
        need(status_has(s, "step " + std::to_string(at - 1) + " "), "a step back");
        back_ms.values.push_back(ms_since(start));
        s.press(Key::escape);
        quit(s);
    }
    add("one step, variables window redrawn", step_ms, "ms", "<= 5 ms",
        step_ms.median() <= 5 ? "met" : "MISSED");
    add("step back from a breakpoint, 10,000 steps", back_ms, "ms", "<= 50 ms",
        back_ms.median() <= 50 ? "met" : "MISSED");
}

// LOOPS.PAS whole: F5 to its end reported, against runlisting's whole run in the terminal.
void bench_run_speed() {
    fs::path dir = e2e::make_temp_dir("bench-editor");
    fs::copy_file(source_dir / "bench/runner/LOOPS.PAS", dir / "LOOPS.PAS");
    Series editor_ms, run_ms;
    for (int run = 0; run < runs; ++run) {
        SessionOptions o;
        o.working_directory = dir;
        o.arguments = {"LOOPS.PAS"};
        auto start = Clock::now();
        TerminalSession r("runlisting", o);
        need(r.wait_for_exit(60s) == 0, "runlisting LOOPS.PAS");
        run_ms.values.push_back(ms_since(start));

        TerminalSession s("editlisting", editing(dir, "LOOPS.PAS"));
        wait_ready(s);
        start = Clock::now();
        s.press(Key::f5);
        need(s.wait_for_text("Press any key to return to the editor", 60s), "F5 on LOOPS.PAS");
        editor_ms.values.push_back(ms_since(start));
        s.type(" ");
        need(status_has(s, "ended, exit code 0"), "back in the editor");
        quit(s);
    }
    add("LOOPS.PAS: tutorial-disk run", run_ms, "ms");
    add("LOOPS.PAS: F5 in the editor", editor_ms, "ms", "<= 1.1 x run",
        bench::ratio_verdict(editor_ms.median(), run_ms.median(), 1.1));
}

// F6 to the verdict's window, on the starting file of every exercise of the disk's course (each
// fails there: its whole verdict, with the failing check run again for its step); the row is
// the slowest exercise's.
void bench_check_verdict() {
    fs::path course = source_dir / "course" / "exercises";
    fs::path dir = e2e::make_temp_dir("bench-editor");
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(course))
        if (f.path().extension() == ".toml") names.push_back(f.path().stem().string());
    std::sort(names.begin(), names.end());
    Series slowest;
    for (int run = 0; run < runs; ++run) {
        double worst = 0;
        for (const std::string& name : names) {
            std::string toml = e2e::read_file(course / (name + ".toml"));
            size_t at = toml.find("start = \"") + 9;
            std::string start = toml.substr(at, toml.find('"', at) - at);
            fs::path from = fs::exists(course / start) ? course / start : disk_dir / start;
            fs::copy_file(from, dir / (name + ".PAS"), fs::copy_options::overwrite_existing);
            SessionOptions o;
            o.working_directory = dir;
            o.arguments = {"--disk",     disk_dir.string(),
                           "--course",   course.string(),
                           "--exercise", name,
                           "--progress", (dir / "progress").string(),
                           name + ".PAS"};
            TerminalSession s("editlisting", o);
            need(s.wait_for_text("Exercise " + name) && s.wait_for_input(), "the task of " + name);
            s.press(Key::escape);
            need(s.wait_until([&] {
                return s.screen_text().find("Exercise " + name) == std::string::npos;
            }) && s.wait_for_input(),
                 "the task closed");
            auto started = Clock::now();
            s.press(Key::f6);
            need(s.wait_until([&] {
                std::string screen = s.screen_text();
                return screen.find("checks pass") != std::string::npos ||
                       screen.find("check passes") != std::string::npos;
            }),
                 "the verdict of " + name);
            worst = std::max(worst, ms_since(started));
            need(s.wait_for_input(), "waiting");
            s.press(Key::escape);
            need(s.wait_for_input(), "waiting");
            quit(s);
        }
        slowest.values.push_back(worst);
    }
    add("F6 to the verdict, slowest of " + std::to_string(names.size()) + " exercises", slowest,
        "ms", "<= 100 ms", slowest.median() <= 100 ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) runs = std::max(1, std::atoi(argv[1]));
    bench_typing(500, "key to screen, 500 lines");
    bench_typing(20000, "key to screen, 20,000 lines");
    bench_match_far_down();
    bench_paste();
    bench_f5_first_screen();
    bench_steps();
    bench_run_speed();
    bench_check_verdict();
    bench::print_table();
    std::printf("(%d runs each)\n", runs);
    return 0;
}
