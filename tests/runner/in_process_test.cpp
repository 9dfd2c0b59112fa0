// Runs in this process, as an editor or a web page runs a listing: each way a run can end comes
// back as a value, and the process can run the next program after it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "parser.h"
#include "screen.h"
#include "text.h"
#include "vm.h"

namespace {

namespace fs = std::filesystem;

runner::Program checked(const std::string& source) {
    runner::CheckResult r = runner::check_program(source, "P.PAS");
    EXPECT_TRUE(r.errors.empty()) << runner::format_diagnostics(r.errors, source, "P.PAS");
    return std::move(r.program);
}

int open_descriptors() {
    int n = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class InProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("runner_in_process_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        fs::current_path(dir_);
        use_standard_console();
    }
    void TearDown() override {
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

// Each program first opens a file of its own and writes a line to it (the macro OPEN).
struct Ending {
    const char* what;
    const char* source;
    runner::RunEnd end;
    int exit_code;
    int line;
};

#define OPEN "  open_for_writing(g, 'OUT.TXT');\n  writeln(g, 'kept');\n"
// clang-format off
const Ending endings[] = {
    {"the last end", "program p;\nvar g : text;\nbegin\n" OPEN "end.\n", runner::RunEnd::normal, 0, 0},
    {"halt deep in calls",
     "program p;\nvar g : text;\nprocedure q(n : integer);\nbegin\n  if n = 0 then halt(3);\n"
     "  q(n - 1);\nend;\nbegin\n" OPEN "  q(50);\n  writeln('not here');\nend.\n",
     runner::RunEnd::halted, 3, 0},
    {"a run-time error of the machine",
     "program p;\nvar g : text;\n  a : integer;\nbegin\n" OPEN "  a := 0;\n  writeln(1 div a);\nend.\n",
     runner::RunEnd::run_time_error, 200, 8},
    {"a failed text operation, checked",
     "program p;\nvar g, f : text;\nbegin\n" OPEN "  open_for_reading(f, 'NOT-THERE.DAT');\nend.\n",
     runner::RunEnd::run_time_error, 2, 6},
    {"too deep a recursion",
     "program p;\nvar g : text;\nprocedure q;\nbegin\n  q;\nend;\nbegin\n" OPEN "  q;\nend.\n",
     runner::RunEnd::run_time_error, 202, 5},
};
// clang-format on
#undef OPEN

TEST_F(InProcess, EachEndingComesBackAndTheNextProgramRuns) {
    // Every ending in turn, in one process, each leaving its file closed behind it.
    int descriptors = open_descriptors();
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.what);
        runner::RunOutcome r = runner::run_listing(checked(e.source));
        EXPECT_EQ(r.end, e.end);
        EXPECT_EQ(r.exit_code, e.exit_code);
        EXPECT_EQ(r.line, e.line);
        EXPECT_EQ(open_descriptors(), descriptors);
        EXPECT_EQ(contents(dir_ / "OUT.TXT"), "kept\r\n");
        fs::remove(dir_ / "OUT.TXT");
    }
}

TEST_F(InProcess, UncheckedErrorsAndTheSwitchDoNotOutliveTheRun) {
    runner::RunOutcome first =
        runner::run_listing(checked("program p;\nvar f : text;\nbegin\n  set_io_checking(false);\n"
                                    "  open_for_reading(f, 'NOT-THERE.DAT');\nend.\n"));
    EXPECT_EQ(first.end, runner::RunEnd::normal);
    EXPECT_TRUE(io_checking());
    EXPECT_EQ(last_io_result(), 0);
    // The next program starts with checking on: its failure ends it.
    runner::RunOutcome second = runner::run_listing(
        checked("program p;\nvar f : text;\nbegin\n  open_for_reading(f, 'NOT-THERE.DAT');\n"
                "  halt(9);\nend.\n"));
    EXPECT_EQ(second.end, runner::RunEnd::run_time_error);
    EXPECT_EQ(second.exit_code, 2);
    EXPECT_EQ(second.line, 4);
}

TEST_F(InProcess, TheBreakKeyEndsTheRunNotTheProcess) {
    delay_ms(1);  // the platform's signal handlers, before any break is sent
    // The program says it is running (a file, written and closed) and then loops for ever; the
    // break is sent once, when that file is there.
    runner::Program program = checked(
        "program p;\nvar f : text;\nbegin\n  open_for_writing(f, 'RUNNING.TXT');\n"
        "  writeln(f, 'yes');\n  close_file(f);\n  repeat\n    delay_ms(5);\n  until false;\n"
        "end.\n");
    std::thread breaker([&] {
        while (contents(dir_ / "RUNNING.TXT").empty()) std::this_thread::yield();
        kill(getpid(), SIGINT);
    });
    runner::RunOutcome r = runner::run_listing(program);
    breaker.join();
    EXPECT_EQ(r.end, runner::RunEnd::break_key);
    EXPECT_EQ(r.exit_code, 255);
    // Still usable: another program runs to its end.
    EXPECT_EQ(runner::run_listing(checked("program p;\nbegin\n  delay_ms(1);\nend.\n")).end,
              runner::RunEnd::normal);
}

}  // namespace
