// The course's engine in this process: the exercise reader (each form read, each mistake refused
// at its line), the keys, the matchers and the verdicts of small programs, the run's budget,
// the key wait and the errors, and the progress file.
#include "course.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "machine.h"
#include "parser.h"
#include "stepper.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

course::Exercise exercise(const std::string& checks, const std::string& head = "") {
    std::string text =
        "title = \"t\"\nstart = \"S.PAS\"\ntask = \"do it\"\nhints = [\"a\", \"b\"]\n" + head +
        checks;
    course::Exercise e;
    course::FormError error;
    EXPECT_TRUE(course::parse_exercise(text, "T.toml", "01-1", e, error)) << error.text();
    return e;
}

// ---- The reader ----

TEST(CourseReader, ReadsEveryFormOfExpectation) {
    course::Exercise e = exercise(R"(
steps = 5000
[[check]]
name = "all"
keys = "50<Enter>x<F1><Ctrl-C><lt><PgDn>"
clock = 2026-01-31T10:20:30
files = { "IN.TXT" = "one\ntwo\n" }
steps = 100
waits = true
expect = [
  { row = 3, text = "A" }, { row = 5, contains = "B" }, { row = 5, lacks = "C" },
  { row = 7, any = ["Y", "y"] }, { row = 9, number = 0.5, margin = 0.001 },
  { screen = true, contains = "W" }, { cell = [5, 10], char = "X", colour = 14, background = 1, blink = false },
  { cursor = [5, 10] }, { line = 2, text = "l" }, { line = -1, number = 3 },
  { output = true, lacks = "55" }, { file = "OUT.TXT", text = "w\n" }, { file = "OUT.TXT", line = 2, contains = "x" },
  { printer = true, contains = "Smith" }, { printer = true, line = 1, text = "p" }, { exit = 3 },
]
)");
    ASSERT_EQ(e.checks.size(), 1u);
    const course::Check& c = e.checks[0];
    EXPECT_EQ(e.steps, 5000);
    EXPECT_EQ(c.steps, 100);
    EXPECT_TRUE(c.waits);
    EXPECT_TRUE(c.clock_given);
    EXPECT_EQ(c.clock[0], 2026);
    EXPECT_EQ(c.clock[2], 31);
    EXPECT_EQ(c.clock[5], 30);
    ASSERT_EQ(c.files.size(), 1u);
    EXPECT_EQ(c.files[0].second, "one\ntwo\n");
    EXPECT_EQ(course::describe_keys(c.keys), "typed 50, Enter, x, F1, Ctrl-C, <, PgDn");
    ASSERT_EQ(c.keys.size(), 8u);
    EXPECT_EQ(c.keys[2].key.codes[0], 13);
    EXPECT_EQ(c.keys[4].key.count, 2);
    EXPECT_EQ(c.keys[4].key.codes[1], 59);
    EXPECT_EQ(c.keys[5].key.codes[0], 3);
    EXPECT_EQ(c.keys[6].key.codes[0], '<');
    ASSERT_EQ(c.expect.size(), 16u);
    using P = course::Expect::Place;
    using M = course::Expect::Match;
    const P places[] = {P::row,  P::row,     P::row,     P::row,  P::row,    P::screen,
                        P::cell, P::cursor,  P::line,    P::line, P::output, P::file,
                        P::file, P::printer, P::printer, P::exit};
    const M matches[] = {M::text,     M::contains, M::lacks, M::any,    M::number, M::contains,
                         M::cell,     M::cursor,   M::text,  M::number, M::lacks,  M::text,
                         M::contains, M::contains, M::text,  M::exit};
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(c.expect[i].place, places[i]) << i;
        EXPECT_EQ(c.expect[i].match, matches[i]) << i;
    }
    EXPECT_EQ(c.expect[4].margin, 0.001);
    EXPECT_EQ(*c.expect[6].character, 'X');
    EXPECT_EQ(*c.expect[6].colour, 14);
    EXPECT_FALSE(*c.expect[6].blink);
    EXPECT_EQ(c.expect[9].line, -1);
    EXPECT_EQ(c.expect[12].line, 2);
    EXPECT_EQ(c.expect[15].exit_code, 3);
}

struct BadFile {
    const char* what;
    const char* text;  // after a good head
    int line;          // of the whole file: the head is 4 lines
    const char* message;
};

