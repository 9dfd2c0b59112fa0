// The listing runner's benchmarks: checking all 25 listings in one process, and listings of
// three shapes at 20,000 and 50,000 lines against luac5.4 -p on the same programs in Lua; the runner's
// start-up and peak memory against the native examples'; and three compute-bound programs
// (bench/runner/) run by the runner, by Python 3 and by Lua 5.4, Debian's packages, doing the
// same work with the same output; and step back's memory and time, in process, after 10,000
// and 100,000 stops and after a run of 10,000,000 steps. Prints one table of medians and
// spreads, with the goals.
#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../bench/table.h"
#include "terminal_session.h"

extern char** environ;

using bench::add;
using bench::Clock;
using bench::ms_since;
using bench::ratio_verdict;
using bench::Series;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

int runs = 7;
const fs::path source_dir = BENCH_SOURCE_DIR;
// Debian's interpreters, not whatever else the PATH finds first.
const char* const python = "/usr/bin/python3";
const char* const lua = "/usr/bin/lua5.4";
const char* const luac = "/usr/bin/luac5.4";

void need(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "benchmark step failed: %s\n", what.c_str());
        std::exit(1);
    }
}

struct Finished {
    int exit_code = -1;
    std::string output;  // standard output
    double ms = 0;       // from the spawn to the exit
};

// Runs a program to its end with standard input empty and standard output collected.
Finished run(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    int out[2];
    need(pipe(out) == 0, "pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);

    Finished f;
    auto start = Clock::now();
    pid_t pid = 0;
    need(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0, command[0]);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        f.output.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    need(waitpid(pid, &status, 0) == pid, command[0]);
    f.ms = ms_since(start);
    f.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return f;
}

// The peak resident memory of a command, in kB: VmHWM read at its exit, stopped there by
// ptrace before its memory is gone. (A child's ru_maxrss counts the memory of the process it
// was spawned from as well: this benchmark's own, which grows with the listings it writes.)
double peak_memory_kb(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    need(pid >= 0, "fork");
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    need(waitpid(pid, &status, 0) == pid && WIFSTOPPED(status), "the command's first stop");
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
    double kb = -1;
    int signal = 0;
    for (;;) {
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(intptr_t(signal)));
        need(waitpid(pid, &status, 0) == pid, command[0]);
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        signal = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            kb = double(bench::status_field_kb(pid, "VmHWM:"));
        } else if (WSTOPSIG(status) != SIGTRAP && WSTOPSIG(status) != SIGSTOP) {
            signal = WSTOPSIG(status);
        }
    }
    need(kb > 0, "the command's peak memory");
    return kb;
}

std::string runner() {
    return e2e::program_path("runlisting").string();
}

std::string listing(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "EXAM%02d.PAS", number);
    return (source_dir / "disk" / name).string();
}

void bench_checking() {
    std::vector<std::string> command = {runner(), "--check"};
    for (int number = 1; number <= 25; ++number) command.push_back(listing(number));
    Series ms;
    for (int i = 0; i < runs; ++i) {
        Finished f = run(command);
        need(f.exit_code == 0, "runlisting --check of the 25 listings");
        ms.values.push_back(f.ms);
    }
    char verdict[32];
    std::snprintf(verdict, sizeof verdict, "%s", ms.median() < 20 ? "met" : "MISSED");
    add("check all 25 listings (one process)", ms, "ms", "< 20 ms", verdict);
}

// Listings of other shapes, and the same programs in Lua, for checking against Lua's compiler:
// the first of them 1,000 procedures of 20 lines (assignments, if, for and while, writes with a
// string constant of their own); short procedures of a statement or two; a learner's mix of
// functions, loops, cases and repeats in one long main program. `count` sets the size.
struct ListingShape {
    const char* name;
    void (*write)(int count, std::string& pas, std::string& lua);
};

