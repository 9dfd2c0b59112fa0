// The course's benchmarks: one check of an exercise, a whole exercise, the record of writes
// (a failing check's run again with it on, against the same run with it off), in this process
// as the editor and the page call it; and every solution of a course through the command
// (course check --solutions). Arguments: the number of runs (default 7), the course program,
// the course folder whose solutions are run.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "course.h"
#include "table.h"

namespace {

using bench::add;
using bench::Clock;
using bench::ms_since;
using bench::Series;

int runs = 7;

void need(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "benchmark step failed: %s\n", what.c_str());
        std::exit(1);
    }
}

course::Exercise exercise(const std::string& text) {
    course::Exercise e;
    course::FormError error;
    need(course::parse_exercise(text, "bench.toml", "01-1", e, error), error.text());
    return e;
}

const std::string head = "title = \"t\"\nstart = \"S.PAS\"\ntask = \"t\"\nhints = [\"a\", \"b\"]\n";

// A learner's program of the disk's kind: a question, a loop that draws and counts, a total.
const char* program =
    "program p;\nvar n, i, j, total : integer;\nbegin\n  clear_screen;\n  move_cursor(1, 2);\n"
    "  write('How many rows? ');\n  readln(n);\n  total := 0;\n  for i := 1 to n do\n"
    "  begin\n    move_cursor(1, 3 + i mod 20);\n    for j := 1 to 60 do\n    begin\n"
    "      write(chr(65 + (i + j) mod 26));\n      total := total + 1;\n    end;\n  end;\n"
    "  move_cursor(1, 24);\n  write('Letters: ', total);\nend.\n";

std::string check_text(const std::string& name, int rows, const std::string& expected) {
    return "[[check]]\nname = \"" + name + "\"\nkeys = \"" + std::to_string(rows) +
           "<Enter>\"\nexpect = [{ row = 2, contains = \"rows\" }, { row = 24, text = \"" +
           expected + "\" }]\n";
}

double time_check(const course::Exercise& e, bool find_steps, bool& passed,
                  bool step_of_writer = true) {
    course::CheckOptions options;
    options.find_steps = find_steps;
    options.step_of_writer = step_of_writer;
    Clock::time_point start = Clock::now();
    course::Verdict v = course::check_source(e, program, options);
    double ms = ms_since(start);
    passed = v.all_passed();
    return ms;
}

void checks() {
    course::Exercise one = exercise(head + check_text("one", 200, "Letters: 12000"));
    std::string five;
    for (int i = 1; i <= 5; ++i)
        five += check_text("rows " + std::to_string(i * 40), i * 40,
                           "Letters: " + std::to_string(i * 40 * 60));
    course::Exercise whole = exercise(head + five);
    // A heavy run whose last row is wrong: the record is asked for it.
    course::Exercise failing = exercise(head + check_text("fails", 500, "Letters: 1"));
    Series s1, s5, off, on, step;
    bool passed = false;
    for (int i = 0; i < runs; ++i) {
        s1.values.push_back(time_check(one, true, passed));
        need(passed, "one check passes");
        s5.values.push_back(time_check(whole, true, passed));
        need(passed, "the whole exercise passes");
        double plain = time_check(failing, false, passed);
        need(!passed, "the failing check fails");
        double recorded = time_check(failing, true, passed, false);
        double both = time_check(failing, true, passed);
        off.values.push_back(plain);
        on.values.push_back(recorded - plain);  // the run again with the record on
        step.values.push_back(both - recorded);  // stepped to the wrong row's writer
    }
    char goal[32];
    add("one check (12,000 cells drawn)", s1, "ms", "<= 50 ms",
        s1.median() <= 50 ? "met" : "MISSED");
    add("a whole exercise (5 checks)", s5, "ms", "<= 150 ms",
        s5.median() <= 150 ? "met" : "MISSED");
    add("a run with the record of writes off", off, "ms");
    std::snprintf(goal, sizeof goal, "<= 1.2 x off");
    add("the same run with it on", on, "ms", goal,
        bench::ratio_verdict(on.median(), off.median(), 1.2));
    add("then stepped to the wrong row's writer", step, "ms");
}

void solutions(const char* course_program, const char* folder) {
    Series s;
    for (int i = 0; i < runs; ++i) {
        Clock::time_point start = Clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            if (!freopen("/dev/null", "w", stdout)) _exit(127);
            execl(course_program, course_program, "check", "--solutions", folder, (char*)nullptr);
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        s.values.push_back(ms_since(start));
        need(WIFEXITED(status) && WEXITSTATUS(status) == 0,
             std::string("every verdict right in ") + folder);
    }
    add(std::string("every solution of ") + folder, s, "ms", "<= 10000 ms",
        s.median() <= 10000 ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) runs = std::atoi(argv[1]);
    if (runs < 1) runs = 1;
    checks();
    if (argc > 3) solutions(argv[2], argv[3]);
    bench::print_table();
    return 0;
}
