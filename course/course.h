// The course: exercises on the disk's listings, each judged by what the program does. An
// exercise file (NN-K.toml, docs/course.md) gives a task, hints and checks; a check runs the
// learner's program through the runner, headless, with typed keys, a frozen clock and files
// beside it, and matches the screen, the plain output, files, the printer and the exit code.
//
// This header is what the command line (main.cpp), the editor and the page call. Nothing here
// takes the terminal: a check runs on the console memory (saved and put back around it) with
// its keys from a script (scripted_run.h). Rows and columns are 1-based, as programs see them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scripted_run.h"

namespace course {

// A bad exercise or solutions file: "FILE:LINE: what is wrong".
struct FormError {
    std::string file;
    int line = 0;
    std::string message;
    std::string text() const;
};

// One key of a check's keys, with how the teacher wrote it (for "typed 50, Enter").
struct Key {
    ScriptedKey key;
    std::string name;  // "Enter", "F1", ... ; empty for a typed character
    char typed = 0;    // the character, for a typed one
};
// Reads keys in the form "50<Enter>"; false with the reason in `error` when a <...> is no key.
bool parse_keys(std::string_view text, std::vector<Key>& keys, std::string& error);
// A task's text with each paragraph on one line, for a window narrower than the 80 columns a
// teacher writes it for: a line of 50 characters or more runs on into the next one, unless
// that one is empty or starts with a blank (an example, a list, a row of output: shorter lines,
// kept as they are). Line ends are '\n'; wrap the result at the window's width.
std::string task_paragraphs(std::string_view task);
// The keys in a learner's words: "typed 50, Enter, 25, Enter"; "typed nothing".
std::string describe_keys(const std::vector<Key>& keys);

// One expectation of a check: a place and a way of matching it.
struct Expect {
    enum class Place { row, screen, cell, cursor, line, output, file, printer, exit };
    enum class Match { text, contains, lacks, any, number, cell, cursor, exit };
    Place place = Place::row;
    Match match = Match::text;
    int row = 0, column = 0;  // row, cell, cursor
    int line = 0;             // line (plain output, a file's, the printer's); -1 the last; 0 all
    std::string file;
    std::string text;                                  // text, contains, lacks
    std::vector<std::string> any;                      // any
    double number = 0, margin = 0;                     // number
    std::optional<int> character, colour, background;  // cell
    std::optional<bool> blink;
    int exit_code = 0;
    int source_line = 0;  // in the exercise file
};

struct Check {
    std::string name;
    std::vector<Key> keys;
    std::string keys_text;  // as written
    bool clock_given = false;
    int clock[6] = {2026, 1, 1, 10, 20, 30};  // year, month, day, hour, minute, second
    std::vector<std::pair<std::string, std::string>> files;  // name, contents
    long long steps = 0;                                     // 0: the exercise's
    bool waits = false;
    std::vector<Expect> expect;
    int source_line = 0;
};

struct Exercise {
    std::string name;  // "05-1"
    std::string title;
    std::string start;  // the starting file's name
    std::vector<std::string> data;
    std::string task;
    std::vector<std::string> hints;
    long long steps = 10'000'000;
    std::string another_way;  // a right solution of the course folder, shown after a pass
    std::vector<Check> checks;
    std::string path;  // the exercise file
};

struct Solution {
    bool right = false;
    std::string file;
    std::string fails;  // a wrong one: the name of the first check it fails
    std::string why;
};

// The folders a course's files are found in: the course's own, then the disk's.
struct Folders {
    std::string course;
    std::string disk;
};

// The exercise names of a course folder (NN-K.toml), in the course's order.
std::vector<std::string> exercise_names(const std::string& course_folder);
// Reads NN-K.toml of the course folder; false with the error when it is bad or missing.
bool read_exercise(const std::string& course_folder, const std::string& name, Exercise& exercise,
                   FormError& error);
// Reads the exercise from its text (the page and the tests); `file` names it in errors.
bool parse_exercise(std::string_view text, const std::string& file, const std::string& name,
                    Exercise& exercise, FormError& error);
// solutions/NN-K/solutions.toml.
bool read_solutions(const std::string& course_folder, const std::string& name,
                    std::vector<Solution>& solutions, FormError& error);
// A file of the course found by its name: the course folder's own, else the disk's; "" when
// neither has it.
std::string find_course_file(const Folders& folders, const std::string& name);
// The exercise's starting file copied into `folder` as NN-K.PAS (`copy`, never over a file of
// that name), its data files beside it (each unless one is there); false with the reason when
// no copy is there. A data file that cannot be copied is said in `warnings`.
bool start_copy(const Exercise& exercise, const Folders& folders, const std::string& folder,
                std::string& copy, std::string& problem, std::vector<std::string>& warnings);
// True for a plain file name a course may use (no folder, no "..", no leading dot).
bool plain_file_name(std::string_view name);
// The whole file's bytes in `text`; false when it cannot be opened or read.
bool read_whole_file(const std::string& path, std::string& text);

// What one check found.
struct CheckVerdict {
    std::string name;
    bool passed = false;
    std::string given;     // "typed 50, Enter"
    std::string place;     // "row 3, column 17", "line 2", "the exit code", ...
    std::string expected;  // what was expected there
    std::string found;     // what was found
    std::string problem;   // instead of place/expected/found: "did not finish after N steps", ...
    uint64_t step = 0;     // the step (StepControl's) that last wrote the place; 0: none
    int step_line = 0;     // the line that wrote the place (that step's; 0: not known)
    bool step_recorded = false;  // the record was asked for the place and found no write there
};

struct Verdict {
    bool compiled = true;
    std::string error;  // the program's first error, as the editor shows it, when !compiled
    int passed = 0;
    std::vector<CheckVerdict> checks;  // in order; each one run
    // The first failing check, for the editor: its keys to replay into a Stepper, the clock,
    // and the step to run to (StepControl.stop_at); -1: every check passes.
    int first_failing = -1;
    std::vector<ScriptedKey> failing_keys;
    uint64_t failing_step = 0;
    bool all_passed() const { return compiled && first_failing < 0; }
};

struct CheckOptions {
    Folders folders;
    std::string source_name = "LISTING.PAS";  // the name errors are shown under
    // Run a failing check again with the record of writes on (at full speed: each write notes
    // its operation's place), and then, with step_of_writer, stepped to the place that wrote
    // the wrong thing, for its step number.
    bool find_steps = true;
    bool step_of_writer = true;
};

// Checks the exercise against a source text in memory: every check run in a folder of its
// own (made and removed here) with the data files and the check's files beside it.
Verdict check_source(const Exercise& exercise, std::string_view source,
                     const CheckOptions& options);

// For the editor's replay of a failing check in a Stepper (stop_at = verdict.failing_step): the
// check's folder made ready (emptied; the data files and the check's files put in it), and a
// script of its keys and clock to set (set_scripted_run) while the stepper runs in that folder.
// A read past the last key ends the run as the break key does.
bool prepare_check_folder(const Exercise& exercise, int check, const Folders& folders,
                          const std::string& folder, std::string& problem);
ScriptedRun replay_script(const Exercise& exercise, int check);

// The verdict as the command line and the editor show it: "3 of 4 checks pass", then the
// first failing check's name, what it gave, the place, expected and found, and the step.
std::string verdict_text(const Exercise& exercise, const Verdict& verdict);

// The progress file: one line per exercise passed, "NN-K YYYY-MM-DD".
struct Progress {
    std::vector<std::pair<std::string, std::string>> passed;  // name, date
    bool has(const std::string& name) const;
};
// $XDG_STATE_HOME/tutorial-disk/progress (default ~/.local/state/tutorial-disk/progress).
std::string progress_path();
// Reads it; a damaged file is moved aside (its new name in `set_aside`) and an empty
// progress given. `damaged`, when given, is set for a damaged file, also one that could not be
// moved aside (it is then still there, and must not be written over).
Progress read_progress(const std::string& path, std::string& set_aside,
                       bool* damaged = nullptr);
// Adds the exercise (today's date) and writes the file atomically (a new file renamed over
// it); false with the reason in `error`. A damaged file is moved aside first (its new name in
// `set_aside`), never written over: false when it cannot be moved.
bool record_pass(const std::string& path, const std::string& name, const std::string& date,
                 std::string& error, std::string* set_aside = nullptr);

}  // namespace course
