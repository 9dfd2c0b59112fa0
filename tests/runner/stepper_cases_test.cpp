// The stepper in this process, as a table: a listing, the keys a learner presses while it is
// stopped, and the line of each stop they give (0: the program ended). The keys are the
// editor's: n over, s into, o out, c on to a breakpoint, b back; "=N" runs to step number N.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "parser.h"
#include "screen.h"
#include "stepper.h"

namespace {

runner::Program checked(const std::string& source) {
    runner::CheckResult r = runner::check_program(source, "P.PAS");
    EXPECT_TRUE(r.errors.empty()) << runner::format_diagnostics(r.errors, source, "P.PAS");
    return std::move(r.program);
}

// The keys, one a word: each gives the line of the stop it reaches.
std::vector<int> stops_for(runner::Stepper& st, const std::string& keys,
                           const std::set<int>& breakpoints) {
    std::vector<int> lines;
    std::istringstream words(keys);
    std::string key;
    while (words >> key) {
        bool stopped = true;
        if (key == "n") stopped = st.step(runner::StepKind::over, breakpoints);
        else if (key == "s") stopped = st.step(runner::StepKind::into, breakpoints);
        else if (key == "o") stopped = st.step(runner::StepKind::out, breakpoints);
        else if (key == "c") stopped = st.step(runner::StepKind::run, breakpoints);
        else if (key == "b") stopped = st.back() || st.stopped();
        else if (key[0] == '=') stopped = st.run_to_step(std::strtoull(key.c_str() + 1, nullptr, 10), breakpoints);
        else ADD_FAILURE() << "no key " << key;
        lines.push_back(stopped ? st.line() : 0);
    }
    return lines;
}

const char* const counting =
    "program p;\n"                       // 1
    "var i, n : integer;\n"              // 2
    "begin\n"                            // 3
    "  n := 0;\n"                        // 4
    "  for i := 1 to 3 do n := n + i;\n"  // 5
    "  while n < 9 do n := n + 1;\n"     // 6
    "  writeln(n);\n"                    // 7
    "end.\n";                            // 8

const char* const calls =
    "program p;\n"                            // 1
    "var x : integer;\n"                      // 2
    "function twice(n : integer) : integer;\n"  // 3
    "begin\n"                                 // 4
    "  twice := n * 2;\n"                     // 5
    "end;\n"                                  // 6
    "procedure add(k : integer);\n"           // 7
    "begin\n"                                 // 8
    "  x := x + twice(k);\n"                  // 9
    "end;\n"                                  // 10
    "begin\n"                                 // 11
    "  add(1);\n"                             // 12
    "  add(2);\n"                             // 13
    "  x := twice(x) + 1;\n"                  // 14
    "end.\n";                                 // 15

const char* const multi_line_loop =
    "program p;\n"              // 1
    "var n : integer;\n"        // 2
    "begin\n"                   // 3
    "  n := 0;\n"               // 4
    "  while n < 2 do\n"        // 5
    "    n := n + 1;\n"         // 6
    "  repeat\n"                // 7
    "    n := n - 1\n"          // 8
    "  until n = 0;\n"          // 9
    "end.\n";                   // 10

const char* const dividing =
    "program p;\n"            // 1
    "var n, z : integer;\n"   // 2
    "begin\n"                 // 3
    "  n := 1;\n"             // 4
    "  z := 0;\n"             // 5
    "  n := n div z;\n"       // 6
    "  writeln(n);\n"         // 7
    "end.\n";                 // 8

TEST(StepperCases, KeysGiveTheseStops) {
    const struct {
        const char* what;
        const char* source;
        std::set<int> breakpoints;
        bool runs_first;  // started by F5 (to a breakpoint), not by F10
        const char* keys;
        std::vector<int> lines;  // the first stop's, then one a key
    } cases[] = {
        // A loop on one line stops at each pass: the for's three, the while's test at each
        // of its passes and once more when it is false.
        {"one-line loops", counting, {}, false, "n n n n n n n n n n", {4, 5, 5, 5, 6, 6, 6, 6, 7, 8, 0}},
        {"to a step number in one-line loops", counting, {}, false, "=6 =3 =1 =20", {4, 6, 5, 4, 0}},
        {"back and on in a one-line loop", counting, {}, false, "n n b b b n n", {4, 5, 5, 5, 4, 4, 5, 5}},
        // A loop over lines: the test's line once a pass, the body's once.
        {"loops over lines", multi_line_loop, {}, false, "n n n n n n n n n n",
         {4, 5, 6, 5, 6, 5, 8, 9, 8, 9, 10}},
        {"into, out, a function in an expression", calls, {}, false, "s s s o o n s s",
         {12, 9, 5, 6, 10, 13, 14, 5, 6}},
        {"over a call with a function in it", calls, {}, false, "n n n", {12, 13, 14, 15}},
        {"a breakpoint in a procedure", calls, {9}, false, "c c c", {12, 9, 9, 0}},
        // Back from a stop a run reached: into the steps of that run, then on to the stop
        // before it.
        {"back after a run to a breakpoint", calls, {5}, false, "c b b b", {12, 5, 9, 12, 12}},
        {"back from a breakpoint F5 reached", calls, {5}, true, "b b b", {5, 9, 12, 12}},
        {"back from an error a run reached", dividing, {}, false, "c b b b", {4, 6, 6, 5, 4}},
        // A run-time error stops at its line; nothing goes on from it, back goes to the stop
        // before it.
        {"a run-time error", dividing, {}, false, "n n n s b b", {4, 5, 6, 6, 6, 6, 5}},
        {"to a step number past a breakpoint", calls, {5}, false, "=20 =20 =2", {12, 5, 5, 9}},
        {"to a step number, back and on", multi_line_loop, {}, false, "=5 =2 =7 b =40",
         {4, 6, 5, 8, 5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        runner::Stepper st(checked(c.source), c.source);
        std::vector<int> lines;
        lines.push_back(st.start(c.runs_first ? runner::StepKind::run : runner::StepKind::into,
                                 c.breakpoints)
                            ? st.line()
                            : 0);
        for (int line : stops_for(st, c.keys, c.breakpoints)) lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
    }
}

}  // namespace

namespace {

// A run at full speed that ends in a run-time error stops at it, with the run before it to
// step back into, one step at a time, to its first.
TEST(StepperCases, AnErrorAtFullSpeedHasTheRunBeforeIt) {
    runner::Stepper st(checked(dividing), dividing);
    ASSERT_TRUE(st.start_unstepped());
    EXPECT_TRUE(st.failed());
    EXPECT_EQ(st.outcome().end, runner::RunEnd::run_time_error);
    EXPECT_EQ(st.outcome().line, 6);
    EXPECT_EQ(st.line(), 6);
    EXPECT_EQ(stops_for(st, "n b b b b", {}), (std::vector<int>{6, 6, 5, 4, 4}));
    EXPECT_FALSE(st.back());
    EXPECT_EQ(stops_for(st, "n n n", {}), (std::vector<int>{5, 6, 6}));
    EXPECT_TRUE(st.failed());
}

std::string values(const runner::Stepper& st) {
    std::string out;
    for (const runner::VariableView& v : st.variables()) out += v.name + "=" + v.value + ";";
    return out;
}

// A long run, its checkpoints thinned many times over: going back to any earlier step gives
// what a fresh run to that step gives, the first step included, and the memory kept for it
// stays within its bound.
TEST(StepperCases, BackAfterALongRunIsAFreshRunToThatStep) {
    const char* const source =
        "program p;\n"                                                          // 1
        "var a : array[1..20000] of integer;\n"                                 // 2
        "    i, j, sum : integer;\n"                                            // 3
        "begin\n"                                                               // 4
        "  for j := 1 to 100 do\n"                                              // 5
        "    for i := 1 to 30000 do begin a[i mod 20000 + 1] := i + j; sum := sum + i; end;\n"
        "  writeln(sum);\n"                                                     // 7
        "  for i := 1 to 30000 do sum := sum - a[i mod 20000 + 1];\n"           // 8
        "end.\n";                                                               // 9
    runner::Stepper long_run(checked(source), source);
    ASSERT_TRUE(long_run.run_to_step(2900000, {}));
    EXPECT_EQ(long_run.steps(), 2900000u);
    EXPECT_LT(long_run.memory_kept(), size_t(64) << 20);
    for (uint64_t n : {2899999ull, 2000001ull, 300000ull, 1234ull, 1ull}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(long_run.run_to_step(n, {}));
        runner::Stepper fresh(checked(source), source);
        ASSERT_TRUE(fresh.run_to_step(n, {}));
        EXPECT_EQ(long_run.steps(), fresh.steps());
        EXPECT_EQ(long_run.line(), fresh.line());
        EXPECT_EQ(values(long_run), values(fresh));
    }
    // Step by step back from a stop far into the run: each the step before.
    ASSERT_TRUE(long_run.run_to_step(70000, {}));
    ASSERT_TRUE(long_run.step(runner::StepKind::run, {8}));
    EXPECT_EQ(long_run.line(), 8);
    EXPECT_GT(long_run.steps(), 3000000u);
    uint64_t at = long_run.steps();
    for (int k = 1; k <= 3; ++k) {
        ASSERT_TRUE(long_run.back());
        EXPECT_EQ(long_run.steps(), at - uint64_t(k));
    }
}

}  // namespace

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class StepperFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("stepper_files_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

// A file read line by line: each step back gives the values a fresh run to that step gives
// (no replay reads the file on from where it is), and so does each step on again.
TEST_F(StepperFiles, BackAndOnOverReadsOfAFile) {
    std::ofstream(dir_ / "N.DAT", std::ios::binary) << "3\r\n5\r\n7\r\n11\r\n";
    const char* const source =
        "program p;\n"
        "var f : text; n, sum : integer;\n"
        "begin\n"
        "  open_for_reading(f, 'N.DAT');\n"
        "  while not eof(f) do begin\n"
        "    readln(f, n);\n"
        "    sum := sum + n;\n"
        "  end;\n"
        "  close_file(f);\n"
        "  writeln(sum);\n"
        "end.\n";
    runner::Stepper st(checked(source), source);
    ASSERT_TRUE(st.start(runner::StepKind::into, {}));
    std::vector<std::string> seen{values(st)};
    while (st.step(runner::StepKind::over, {}) && st.line() != 10) seen.push_back(values(st));
    ASSERT_EQ(st.line(), 10);
    EXPECT_NE(values(st).find("sum=26;"), std::string::npos) << values(st);
    for (size_t k = seen.size(); k-- > 0;) {
        ASSERT_TRUE(st.back());
        EXPECT_EQ(values(st), seen[k]) << k;
    }
    for (size_t k = 1; k < seen.size(); ++k) {
        ASSERT_TRUE(st.step(runner::StepKind::over, {}));
        EXPECT_EQ(values(st), seen[k]) << k;
    }
}

// Back to before a read and on again: the file is read on from where the run left it, so the
// program goes another way from there, and a step back after that shows that way, not the
// first one.
TEST_F(StepperFiles, OnAnotherWayAfterAReadThenBackShowsThatWay) {
    std::ofstream(dir_ / "N.DAT", std::ios::binary) << "3\r\n5\r\n7\r\n11\r\n";
    const char* const source =
        "program p;\n"
        "var f : text; n, sum : integer;\n"
        "begin\n"
        "  open_for_reading(f, 'N.DAT');\n"
        "  while not eof(f) do begin\n"
        "    readln(f, n);\n"
        "    sum := sum + n;\n"
        "  end;\n"
        "  close_file(f);\n"
        "  writeln(sum);\n"
        "end.\n";
    runner::Stepper st(checked(source), source);
    ASSERT_TRUE(st.start(runner::StepKind::into, {}));
    EXPECT_EQ(stops_for(st, "n n n n n n b n", {}), (std::vector<int>{5, 6, 7, 5, 6, 7, 6, 7}));
    EXPECT_NE(values(st).find("n=7;sum=3;"), std::string::npos) << values(st);  // the third line
    EXPECT_EQ(stops_for(st, "n b", {}), (std::vector<int>{5, 7}));
    EXPECT_NE(values(st).find("n=7;sum=3;"), std::string::npos) << values(st);
}

// A file written, then stepped back to before its opening and on again: it keeps what the run
// wrote, once.
TEST_F(StepperFiles, AFileWrittenKeepsItsLinesOverABackToItsOpening) {
    const char* const source =
        "program p;\n"
        "var f : text;\n"
        "begin\n"
        "  open_for_writing(f, 'OUT.TXT');\n"
        "  writeln(f, 'kept');\n"
        "  close_file(f);\n"
        "  writeln('done');\n"
        "end.\n";
    runner::Stepper st(checked(source), source);
    ASSERT_TRUE(st.start(runner::StepKind::into, {}));
    EXPECT_EQ(stops_for(st, "n n n b b b n n n n", {}), (std::vector<int>{5, 6, 7, 6, 5, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(st.step(runner::StepKind::over, {}));
    EXPECT_EQ(st.outcome().end, runner::RunEnd::normal);
    EXPECT_EQ(contents(dir_ / "OUT.TXT"), "kept\r\n");
}

}  // namespace