// clang-format off
const BadFile bad_files[] = {
    {"not TOML", "[[check]\n", 5, ""},
    {"an unknown key", "colour = 3\n", 5, "unknown key 'colour' in an exercise"},
    {"a misspelt match", "[[check]]\nname = \"a\"\nexpect = [\n  { row = 1, contain = \"x\" },\n]\n", 8,
     "unknown key 'contain'"},
    {"two places", "[[check]]\nname = \"a\"\nexpect = [{ row = 1, cursor = [1, 1] }]\n", 7, "names one place"},
    {"no match", "[[check]]\nname = \"a\"\nexpect = [{ row = 1 }]\n", 7, "one of text, contains"},
    {"row off the screen", "[[check]]\nname = \"a\"\nexpect = [{ row = 26, text = \"x\" }]\n", 7, "from 1 to 25"},
    {"a cell off the screen", "[[check]]\nname = \"a\"\nexpect = [{ cell = [1, 81], char = \"x\" }]\n", 7, "off the screen"},
    {"a colour too big", "[[check]]\nname = \"a\"\nexpect = [{ cell = [1, 1], colour = 16 }]\n", 7, "0 to 15"},
    {"a screen matched exactly", "[[check]]\nname = \"a\"\nexpect = [{ screen = true, text = \"x\" }]\n", 7,
     "cannot be matched that way"},
    {"a margin alone", "[[check]]\nname = \"a\"\nexpect = [{ row = 1, text = \"x\", margin = 1 }]\n", 7,
     "'margin' goes with 'number'"},
    {"an unknown key name", "[[check]]\nname = \"a\"\nkeys = \"5<Entr>\"\nexpect = [{ exit = 0 }]\n", 7,
     "'<Entr>' is no key"},
    {"a line end in keys", "[[check]]\nname = \"a\"\nkeys = \"5\\n\"\nexpect = [{ exit = 0 }]\n", 7, "<Enter>"},
    {"two checks of one name", "[[check]]\nname = \"a\"\nexpect = [{ exit = 0 }]\n[[check]]\nname = \"a\"\n"
     "expect = [{ exit = 0 }]\n", 9, "two checks are named 'a'"},
    {"a file out of the run's folder", "[[check]]\nname = \"a\"\nfiles = { \"../x\" = \"\" }\n"
     "expect = [{ exit = 0 }]\n", 7, "no plain file name"},
    {"a written file out of it", "[[check]]\nname = \"a\"\nexpect = [{ file = \"/etc/passwd\", contains = \"x\" }]\n", 7,
     "no plain file name"},
    {"a bad clock", "[[check]]\nname = \"a\"\nclock = \"2026-02-30T10:00:00\"\nexpect = [{ exit = 0 }]\n", 7,
     "no date and time"},
    {"no expectations", "[[check]]\nname = \"a\"\nexpect = []\n", 7, "one or more"},
    {"no checks", "steps = 5\n", 1, "needs 'check'"},
    {"a wrong type", "steps = \"many\"\n[[check]]\nname = \"a\"\nexpect = [{ exit = 0 }]\n", 5, "whole number"},
};
// clang-format on

TEST(CourseReader, RefusesABadFileWithItsLineAndWhatIsWrong) {
    const std::string head =
        "title = \"t\"\nstart = \"S.PAS\"\ntask = \"do it\"\nhints = [\"a\", \"b\"]\n";
    for (const BadFile& b : bad_files) {
        SCOPED_TRACE(b.what);
        course::Exercise e;
        course::FormError error;
        EXPECT_FALSE(course::parse_exercise(head + b.text, "course/05-1.toml", "05-1", e, error));
        EXPECT_EQ(error.line, b.line) << error.text();
        EXPECT_NE(error.text().find("course/05-1.toml:" + std::to_string(b.line) + ": "),
                  std::string::npos)
            << error.text();
        EXPECT_NE(error.message.find(b.message), std::string::npos) << error.text();
    }
    // Hints: two or three.
    course::Exercise e;
    course::FormError error;
    EXPECT_FALSE(course::parse_exercise(
        "title = \"t\"\nstart = \"S.PAS\"\ntask = \"x\"\nhints = [\"only one\"]\n", "f", "01-1", e,
        error));
    EXPECT_EQ(error.line, 4);
}

TEST(CourseReader, SaysTheKeysAsTheLearnerTypedThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"Ada Quill<Enter>", "typed Ada Quill, Enter"},
        {"1 2<Enter>3<Enter>", "typed 1 2, Enter, 3, Enter"},
        {"a  b", "typed a  b"},
        {" x <Enter>", "typed Space, x, Space, Enter"},
        {"5<Enter> ", "typed 5, Enter, Space"},
        {"a<Space>b", "typed a, Space, b"},  // a key named is said by its name
    };
    for (const auto& [keys, said] : cases) {
        std::vector<course::Key> k;
        std::string error;
        ASSERT_TRUE(course::parse_keys(keys, k, error)) << error;
        EXPECT_EQ(course::describe_keys(k), said) << keys;
    }
}

TEST(CourseReader, ATasksParagraphsRunOnAndItsExamplesStayLines) {
    const std::string long1(60, 'a'), long2(55, 'b');
    const std::pair<std::string, std::string> cases[] = {
        {long1 + "\n" + long2 + "\nend.\n", long1 + " " + long2 + " end.\n"},
        {long1 + "\n\n3\n2\n1\n", long1 + "\n\n3\n2\n1\n"},       // an empty line ends it
        {long1 + "\n    The Average is 120\n", long1 + "\n    The Average is 120\n"},
        {"Short line.\nAnother.", "Short line.\nAnother."},             // under 50: as it is
        {long1 + "\r\n" + long2 + "\r\n", long1 + " " + long2 + "\n"},  // CR LF
    };
    for (const auto& [task, shown] : cases) EXPECT_EQ(course::task_paragraphs(task), shown) << task;
}

