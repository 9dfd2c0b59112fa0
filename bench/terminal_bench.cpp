// The terminal benchmarks: programs in a pseudo-terminal of 80 x 25 read back through the
// terminal emulator, timed and counted over several runs; the listing viewer against less on
// the same file. Prints one table of medians and spreads, with the goals.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../bench/pattern.h"
#include "../bench/table.h"
#include "terminal_session.h"

using namespace e2e;
using bench::add;
using bench::Clock;
using bench::ms_since;
using bench::ratio_verdict;
using bench::Series;
using bench::status_field_kb;

namespace {

int runs = 7;

double cpu_ms(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

std::string marker(int line) {
    char text[8];
    std::snprintf(text, sizeof text, "L%04d", line);
    return text;
}

// 500 lines of listing-like text, no two alike, each with a marker the benchmark can wait for;
// each line from `shortest` to shortest + spread - 1 characters.
std::string listing(size_t shortest = 30, size_t spread = 45) {
    static const char* const words[] = {
        "begin", "end;", "writeln(",     "count",  ":=",        "if",     "then",
        "while", "do",   "move_cursor(", "x,",     "y);",       "repeat", "until",
        "done",  "+",    "1;",           "'text'", "read_key;", "for"};
    std::string text;
    unsigned seed = 1;
    for (int n = 1; n <= 500; ++n) {
        std::string line = "{ " + marker(n) + " }";
        size_t length = shortest + (n * 37) % spread;
        while (line.size() < length) {
            seed = seed * 1103515245u + 12345u;
            line += ' ';
            line += words[(seed >> 16) % 20];
        }
        text += line + "\r\n";
    }
    return text;
}

// Until no output has come for `quiet` (at most 5 s): how the benchmarks count a step's bytes.
// A test waits for what it expects instead: a quiet spell says nothing on a loaded machine.
void settle(TerminalSession& s, Millis quiet) {
    auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
        size_t before = s.bytes_received();
        if (!s.wait_until([&] { return s.bytes_received() != before; }, quiet)) return;
    }
}

void need(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "benchmark step failed: %s\n", what);
        std::exit(1);
    }
}

struct ViewerFigures {
    Series first_ms, first_bytes, page_ms, page_bytes, line_ms, line_bytes, peak_kb, wait_cpu_ms;
};

// Times one step: the input, then the wait for its result; bytes counted once output settles.
void step(TerminalSession& s, const std::function<void()>& input, const std::string& shows,
          Series& time, Series& bytes, const char* what) {
    size_t before = s.bytes_received();
    auto start = Clock::now();
    input();
    need(s.wait_for_text(shows), what);
    time.values.push_back(ms_since(start));
    settle(s, 60ms);
    bytes.values.push_back(double(s.bytes_received() - before));
}

void bench_displayer(ViewerFigures& viewer, Series& menu_ms, Series& menu_bytes,
                     const std::string& text) {
    std::filesystem::path dir = make_temp_dir("bench");
    write_file(dir / "EXAM01.PAS", text);
    for (int run = 0; run < runs; ++run) {
        SessionOptions o;
        o.working_directory = dir;
        auto start = Clock::now();
        TerminalSession s(program_path("displayer").string(), o);
        need(s.wait_for_text("Choice :  [") && s.wait_for_cursor(37, 20), "main menu");
        menu_ms.values.push_back(ms_since(start));
        menu_bytes.values.push_back(double(s.bytes_received()));
        // A first view shows the key help bar; the measured view is the second.
        s.type_line("1");
        need(s.wait_for_text("Display & Run"), "run question");
        s.type("N");
        need(s.wait_for_text("F1 - HELP"), "key help");
        s.type(" ");
        need(s.wait_for_text(marker(23)), "first view");
        s.press(Key::escape);
        need(s.wait_for_text("PRINT-OUT"), "print question");
        s.type("N");
        need(s.wait_for_text("Choice :  ["), "menu again");
        settle(s, 60ms);
        s.type_line("1");
        need(s.wait_for_text("Display & Run"), "run question");
        step(
            s, [&] { s.type("N"); }, marker(23), viewer.first_ms, viewer.first_bytes, "first page");
        step(
            s, [&] { s.press(Key::page_down); }, marker(45), viewer.page_ms, viewer.page_bytes,
            "page down");
        step(
            s, [&] { s.press(Key::down); }, marker(46), viewer.line_ms, viewer.line_bytes, "down");
        viewer.peak_kb.values.push_back(double(status_field_kb(s.pid(), "VmHWM:")));
        double cpu_before = cpu_ms(s.pid());
        std::this_thread::sleep_for(2s);
        viewer.wait_cpu_ms.values.push_back(cpu_ms(s.pid()) - cpu_before);
    }
}

void bench_less(ViewerFigures& less, const std::string& text) {
    std::filesystem::path dir = make_temp_dir("bench-less");
    write_file(dir / "EXAM01.PAS", text);
    for (int run = 0; run < runs; ++run) {
        SessionOptions o;
        o.working_directory = dir;
        o.arguments = {"EXAM01.PAS"};
        o.environment = {{"LESSHISTFILE", "-"}, {"LESS", ""}};
        size_t before = 0;
        auto start = Clock::now();
        TerminalSession s("/usr/bin/less", o);
        need(s.wait_for_text(marker(24)), "less first page");
        less.first_ms.values.push_back(ms_since(start));
        settle(s, 60ms);
        less.first_bytes.values.push_back(double(s.bytes_received() - before));
        step(
            s, [&] { s.press(Key::page_down); }, marker(48), less.page_ms, less.page_bytes,
            "less page");
        // less turns on the keypad's application mode, in which a terminal sends Down as ESC O B.
        step(
            s, [&] { s.type("\x1bOB"); }, marker(49), less.line_ms, less.line_bytes, "less down");
        less.peak_kb.values.push_back(double(status_field_kb(s.pid(), "VmHWM:")));
    }
}