void write_procedures(int count, std::string& p, std::string& l) {
    p = "program large;\nvar total : integer;\n    name : string;\n    r : real;\n";
    l = "local total, name, r = 0, '', 0.0\n";
    for (int i = 0; i < count; ++i) {
        std::string n = std::to_string(i), d = std::to_string(i + 1);
        p += "procedure step" + n + "(n : integer);\nvar k : integer;\nbegin\n  k := n * 2 + 1;\n" +
             "  if k > " + n + " then\n  begin\n    total := total + k mod 7;\n" +
             "    name := 'procedure " + n + " of the listing';\n  end\n  else\n" +
             "    total := total - 1;\n  for k := 1 to 3 do\n    r := r + k / " + d + ";\n" +
             "  writeln('step " + n + ": ', total, ' ', name);\n  while k > 0 do\n" +
             "    k := k - 1;\nend;\n\n\n";
        l += "function step" + n + "(n)\n  local k = n * 2 + 1\n  if k > " + n + " then\n" +
             "    total = total + k % 7\n    name = 'procedure " + n + " of the listing'\n" +
             "  else\n    total = total - 1\n  end\n  for k = 1, 3 do\n    r = r + k / " + d +
             "\n  end\n  print('step " + n + ": ', total, ' ', name)\n  while k > 0 do\n" +
             "    k = k - 1\n  end\nend\n\n\n\n";
    }
    p += "begin\n";
    for (int i = 0; i < count; ++i) {
        p += "  step" + std::to_string(i) + "(" + std::to_string(i) + ");\n";
        l += "step" + std::to_string(i) + "(" + std::to_string(i) + ")\n";
    }
    p += "end.\n";
}

void write_short_procedures(int count, std::string& p, std::string& l) {
    p = "program short;\nvar total : integer;\n";
    l = "local total = 0\n";
    for (int i = 0; i < count; ++i) {
        std::string n = std::to_string(i), k = std::to_string(i % 100);
        p += "procedure p" + n + ";\nbegin\n  total := total + " + k + ";\n  writeln(total);\nend;\n\n";
        l += "function p" + n + "()\n  total = total + " + k + "\n  print(total)\nend\n\n";
    }
    p += "begin\n";
    for (int i = 0; i < count; ++i) {
        p += "  p" + std::to_string(i) + ";\n";
        l += "p" + std::to_string(i) + "()\n";
    }
    p += "end.\n";
}

void write_learners_mix(int count, std::string& p, std::string& l) {
    p = "program mix;\nvar i, j, count : integer;\n    s : string;\n    x : real;\n"
        "    a : array[1..100] of integer;\n";
    l = "local i, j, count, s, x = 0, 0, 0, '', 0.0\nlocal a = {}\nlocal m = 0\n";
    std::string pb, lb;
    for (int b = 0; b < count; ++b) {
        std::string n = std::to_string(b), k = std::to_string(b % 50),
                    f = std::to_string(b % 7 + 1);
        p += "function f" + n + "(n : integer) : integer;\nbegin\n  if n > " + k + " then\n" +
             "    f" + n + " := n - 1\n  else\n    f" + n + " := n + 1;\nend;\n\n";
        l += "function f" + n + "(n)\n  if n > " + k + " then\n    return n - 1\n  else\n" +
             "    return n + 1\n  end\nend\n\n";
        pb += "  { block " + n + ": a loop, a case and a repeat }\n  for i := 1 to 10 do\n" +
              "    a[i] := f" + n + "(i) * " + f + ";\n  case count mod 3 of\n" +
              "    0: s := 'none';\n    1: s := 'one';\n    2: s := 'two';\n  end;\n" +
              "  repeat\n    count := count + 1;\n    x := x + count / 2.5;\n  until count > " +
              n + ";\n  writeln('block ', " + n + ", ': ', s, ' ', x:8:2);\n";
        lb += "  -- block " + n + ": a loop, a case and a repeat\n  for i = 1, 10 do\n" +
              "    a[i] = f" + n + "(i) * " + f + "\n  end\n  m = count % 3\n" +
              "  if m == 0 then s = 'none' elseif m == 1 then s = 'one' else s = 'two' end\n" +
              "  repeat\n    count = count + 1\n    x = x + count / 2.5\n  until count > " + n +
              "\n  print('block ', " + n + ", ': ', s, ' ', string.format('%8.2f', x))\n";
    }
    p += "begin\n" + pb + "end.\n";
    l += "local function main()\n" + lb + "end\nmain()\n";
}