TEST(CourseReader, FindsTheExercisesInTheCoursesOrder) {
    fs::path dir = fs::temp_directory_path() / ("course_names_" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const char* n :
         {"02-1.toml", "01-10.toml", "01-2.toml", "1-1.toml", "01-x.toml", "notes.txt"})
        std::ofstream(dir / n) << "";
    EXPECT_EQ(course::exercise_names(dir.string()),
              (std::vector<std::string>{"01-2", "01-10", "02-1"}));
    fs::remove_all(dir);
}

TEST(CourseReader, AStartingCopyIsNeverMadeOverOneAndAMissingDataFileIsSaid) {
    fs::path dir = fs::temp_directory_path() / ("course_copy_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    course::Exercise e = exercise("[[check]]\nname = \"c\"\nexpect = [{ exit = 0 }]\n",
                                  "data = [\"FACTOR.DAT\", \"NONE.DAT\"]\n");
    e.start = "ASK.PAS";
    std::string copy, problem;
    std::vector<std::string> warnings;
    ASSERT_TRUE(course::start_copy(e, {COURSE_FIXTURE, ""}, dir.string(), copy, problem, warnings))
        << problem;
    EXPECT_EQ(copy, (dir / "01-1.PAS").string());
    EXPECT_EQ(contents(copy), contents(fs::path(COURSE_FIXTURE) / "ASK.PAS"));
    EXPECT_TRUE(fs::exists(dir / "FACTOR.DAT"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("NONE.DAT"), std::string::npos) << warnings[0];
    // Again over the learner's text: kept.
    std::ofstream(copy) << "mine";
    warnings.clear();
    ASSERT_TRUE(course::start_copy(e, {COURSE_FIXTURE, ""}, dir.string(), copy, problem, warnings));
    EXPECT_EQ(contents(copy), "mine");
    fs::remove_all(dir);
}

// ---- Checks of small programs ----

class CourseCheck : public ::testing::Test {
  protected:
    course::Verdict run(const course::Exercise& e, const std::string& source) {
        course::CheckOptions options;
        options.folders.course = COURSE_FIXTURE;
        options.source_name = "P.PAS";
        return course::check_source(e, source, options);
    }
};

const char* screen_program =
    "program p;\nvar n : integer;\nbegin\n  clear_screen;\n  move_cursor(1, 3);\n"
    "  write('How many? ');\n  readln(n);\n  set_text_colour(14);\n  move_cursor(5, 5);\n"
    "  write('Twice: ', 2 * n);\n  set_text_colour(7);\n  move_cursor(1, 7);\nend.\n";

struct Case {
    const char* what;
    const char* source;  // nullptr: screen_program
    const char* check;   // the [[check]]'s lines after its name
    bool passes;
    const char* verdict;  // lines the verdict holds
};

// clang-format off
const Case cases[] = {
    {"a row exactly", nullptr, "keys = \"21<Enter>\"\nexpect = [{ row = 5, text = \"    Twice: 42\" }]", true, "1 of 1 check passes"},
    {"a row that differs: its column, and the step that wrote it", nullptr,
     "keys = \"21<Enter>\"\nexpect = [{ row = 5, text = \"    Twice: 43\" }]", false,
     "  given:    typed 21, Enter\n  at:       row 5, column 13\n  expected: \"    Twice: 43\"\n"
     "  found:    \"    Twice: 42\"\n  written:  at step "},
    {"contains, lacks, any, number", nullptr,
     "keys = \"21<Enter>\"\nexpect = [{ row = 5, contains = \"Twice\" }, { row = 3, lacks = \"Thrice\" },\n"
     "{ row = 5, any = [\"x\", \"    Twice: 42\"] }, { row = 5, number = 41.9, margin = 0.2 }]", true, "1 of 1"},
    {"a number out of its margin", nullptr,
     "keys = \"21<Enter>\"\nexpect = [{ row = 5, number = 41, margin = 0.5 }]", false,
     "expected: the number 41 (within 0.5)\n  found:    42 in \"    Twice: 42\""},
    {"any of several, none there", nullptr,
     "keys = \"21<Enter>\"\nexpect = [{ row = 5, any = [\"a\", \"b\"] }]", false, "expected: one of \"a\", \"b\""},
    {"the screen lacks a text it has", nullptr,
     "keys = \"21<Enter>\"\nexpect = [{ screen = true, lacks = \"many\" }]", false, "at:       row 3, column 5"},
    {"a cell's colour", nullptr,
     "keys = \"21<Enter>\"\nexpect = [{ cell = [5, 5], char = \"T\", colour = 14, background = 0 }, { cell = [3, 1], colour = 7 }]",
     true, "1 of 1"},
    {"a cell's colour that differs", nullptr,
     "keys = \"21<Enter>\"\nexpect = [{ cell = [5, 5], colour = 12 }]", false,
     "at:       row 5, column 5\n  expected: char 'T', colour 12, background 0, not blinking\n"
     "  found:    char 'T', colour 14, background 0, not blinking\n  written:  at step"},
    {"a cell the clear wrote last", nullptr,
     "keys = \"21<Enter>\"\nexpect = [{ cell = [20, 1], char = \"x\" }]", false, "written:  at step 1 (line 4)\n"},
    {"a cell never written", "program p;\nbegin\n  write('y');\nend.\n",
     "expect = [{ cell = [20, 1], char = \"x\" }]", false, "written:  never"},
    {"a row's writer after the screen scrolled",
     "program p;\nvar i : integer;\nbegin\n  for i := 1 to 24 do writeln('a');\n  writeln('b');\n  writeln('c');\n"
     "  write(chr(7));\nend.\n",
     "expect = [{ row = 23, text = \"x\" }]", false, "found:    \"b\"\n  written:  at step 25 (line 5)\n"},
    {"the cursor", nullptr, "keys = \"21<Enter>\"\nexpect = [{ cursor = [7, 1] }]", true, "1 of 1"},
    {"the cursor elsewhere", nullptr, "keys = \"21<Enter>\"\nexpect = [{ cursor = [7, 2] }]", false,
     "at:       the cursor\n  expected: row 7, column 2\n  found:    row 7, column 1"},
    {"a key wait after the last key", nullptr, "keys = \"2\"\nexpect = [{ exit = 0 }]", false,
     "  waited for a key after the check's last one, at line 7"},
    {"a wait that is asked for, and the screen then", nullptr,
     "keys = \"2\"\nwaits = true\nexpect = [{ row = 3, text = \"How many? 2\" }]", true, "1 of 1"},
    {"an end where a wait is asked for", nullptr,
     "keys = \"2<Enter>\"\nwaits = true\nexpect = [{ exit = 0 }]", false, "ended instead of waiting"},
    {"a key looked for with none left: a wait", "program p;\nbegin\n  write('Press a key');\n  repeat\n  until key_pressed;\nend.\n",
     "expect = [{ exit = 0 }]", false, "  waited for a key after the check's last one, at line 5"},
    {"a key looked for, the wait asked for", "program p;\nbegin\n  write('Press a key');\n  repeat\n  until key_pressed;\nend.\n",
     "waits = true\nexpect = [{ row = 1, text = \"Press a key\" }]", true, "1 of 1"},
    {"a key looked for, and given", "program p;\nbegin\n  repeat\n  until key_pressed;\n  write(read_key);\n  write(read_key);\nend.\n",
     "keys = \"<Home>\"\nexpect = [{ cell = [1, 1], char = 0 }, { cell = [1, 2], char = 71 }]", true, "1 of 1"},
    {"typed lines to the end of the input: a Ctrl-Z line",
     "program p;\nvar s : string;\nbegin\n  while not eof do\n  begin\n    readln(s);\n    writeln('got ', s);\n"
     "  end;\n  writeln('end');\nend.\n",
     "keys = \"a<Enter>b<Enter><Ctrl-Z><Enter>\"\nexpect = [{ line = 2, text = \"got b\" }, { line = -1, text = \"end\" }]",
     true, "1 of 1"},
    {"the budget: an endless loop", "program p;\nbegin\n  while true do;\nend.\n",
     "steps = 20000\nexpect = [{ exit = 0 }]", false, "  did not finish after 20000 steps"},
    {"a run-time error", "program p;\nvar a : integer;\nbegin\n  a := 0;\n  writeln(1 div a);\nend.\n",
     "expect = [{ output = true, contains = \"x\" }]", false, "stopped with run-time error 200 at line 5"},
    {"a run-time error a check expects", "program p;\nvar a : integer;\nbegin\n  a := 0;\n  writeln(1 div a);\nend.\n",
     "expect = [{ exit = 200 }]", true, "1 of 1"},
    {"a program with errors", "program p;\nbegin\n  writeln(countr);\nend.\n", "expect = [{ exit = 0 }]", false,
     "The program has errors, so nothing ran:\nP.PAS:3:11: error: unknown name 'countr'"},
    {"plain output lines", "program p;\nbegin\n  writeln('one');\n  writeln('two ', 2);\n  halt(4);\nend.\n",
     "expect = [{ line = 1, text = \"one\" }, { line = -1, number = 2 }, { output = true, contains = \"two\" },\n"
     "{ output = true, lacks = \"three\" }, { exit = 4 }]", true, "1 of 1"},
    {"an output line that differs, and its writer", "program p;\nbegin\n  writeln('one');\n  writeln('tow');\nend.\n",
     "expect = [{ line = 2, text = \"two\" }]", false,
     "at:       the output, line 2, column 2\n  expected: \"two\"\n  found:    \"tow\"\n  written:  at step 2 (line 4)"},
    {"a line past the output's end", "program p;\nbegin\n  writeln('one');\nend.\n",
     "expect = [{ line = 3, text = \"x\" }]", false, "found:    only 1 line"},
    {"an exit code", "program p;\nbegin\n  halt(3);\nend.\n", "expect = [{ exit = 0 }]", false,
     "at:       the exit code\n  expected: 0\n  found:    3"},
    {"a file written, its lines and its whole text",
     "program p;\nvar f : text;\nbegin\n  open_for_writing(f, 'out.txt');\n  writeln(f, 'a');\n  writeln(f, 'b 7');\n"
     "  close_file(f);\nend.\n",
     "expect = [{ file = \"OUT.TXT\", text = \"a\\nb 7\\n\" }, { file = \"OUT.TXT\", line = 2, number = 7 }]", true, "1 of 1"},
    {"the printer", "program p;\nbegin\n  writeln(printer, 'To: Smith');\n  writeln(printer, 'Dear Sir');\nend.\n",
     "expect = [{ printer = true, contains = \"Smith\" }, { printer = true, line = 2, text = \"Dear Sir\" }]", true, "1 of 1"},
    {"the printer of the next run, its own", "program p;\nbegin\n  writeln(printer, 'To: Jones');\nend.\n",
     "expect = [{ printer = true, lacks = \"Smith\" }, { printer = true, line = -1, text = \"To: Jones\" }]", true, "1 of 1"},
    {"a file not written", "program p;\nbegin\nend.\n", "expect = [{ file = \"OUT.TXT\", contains = \"a\" }]", false,
     "found:    no such file"},
    {"a file a check puts beside the run, and the data file",
     "program p;\nvar f : text;\n  s : string;\n  n : integer;\nbegin\n  open_for_reading(f, 'IN.TXT');\n  readln(f, s);\n"
     "  close_file(f);\n  open_for_reading(f, 'FACTOR.DAT');\n  readln(f, n);\n  writeln(s, n);\nend.\n",
     "files = { \"IN.TXT\" = \"got \" }\nexpect = [{ line = 1, text = \"got 3\" }]", true, "1 of 1"},
    {"what the check's files held, said", "program p;\nbegin\nend.\n",
     "files = { \"A.TXT\" = \"10\\r\\n25\\n\", \"B.TXT\" = \"\", \"C.TXT\" = \"x\\ny\\nz\\nw\\nv\\nu\\nt\\n\" }\n"
     "expect = [{ line = 1, text = \"x\" }]", false,
     "given:    typed nothing; A.TXT beside it, its lines \"10\", \"25\"; B.TXT beside it, empty; C.TXT beside it (7 lines)\n"},
};
// clang-format on

TEST_F(CourseCheck, EachMatchAndEachWayARunEnds) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        course::Exercise e = exercise(std::string("[[check]]\nname = \"it\"\n") + c.check + "\n",
                                      "data = [\"FACTOR.DAT\"]\n");
        course::Verdict v = run(e, c.source ? c.source : screen_program);
        EXPECT_EQ(v.all_passed(), c.passes);
        std::string text = course::verdict_text(e, v);
        EXPECT_NE(text.find(c.verdict), std::string::npos) << text;
        if (!c.passes) {
            EXPECT_EQ(v.first_failing, 0);
        }
    }
}