void compare(const std::string& what, const Series& ours, const Series& theirs,
             const std::string& unit) {
    add(what + " (displayer)", ours, unit);
    add(what + " (less)", theirs, unit, "ratio <= 1.00",
        ratio_verdict(ours.median(), theirs.median(), 1.0));
}

void bench_tune() {
    Series length;
    for (int run = 0; run < 3; ++run) {
        auto start = Clock::now();
        PipeResult r = run_with_pipes("tune", "", {}, 20000ms);
        need(r.exit_code == 0, "tune");
        length.values.push_back(ms_since(start));
    }
    double off = (length.median() - 8900.0) / 8900.0 * 100.0;
    char verdict[64];
    std::snprintf(verdict, sizeof verdict, "%+.2f %% %s", off,
                  off >= -0.5 && off <= 0.5 ? "met" : "MISSED");
    add("tune: whole run", length, "ms", "8900 ms +- 0.5 %", verdict);
}

void bench_beep() {
    Series beep;
    for (int run = 0; run < runs; ++run) {
        SessionOptions o;
        o.arguments = {"beep"};
        PipeResult r = run_with_pipes(BENCH_SCREENS, "", o);
        need(r.exit_code == 0, "beep");
        beep.values.push_back(std::stod(r.output));
    }
    double off = beep.median() - 300.0;
    char verdict[64];
    std::snprintf(verdict, sizeof verdict, "%+.1f ms %s", off,
                  off >= -3 && off <= 3 ? "met" : "MISSED");
    add("warning beep: three tones", beep, "ms", "300 ms", verdict);
}

// The fewest bytes that show the second pattern over the first: each glyph once, and the
// colour sequences that a change of colour between neighbouring cells needs.
double minimum_redraw_bytes() {
    double bytes = 0;
    int fg = -1, bg = -1;
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            if (row == 25 && column == 80) break;
            PatternCell c = pattern_cell(row, column, 1);
            bytes += c.character == 205 ? 3 : 1;
            if (c.foreground != fg) bytes += 5;  // ESC [ 9 n m
            if (c.background != bg) bytes += 5;  // ESC [ 4 n m
            fg = c.foreground;
            bg = c.background;
        }
    return bytes;
}

void bench_redraw() {
    Series bytes;
    for (int run = 0; run < runs; ++run) {
        SessionOptions o;
        o.arguments = {"redraw"};
        TerminalSession s(BENCH_SCREENS, o);
        settle(s, 150ms);
        size_t before = s.bytes_received();
        s.type("x");
        settle(s, 150ms);
        bytes.values.push_back(double(s.bytes_received() - before));
        s.type("x");
        s.wait_for_exit();
    }
    double minimum = minimum_redraw_bytes();
    Series least;
    least.values = {minimum};
    add("full redraw: minimum", least, "bytes");
    add("full redraw: sent", bytes, "bytes", "<= 1.25 x minimum",
        ratio_verdict(bytes.median(), minimum, 1.25));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) runs = std::max(1, std::atoi(argv[1]));
    ViewerFigures ours, less;
    Series menu_ms, menu_bytes;
    bench_displayer(ours, menu_ms, menu_bytes, listing());
    bench_less(less, listing());
    // A listing of short lines (10-19 characters), where moving from row to row is most of
    // what a page costs.
    ViewerFigures ours_short, less_short;
    Series unused_ms, unused_bytes;
    bench_displayer(ours_short, unused_ms, unused_bytes, listing(10, 10));
    bench_less(less_short, listing(10, 10));
    add("displayer: start to main menu", menu_ms, "ms");
    add("displayer: main menu", menu_bytes, "bytes");
    compare("viewer: first page", ours.first_ms, less.first_ms, "ms");
    compare("viewer: first page", ours.first_bytes, less.first_bytes, "bytes");
    compare("viewer: PgDn", ours.page_ms, less.page_ms, "ms");
    compare("viewer: PgDn", ours.page_bytes, less.page_bytes, "bytes");
    compare("viewer: PgDn, short lines", ours_short.page_bytes, less_short.page_bytes, "bytes");
    compare("viewer: Down", ours.line_ms, less.line_ms, "ms");
    compare("viewer: Down", ours.line_bytes, less.line_bytes, "bytes");
    compare("peak resident memory", ours.peak_kb, less.peak_kb, "kB");
    char verdict[32];
    std::snprintf(verdict, sizeof verdict, "%s", ours.wait_cpu_ms.high() == 0 ? "met" : "MISSED");
    add("CPU while waiting 2 s for a key", ours.wait_cpu_ms, "ms", "0", verdict);
    bench_redraw();
    bench_beep();
    bench_tune();

    bench::print_table();
    std::printf("(%d runs each; tune 3 runs)\n", runs);
    return 0;
}
