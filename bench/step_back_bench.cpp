// Step back's benchmark, in process: the memory the stepper keeps and the time of a step back
// after 10,000 and 100,000 stops and after a run of 10,000,000 steps, in a loop over an array
// of 10,000 integers. Rows of runner_bench's table.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../bench/table.h"
#include "parser.h"
#include "stepper.h"

using bench::add;
using bench::Clock;
using bench::ms_since;
using bench::Series;

namespace {

void need(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "benchmark step failed: %s\n", what.c_str());
        std::exit(1);
    }
}

// Step back in a loop over an array of 10,000 integers (the old stepper kept 24 kB a stop):
// the memory the stepper keeps after each number of stops, and the time of a step back from
// there. Measured in a child whose console is headless, so that the terminal is left alone.
struct StepBackResult {
    double kept_kb[3];
    double back_ms[3];
};

StepBackResult measure_step_back() {
    const std::string source =
        "program p;\n"
        "var a : array[1..10000] of integer; i, k : integer;\n"
        "begin\n"
        "  for k := 1 to 2000 do\n"
        "    for i := 1 to 10000 do a[i] := a[i] + k;\n"
        "end.\n";
    runner::CheckResult checked = runner::check_program(source, "BACK.PAS");
    need(checked.errors.empty(), "the step back listing checks");
    StepBackResult r{};
    auto backs = [](runner::Stepper& st) {
        // The slowest of a few: each may replay from a checkpoint up to its spacing away.
        double slowest = 0;
        for (int i = 0; i < 5; ++i) {
            auto start = Clock::now();
            need(st.back(), "a step back");
            slowest = std::max(slowest, ms_since(start));
        }
        return slowest;
    };
    const int stops[2] = {10000, 100000};
    for (int k = 0; k < 2; ++k) {
        runner::Stepper st(checked.program, source);
        need(st.start(runner::StepKind::into, {}), "the stepper starts");
        for (int i = 0; i < stops[k]; ++i) need(st.step(runner::StepKind::over, {}), "a step");
        r.kept_kb[k] = double(st.memory_kept()) / 1024;
        r.back_ms[k] = backs(st);
    }
    runner::Stepper st(checked.program, source);
    need(st.run_to_step(10000000, {}), "a long run");
    r.kept_kb[2] = double(st.memory_kept()) / 1024;
    r.back_ms[2] = backs(st);
    return r;
}

}  // namespace

void bench_step_back(int runs) {
    Series kept[3], back[3];
    for (int run = 0; run < runs; ++run) {
        int pipe_fds[2];
        need(::pipe(pipe_fds) == 0, "a pipe");
        pid_t child = ::fork();
        need(child >= 0, "fork");
        if (child == 0) {
            ::close(pipe_fds[0]);
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            StepBackResult r = measure_step_back();
            ssize_t n = ::write(pipe_fds[1], &r, sizeof r);
            ::_exit(n == ssize_t(sizeof r) ? 0 : 1);
        }
        ::close(pipe_fds[1]);
        StepBackResult r{};
        ssize_t n = ::read(pipe_fds[0], &r, sizeof r);
        ::close(pipe_fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        need(n == ssize_t(sizeof r) && WIFEXITED(status) && WEXITSTATUS(status) == 0,
             "the step back measurement");
        for (int k = 0; k < 3; ++k) {
            kept[k].values.push_back(r.kept_kb[k]);
            back[k].values.push_back(r.back_ms[k]);
        }
    }
    const char* after[3] = {"10,000 stops", "100,000 stops", "a 10,000,000-step run"};
    for (int k = 0; k < 3; ++k) {
        add(std::string("step back memory after ") + after[k], kept[k], "kB", "<= 64 MB",
            kept[k].median() <= 64 * 1024 ? "met" : "MISSED");
        add(std::string("step back after ") + after[k], back[k], "ms", "<= 50 ms",
            back[k].median() <= 50 ? "met" : "MISSED");
    }
}