// Checking a listing of each shape, of about 20,000 lines and of about 50,000 (near the
// largest a listing may be, 1 MB), against Lua's compiler checking the same program: time
// within 1.3 x, peak memory within 2 x.
void bench_large_listings() {
    struct Size {
        const char* lines;
        ListingShape shape;
        int count;
    };
    const Size sizes[] = {
        {"20,000", {"procedures", write_procedures}, 1000},
        {"20,000", {"short procedures", write_short_procedures}, 3300},
        {"20,000", {"a learner's mix", write_learners_mix}, 950},
        {"50,000", {"procedures", write_procedures}, 2800},
        {"50,000", {"short procedures", write_short_procedures}, 8000},
        {"50,000", {"a learner's mix", write_learners_mix}, 2400},
    };
    fs::path dir = fs::temp_directory_path() / ("runner_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const Size& size : sizes) {
        std::string p, l;
        size.shape.write(size.count, p, l);
        fs::path pas = dir / "LARGE.PAS", lua_file = dir / "large.lua";
        std::ofstream(pas) << p;
        std::ofstream(lua_file) << l;
        Series runner_ms, luac_ms, runner_kb, luac_kb;
        for (int i = 0; i < runs; ++i) {
            Finished r = run({runner(), "--check", pas.string()});
            Finished c = run({luac, "-p", lua_file.string()});
            need(r.exit_code == 0 && c.exit_code == 0, "checking a large listing");
            runner_ms.values.push_back(r.ms);
            luac_ms.values.push_back(c.ms);
            runner_kb.values.push_back(peak_memory_kb({runner(), "--check", pas.string()}));
            luac_kb.values.push_back(peak_memory_kb({luac, "-p", lua_file.string()}));
        }
        const std::string what = std::string("check ") + size.lines + " lines, " + size.shape.name;
        add(what + ": luac5.4 -p", luac_ms, "ms");
        add(what + ": runner", runner_ms, "ms", "<= 1.3 x luac -p",
            ratio_verdict(runner_ms.median(), luac_ms.median(), 1.3));
        add(what + ": luac5.4 -p memory", luac_kb, "kB");
        add(what + ": runner memory", runner_kb, "kB", "<= 2 x luac's",
            ratio_verdict(runner_kb.median(), luac_kb.median(), 2));
    }
    fs::remove_all(dir);
}

// A native example's figure, then the runner's with its ratio to it in the result column.
void add_beside_native(const std::string& native_name, const Series& native,
                       const std::string& runner_name, const Series& runner, const char* unit) {
    add(native_name, native, unit);
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f x native",
                  native.median() > 0 ? runner.median() / native.median() : 0);
    add(runner_name, runner, unit, "", ratio);
}

// The whole run of the empty program: start-up and exit, nothing else.
void bench_empty() {
    Series native_ms, runner_ms, native_kb, runner_kb;
    for (int i = 0; i < runs; ++i) {
        Finished n = run({e2e::program_path("empty").string()});
        Finished r = run({runner(), listing(1)});
        need(n.exit_code == 0 && r.exit_code == 0, "the empty program");
        native_ms.values.push_back(n.ms);
        runner_ms.values.push_back(r.ms);
        native_kb.values.push_back(peak_memory_kb({e2e::program_path("empty").string()}));
        runner_kb.values.push_back(peak_memory_kb({runner(), listing(1)}));
    }
    add_beside_native("EXAM01 whole run (native empty)", native_ms, "EXAM01 whole run (runner)",
                      runner_ms, "ms");
    add_beside_native("EXAM01 peak memory (native empty)", native_kb, "EXAM01 peak memory (runner)",
                      runner_kb, "kB");
}