TEST_F(CourseCheck, TheVerdictCountsAndShowsTheFirstFailure) {
    course::Exercise e = exercise(
        "[[check]]\nname = \"first\"\nkeys = \"1<Enter>\"\nexpect = [{ row = 5, contains = \"2\" "
        "}]\n"
        "[[check]]\nname = \"second\"\nkeys = \"50<Enter>\"\nexpect = [{ row = 5, contains = "
        "\"99\" }]\n"
        "[[check]]\nname = \"third\"\nkeys = \"3<Enter>\"\nexpect = [{ row = 5, contains = \"7\" "
        "}]\n"
        "[[check]]\nname = \"fourth\"\nkeys = \"4<Enter>\"\nexpect = [{ row = 5, contains = \"8\" "
        "}]\n");
    course::Verdict v = run(e, screen_program);
    EXPECT_EQ(v.passed, 2);
    EXPECT_EQ(v.first_failing, 1);
    std::string text = course::verdict_text(e, v);
    EXPECT_EQ(text.substr(0, text.find('\n')), "2 of 4 checks pass");
    EXPECT_NE(text.find("failed: second\n  given:    typed 50, Enter\n  at:       row 5\n"
                        "  expected: a text containing \"99\"\n  found:    \"    Twice: 100\"\n"),
              std::string::npos)
        << text;
    // For the editor: the failing check's keys and the step to stop at.
    ASSERT_EQ(v.failing_keys.size(), 3u);
    EXPECT_EQ(v.failing_keys[0].codes[0], '5');
    EXPECT_EQ(v.failing_keys[2].codes[0], 13);
    EXPECT_GT(v.failing_step, 0u);
    EXPECT_EQ(v.failing_step, v.checks[1].step);
    EXPECT_EQ(v.checks[1].step_line, 10);  // the write of 'Twice: '
}

