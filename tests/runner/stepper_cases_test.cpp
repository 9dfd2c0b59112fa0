// The stepper in this process, as a table: a listing, the keys a learner presses while it is
// stopped, and the line of each stop they give (0: the program ended). The keys are the
// editor's: n over, s into, o out, c on to a breakpoint, b back; "=N" runs to step number N.
#include <gtest/gtest.h>

#include <cstdlib>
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
        const char* keys;
        std::vector<int> lines;  // the first stop's, then one a key
    } cases[] = {
        // A loop on one line stops at each pass: the for's three, the while's test at each
        // of its passes and once more when it is false.
        {"one-line loops", counting, {}, "n n n n n n n n n n", {4, 5, 5, 5, 6, 6, 6, 6, 7, 8, 0}},
        {"to a step number in one-line loops", counting, {}, "=6 =3 =1 =20", {4, 6, 5, 4, 0}},
        {"back and on in a one-line loop", counting, {}, "n n b b b n n", {4, 5, 5, 5, 4, 4, 5, 5}},
        // A loop over lines: the test's line once a pass, the body's once.
        {"loops over lines", multi_line_loop, {}, "n n n n n n n n n n",
         {4, 5, 6, 5, 6, 5, 8, 9, 8, 9, 10}},
        {"into, out, a function in an expression", calls, {}, "s s s o o n s s",
         {12, 9, 5, 6, 10, 13, 14, 5, 6}},
        {"over a call with a function in it", calls, {}, "n n n", {12, 13, 14, 15}},
        {"a breakpoint in a procedure", calls, {9}, "c c c", {12, 9, 9, 0}},
        // A run-time error stops at its line; nothing goes on from it, back goes to the stop
        // before it.
        {"a run-time error", dividing, {}, "n n n s b b", {4, 5, 6, 6, 6, 6, 5}},
        {"to a step number, back and on", multi_line_loop, {}, "=5 =2 =7 b =40",
         {4, 6, 5, 8, 5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        runner::Stepper st(checked(c.source), c.source);
        std::vector<int> lines;
        lines.push_back(st.start(runner::StepKind::into, c.breakpoints) ? st.line() : 0);
        for (int line : stops_for(st, c.keys, c.breakpoints)) lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
    }
}

}  // namespace