// The largest listing, noughts and crosses, in a terminal: from the start to its first question,
// and the peak memory there.
void bench_noughts() {
    Series native_ms, runner_ms, native_kb, runner_kb;
    for (int i = 0; i < runs; ++i) {
        for (bool by_runner : {false, true}) {
            e2e::SessionOptions options;
            if (by_runner) options.arguments = {listing(23)};
            auto start = Clock::now();
            e2e::TerminalSession session(by_runner ? runner() : std::string("noughts"), options);
            need(session.wait_for_input(10000ms), "noughts' first question");
            double ms = ms_since(start);
            double kb = double(bench::status_field_kb(session.pid(), "VmHWM:"));
            (by_runner ? runner_ms : native_ms).values.push_back(ms);
            (by_runner ? runner_kb : native_kb).values.push_back(kb);
            session.type("\x03");
            session.wait_for_exit();
        }
    }
    add_beside_native("EXAM23 start to first question (native)", native_ms,
                      "EXAM23 start to first question (runner)", runner_ms, "ms");
    add_beside_native("EXAM23 peak memory (native noughts)", native_kb,
                      "EXAM23 peak memory (runner)", runner_kb, "kB");
}

// Text without its carriage returns: the platform ends a line with CR LF, as a PC does.
std::string lines_of(std::string text) {
    std::erase(text, '\r');
    return text;
}

// One compute-bound program three ways, whole runs; the outputs must agree.
void bench_program(const std::string& name, const std::string& listing_file) {
    fs::path dir = source_dir / "bench" / "runner";
    std::vector<std::string> by_runner = {runner(), (dir / listing_file).string()};
    std::vector<std::string> by_python = {python, (dir / (name + ".py")).string()};
    std::vector<std::string> by_lua = {lua, (dir / (name + ".lua")).string()};
    Series runner_ms, python_ms, lua_ms;
    std::string expected;
    for (int i = 0; i < runs; ++i) {
        Finished r = run(by_runner), p = run(by_python), l = run(by_lua);
        need(r.exit_code == 0 && p.exit_code == 0 && l.exit_code == 0, name + ": a run failed");
        need(lines_of(r.output) == p.output && p.output == l.output,
             name + ": the outputs differ: runner [" + r.output + "] python [" + p.output +
                 "] lua [" + l.output + "]");
        runner_ms.values.push_back(r.ms);
        python_ms.values.push_back(p.ms);
        lua_ms.values.push_back(l.ms);
    }
    add(name + ": runner", runner_ms, "ms");
    add(name + ": python3", python_ms, "ms", "< 1 x python3",
        ratio_verdict(runner_ms.median(), python_ms.median(), 1.0));
    add(name + ": lua5.4", lua_ms, "ms", "<= 2 x lua5.4",
        ratio_verdict(runner_ms.median(), lua_ms.median(), 2.0));
}

}  // namespace

// Step back's memory and time (step_back_bench.cpp).
void bench_step_back(int runs);

int main(int argc, char** argv) {
    if (argc > 1) runs = std::max(1, std::atoi(argv[1]));
    need(fs::exists(runner()), "runlisting is not built");
    need(fs::exists(python) && fs::exists(lua), "python3 and lua5.4 are needed");
    bench_checking();
    bench_large_listings();
    bench_empty();
    bench_noughts();
    bench_program("loops", "LOOPS.PAS");
    bench_program("sieve", "SIEVE.PAS");
    bench_program("strings", "STRINGS.PAS");
    bench_step_back(runs);
    bench::print_table();
    std::printf("(%d runs each)\n", runs);
    return 0;
}