TEST_F(CourseCheck, AWriteWhoseStepIsNotFoundIsNeverSaidNeverWritten) {
    // The record names the writer's line; without its step (not looked for here), the
    // verdict says the line, never "the program did not write there".
    course::Exercise e = exercise(
        "[[check]]\nname = \"twice\"\nkeys = \"21<Enter>\"\nexpect = [{ row = 5, text = \"    "
        "Twice: 43\" }]\n[[check]]\nname = \"empty\"\nkeys = \"21<Enter>\"\n"
        "expect = [{ row = 20, text = \"x\" }]\n");
    course::CheckOptions options;
    options.source_name = "P.PAS";
    options.step_of_writer = false;
    course::Verdict v = course::check_source(e, screen_program, options);
    std::string text = course::verdict_text(e, v);
    EXPECT_NE(text.find("  written:  at line 10\n"), std::string::npos) << text;
    EXPECT_EQ(v.failing_step, 0u);
    // A place nothing wrote (no clear_screen either): said so.
    e.checks.erase(e.checks.begin());
    v = run(e, "program p;\nbegin\n  write('a');\nend.\n");
    text = course::verdict_text(e, v);
    EXPECT_NE(text.find("  written:  never (the program did not write there)"), std::string::npos)
        << text;
}

TEST_F(CourseCheck, TheFailingStepIsWhereAStepperStopsWithTheChecksKeys) {
    // As the editor replays it: the check's keys and clock as a script, a stepped run stopped
    // at the verdict's step, in a folder made ready as the check's was.
    course::Exercise e = exercise(
        "[[check]]\nname = \"twice\"\nkeys = \"21<Enter>\"\nexpect = [{ row = 5, text = \"    "
        "Twice: 43\" }]\n");
    course::Verdict v = run(e, screen_program);
    ASSERT_EQ(v.first_failing, 0);
    ASSERT_GT(v.failing_step, 0u);
    fs::path folder = fs::temp_directory_path() / ("course_replay_" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::string problem;
    ASSERT_TRUE(course::prepare_check_folder(e, 0, {}, folder.string(), problem)) << problem;
    runner::CheckResult compiled = runner::check_program(screen_program, "P.PAS");
    ScriptedRun script = course::replay_script(e, 0);
    set_scripted_run(&script);
    runner::StepControl step;
    step.stop_at = v.failing_step;
    runner::Machine m;
    m.program = &compiled.program;
    m.step = &step;
    runner::RunOutcome outcome{runner::RunEnd::normal};
    EXPECT_FALSE(runner::resume_machine(m, outcome, true));  // stopped, not ended
    EXPECT_EQ(step.steps, v.failing_step);
    EXPECT_EQ(runner::line_at(m), v.checks[0].step_line);
    EXPECT_EQ(script.next, 3u);  // the keys typed so far: the whole line was read
    // Run on to the end: the keys are enough.
    step.stop_at = UINT64_MAX;
    step.stopped = false;
    EXPECT_TRUE(runner::resume_machine(m, outcome, false));
    EXPECT_EQ(outcome.end, runner::RunEnd::normal);
    runner::tidy_after_run(m);
    set_scripted_run(nullptr);
    fs::remove_all(folder);
}

TEST_F(CourseCheck, TheFailingStepOfAProgramThatReadsAFileIsTheWritesStep) {
    // A stepped run hands back after each file operation (for the stepper's checkpoint); the
    // step of the write must still be the write's, not the step after the file was opened.
    const char* lister =
        "program p;\nvar f : text;\n    l : string;\nbegin\n  clear_screen;\n"
        "  open_for_reading(f, 'IN.TXT');\n  while not eof(f) do\n  begin\n"
        "    readln(f, l);\n    writeln('line ', l);\n  end;\n  close_file(f);\nend.\n";
    course::Exercise e = exercise(
        "[[check]]\nname = \"c\"\nfiles = { \"IN.TXT\" = \"a\\nb\\nc\\n\" }\n"
        "expect = [{ screen = true, lacks = \"line c\" }]\n");
    course::Verdict v = run(e, lister);
    ASSERT_EQ(v.first_failing, 0);
    EXPECT_EQ(v.checks[0].step_line, 10);
    ASSERT_GT(v.failing_step, 0u);
    // The stepper, run to that step in a folder made as the check's, is at that write, with
    // the third line read.
    fs::path folder = fs::temp_directory_path() / ("course_file_step_" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::string problem;
    ASSERT_TRUE(course::prepare_check_folder(e, 0, {}, folder.string(), problem)) << problem;
    fs::path was = fs::current_path();
    fs::current_path(folder);
    ScriptedRun script = course::replay_script(e, 0);
    set_scripted_run(&script);
    {
        runner::Stepper stepper(runner::check_program(lister, "P.PAS").program, lister);
        EXPECT_TRUE(stepper.run_to_step(v.failing_step, {}));
        EXPECT_EQ(stepper.line(), 10);
        std::string l;
        for (const runner::VariableView& var : stepper.variables())
            if (var.name == "l") l = var.value;
        EXPECT_EQ(l, "'c'");
    }
    set_scripted_run(nullptr);
    fs::current_path(was);
    fs::remove_all(folder);
}

// The editor's replay in a Stepper: the script set aside between steps (while the editor reads
// its own keys) and taken up again where it was, the rest of a typed line still there; and a
// step back replays the keys already given, not the script's next ones.
struct Replayed {
    ScriptedRun script;
    runner::Stepper stepper;
    Replayed(const char* source, const char* keys)
        : script(course::replay_script(exercise(std::string("[[check]]\nname = \"c\"\nkeys = \"") +
                                                keys + "\"\nexpect = [{ exit = 0 }]\n"),
                                       0)),
          stepper(runner::check_program(source, "P.PAS").program, source) {
        set_scripted_run(&script);
        suspend_scripted_run();
    }
    ~Replayed() {
        resume_scripted_run(&script);
        set_scripted_run(nullptr);
    }
    template <class F>
    bool stepped(F&& what) {
        resume_scripted_run(&script);
        bool stopped = what();
        suspend_scripted_run();
        return stopped;
    }
    bool over() {
        return stepped([&] { return stepper.step(runner::StepKind::over, {}); });
    }
    std::string value_of(const std::string& name) {
        for (const runner::VariableView& v : stepper.variables())
            if (v.name == name) return v.value;
        return "?";
    }
};

TEST_F(CourseCheck, AReplayedCheckStepsOnAndBackWithTheScriptSetAsideBetweenSteps) {
    {
        // Two numbers on one line, read one a statement: the line's rest waits between steps.
        Replayed r(
            "program p;\nvar a, b : integer;\nbegin\n  read(a);\n  read(b);\n"
            "  writeln(a + b);\nend.\n",
            "1 2<Enter>");
        ASSERT_TRUE(r.stepped([&] { return r.stepper.start(runner::StepKind::into, {}); }));
        for (int n = 0; n < 10 && r.stepper.line() != 6; ++n) ASSERT_TRUE(r.over());
        ASSERT_EQ(r.stepper.line(), 6);
        EXPECT_FALSE(r.stepper.broken());
        EXPECT_EQ(r.value_of("b"), "2");
        EXPECT_FALSE(r.stepped([&] { return r.stepper.step(runner::StepKind::run, {}); }));
        EXPECT_EQ(r.stepper.outcome().end, runner::RunEnd::normal);
    }
    {
        // Back over a line read, and on again: the same line, from the log.
        Replayed r(
            "program p;\nvar a, b : integer;\nbegin\n  readln(a);\n  readln(b);\n"
            "  writeln(a + b);\nend.\n",
            "1<Enter>2<Enter>");
        ASSERT_TRUE(r.stepped([&] { return r.stepper.start(runner::StepKind::into, {}); }));
        for (int n = 0; n < 10 && r.stepper.line() != 6; ++n) ASSERT_TRUE(r.over());
        ASSERT_EQ(r.stepper.line(), 6);
        ASSERT_TRUE(r.stepped([&] { return r.stepper.back(); }));
        EXPECT_EQ(r.stepper.line(), 5);
        ASSERT_TRUE(r.over());
        EXPECT_EQ(r.stepper.line(), 6);
        EXPECT_FALSE(r.stepper.broken());
        EXPECT_EQ(r.value_of("b"), "2");
    }
    {
        // Back into the middle of a typed line, and on again: the second read takes the line's
        // rest as it did the first time.
        Replayed r(
            "program p;\nvar a, b : integer;\nbegin\n  read(a);\n  read(b);\n"
            "  writeln(a + b);\nend.\n",
            "1 2<Enter>");
        ASSERT_TRUE(r.stepped([&] { return r.stepper.start(runner::StepKind::into, {}); }));
        for (int n = 0; n < 10 && r.stepper.line() != 6; ++n) ASSERT_TRUE(r.over());
        ASSERT_EQ(r.stepper.line(), 6);
        ASSERT_TRUE(r.stepped([&] { return r.stepper.back(); }));
        EXPECT_EQ(r.stepper.line(), 5);
        EXPECT_EQ(r.value_of("a"), "1");
        ASSERT_TRUE(r.over());
        EXPECT_EQ(r.stepper.line(), 6);
        EXPECT_FALSE(r.stepper.broken());
        EXPECT_EQ(r.value_of("b"), "2");
    }
}

TEST_F(CourseCheck, EveryRunStartsAlikeAndLeavesTheConsoleAsItWas) {
    // The attribute and the window a run leaves are not the next one's.
    const char* leaves_colour =
        "program p;\nbegin\n  set_background_colour(4);\n  set_window(10, 10, 20, 12);\n"
        "  write(random(1000));\nend.\n";
    course::Exercise e = exercise(
        "[[check]]\nname = \"a\"\nexpect = [{ cell = [10, 10], background = 4 }]\n"
        "[[check]]\nname = \"b\"\nexpect = [{ cell = [10, 10], background = 4 }]\n");
    course::Verdict v1 = run(e, leaves_colour);
    course::Verdict v2 = run(e, leaves_colour);
    EXPECT_TRUE(v1.all_passed()) << course::verdict_text(e, v1);
    EXPECT_TRUE(v2.all_passed());
    // Nothing typed for one run is left for the next.
    course::Exercise typed = exercise(
        "[[check]]\nname = \"a\"\nkeys = \"abc<Enter>\"\nexpect = [{ line = 1, text = \"[a]\" }]\n"
        "[[check]]\nname = \"b\"\nkeys = \"z<Enter>\"\nexpect = [{ line = 1, text = \"[z]\" }]\n");
    course::Verdict t =
        run(typed, "program p;\nvar c : char;\nbegin\n  read(c);\n  writeln('[', c, ']');\nend.\n");
    EXPECT_TRUE(t.all_passed()) << course::verdict_text(typed, t);
    // The same random numbers every run.
    course::Exercise r =
        exercise("[[check]]\nname = \"r\"\nexpect = [{ row = 1, text = \"x\" }]\n");
    std::string a =
        run(r, "program p;\nbegin\n  randomize;\n  write(random(30000));\nend.\n").checks[0].found;
    std::string b =
        run(r, "program p;\nbegin\n  randomize;\n  write(random(30000));\nend.\n").checks[0].found;
    EXPECT_EQ(a, b);
    // Another clock, other numbers.
    course::Exercise later = exercise(
        "[[check]]\nname = \"r\"\nclock = \"2027-03-09T08:00:01\"\nexpect = [{ row = 1, text = "
        "\"x\" }]\n");
    EXPECT_NE(run(later, "program p;\nbegin\n  randomize;\n  write(random(30000));\nend.\n")
                  .checks[0]
                  .found,
              a);
}

// ---- Progress ----

TEST(CourseProgress, PassesAreWrittenWholeAndADamagedFileIsKeptAside) {
    fs::path dir = fs::temp_directory_path() / ("course_progress_" + std::to_string(getpid()));
    fs::remove_all(dir);
    std::string path = (dir / "state" / "progress").string();
    std::string error, aside;
    EXPECT_TRUE(course::read_progress(path, aside).passed.empty());
    ASSERT_TRUE(course::record_pass(path, "02-1", "2026-01-31", error)) << error;
    ASSERT_TRUE(course::record_pass(path, "01-2", "2026-02-01", error));
    ASSERT_TRUE(course::record_pass(path, "02-1", "2026-03-01", error));  // once only
    EXPECT_EQ(contents(path), "02-1 2026-01-31\n01-2 2026-02-01\n");
    // Nothing left of the writing beside it.
    int files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir / "state")) ++files;
    EXPECT_EQ(files, 1);
    course::Progress p = course::read_progress(path, aside);
    EXPECT_TRUE(p.has("01-2"));
    EXPECT_FALSE(p.has("03-1"));
    EXPECT_TRUE(aside.empty());

    std::ofstream(path) << "02-1 2026-01-31\n\x01garbage\n";
    p = course::read_progress(path, aside);
    EXPECT_TRUE(p.passed.empty());
    EXPECT_EQ(aside, path + ".damaged");
    EXPECT_EQ(contents(aside), "02-1 2026-01-31\n\x01garbage\n");
    EXPECT_FALSE(fs::exists(path));
    // A second damaged file does not replace the first one kept.
    std::ofstream(path) << "nonsense\n";
    (void)course::read_progress(path, aside);
    EXPECT_EQ(aside, path + ".damaged.1");
    EXPECT_EQ(contents(path + ".damaged"), "02-1 2026-01-31\n\x01garbage\n");
    // A pass over a damaged file: moved aside and said to the caller, then written anew.
    std::ofstream(path) << "nonsense\n";
    ASSERT_TRUE(course::record_pass(path, "03-1", "2026-04-01", error, &aside)) << error;
    EXPECT_EQ(aside, path + ".damaged.2");
    EXPECT_EQ(contents(path), "03-1 2026-04-01\n");
    // One that cannot be moved aside (every name taken) is never written over.
    for (int i = 3; i < 1000; ++i) std::ofstream(path + ".damaged." + std::to_string(i)) << "";
    std::ofstream(path) << "kept\n";
    EXPECT_FALSE(course::record_pass(path, "04-1", "2026-05-01", error, &aside));
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    EXPECT_EQ(contents(path), "kept\n");
    fs::remove_all(dir);
}

TEST(CourseProgress, PassesRecordedAtOnceAreAllKept) {
    // The editor and a watcher may record at the same moment: each read, change and write is
    // the folder's alone, so no pass is written over by another's copy of the file.
    fs::path dir = fs::temp_directory_path() / ("course_at_once_" + std::to_string(getpid()));
    fs::remove_all(dir);
    std::string path = (dir / "state" / "progress").string();
    constexpr int writers = 24, each = 6;
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        pid_t pid = fork();
        if (pid == 0) {
            std::string error;
            bool all = true;
            for (int k = 0; k < each; ++k)
                all = course::record_pass(path, std::to_string(10 + w) + "-" + std::to_string(k + 1),
                                          "2026-01-31", error) && all;
            _exit(all ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string aside;
    EXPECT_EQ(course::read_progress(path, aside).passed.size(), size_t(writers * each));
    EXPECT_TRUE(aside.empty());
    fs::remove_all(dir);
}

TEST(CourseProgress, OnlyLinesOfTheFormAreTaken) {
    fs::path dir = fs::temp_directory_path() / ("course_form_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string path = (dir / "progress").string();
    const struct {
        const char* line;
        bool taken;
    } rows[] = {
        {"01-1 2026-01-31", true},   {"12-10 2026-01-31", true}, {"1-1 2026-01-31", false},
        {"01- 2026-01-31", false},   {"0a-1 2026-01-31", false}, {"01-1 2026-1-31", false},
        {"01-1  2026-01-31", false}, {"01-1 2026-01-31 ", false}, {"01-1 2026-01-311", false},
        {"01-1", false},             {"01-1 ", false},
    };
    for (const auto& row : rows) {
        std::ofstream(path, std::ios::trunc) << row.line << "\n";
        std::string aside;
        course::Progress p = course::read_progress(path, aside);
        EXPECT_EQ(!p.passed.empty(), row.taken) << '"' << row.line << '"';
        EXPECT_EQ(aside.empty(), row.taken) << '"' << row.line << '"';
        fs::remove(aside.empty() ? path : aside);
    }
    fs::remove_all(dir);
}

}  // namespace
