// Checking an exercise: the learner's program run once per check through the runner, headless
// (scripted_run.h: the check's keys, its clock, no terminal), in a folder of its own, and what
// it did matched against the check's expectations. A failing check is run once more with the
// record of writes on (each write notes the place of its operation), then stepped to the place
// that last wrote what differs, for its step number.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "course.h"
#include "machine.h"
#include "parser.h"
#include "screen.h"
#include "stepper.h"
#include "text.h"
#include "vm.h"

namespace course {

namespace fs = std::filesystem;

namespace {

constexpr const char* printer_file = "PRINTER.OUT";

// What one run of a check did.
// Where a write was made: the operation's code index, with the machine's looks outside and its
// countdown to the next (which tell one time an operation runs from another: the place a
// stepped run finds again), its line, and the write's number in the run (which came last).
struct WritePlace {
    uint32_t at = 0;
    uint64_t looks = 0;
    int countdown = 0;
    int line = 0;
    uint64_t order = 0;  // 0: never written
};

struct RunResult {
    runner::RunOutcome outcome{runner::RunEnd::normal};
    bool waited = false;  // asked for a key with none left
    int wait_line = 0;
    runner::ConsoleState screen;  // at the end, or at the wait
    std::string output;           // what it wrote to the console, line ends as written
    // The record: the place of the operation that last wrote each cell, and each output line.
    std::vector<WritePlace> cell_places;
    std::vector<WritePlace> line_places;
    std::string folder;
    std::string problem;  // the run could not be made
};

// The run in progress, for the script's hooks.
struct Running {
    RunResult* result;
    const runner::Machine* machine;  // the record's run; nullptr: no record
    size_t line = 0;                 // the output line being written
    uint64_t writes = 0;             // the record's count of writes, for which came last
};

// Where the running operation is: what makes a write's place.
WritePlace place_now(Running& r) {
    const runner::Machine& m = *r.machine;
    WritePlace p;
    p.at = uint32_t(m.pc - m.program->code.data());
    p.looks = m.looks;
    p.countdown = m.break_countdown;
    p.line = runner::line_at(m);
    p.order = ++r.writes;
    return p;
}

struct WaitedForKey {};

// The output kept of a run: a program writing without end stops being heard here, long before
// its budget ends it.
constexpr size_t output_kept = 4 << 20;

void on_text(ScriptedRun& run, const char* text, int length) {
    Running& r = *static_cast<Running*>(run.owner);
    std::string& out = r.result->output;
    if (out.size() + size_t(length) > output_kept) return;
    for (int i = 0; i < length; ++i) {
        out += text[i];
        if (text[i] == '\n') ++r.line;
        if (r.machine && text[i] != '\n' && text[i] != '\r') {
            size_t line = r.line;
            if (r.result->line_places.size() <= line) r.result->line_places.resize(line + 1);
            r.result->line_places[line] = place_now(r);
        }
    }
}

void on_cell(ScriptedRun& run, int cell) {
    Running& r = *static_cast<Running*>(run.owner);
    r.result->cell_places[size_t(cell)] = place_now(r);
}

// The record follows a scroll: the cells' writers move up with them; the new row is the
// scrolling step's.
void on_scroll(ScriptedRun& run, int left, int top, int right, int bottom) {
    Running& r = *static_cast<Running*>(run.owner);
    auto& places = r.result->cell_places;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x <= right; ++x)
            places[size_t(y * screen_width + x)] = places[size_t((y + 1) * screen_width + x)];
    const WritePlace now = place_now(r);
    for (int x = left; x <= right; ++x) places[size_t(bottom * screen_width + x)] = now;
}

[[noreturn]] void on_out_of_keys(ScriptedRun& run) {
    Running& r = *static_cast<Running*>(run.owner);
    r.result->waited = true;
    runner::save_console(r.result->screen);
    throw runner::RunStop{runner::RunEnd::break_key, 255};
}

int weekday_of(int y, int m, int d) {
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3) y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

bool write_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out.flush());
}


ScriptedRun script_of(const Check& check) {
    ScriptedRun script;
    for (const Key& k : check.keys) script.keys.push_back(k.key);
    script.year = check.clock[0], script.month = check.clock[1], script.day = check.clock[2];
    script.hour = check.clock[3], script.minute = check.clock[4], script.second = check.clock[5];
    script.weekday = weekday_of(check.clock[0], check.clock[1], check.clock[2]);
    return script;
}

[[noreturn]] void end_replay(ScriptedRun&) {
    throw runner::RunStop{runner::RunEnd::break_key, 255};
}

// The run's folder made ready: emptied, the data files and the check's files put in it.
bool prepare_folder(const std::string& folder, const Exercise& exercise, const Check& check,
                    const Folders& folders, std::string& problem) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) fs::remove_all(e.path(), ec);
    for (const std::string& name : exercise.data) {
        std::string from = find_course_file(folders, name);
        if (from.empty() || !fs::copy_file(from, fs::path(folder) / name,
                                           fs::copy_options::overwrite_existing, ec)) {
            problem = "the course's data file " + name + " is missing";
            return false;
        }
    }
    for (const auto& [name, text] : check.files) {
        if (!plain_file_name(name) || !write_file(fs::path(folder) / name, text)) {
            problem = "the check's file " + name + " cannot be written";
            return false;
        }
    }
    return true;
}

// True when the machine is before the operation a write was made at, that time it runs.
bool at_place(const runner::Machine& m, const WritePlace& place) {
    return uint32_t(m.pc - m.program->code.data()) == place.at && m.looks == place.looks &&
           m.break_countdown == place.countdown;
}

// One run of the program with the check's keys and clock, in `folder`, on the console memory
// (what it held put back afterwards); the record of writes on when `record`. With `to_place`,
// the run is stepped and stops at that place (a write the record noted), so that the step
// count there is the write's step.
void run_check(const runner::Program& program, const Exercise& exercise, const Check& check,
               const std::string& folder, bool record, RunResult& result,
               const WritePlace* to_place = nullptr, runner::StepControl* stepped = nullptr) {
    result = RunResult{};
    result.folder = folder;
    ScriptedRun script = script_of(check);
    script.out_of_keys = on_out_of_keys;
    script.text_written = on_text;
    runner::Machine m;
    Running running{&result, record ? &m : nullptr};
    script.owner = &running;
    if (record) {
        script.cell_written = on_cell;
        script.cells_scrolled = on_scroll;
        result.cell_places.assign(size_t(screen_width * screen_height), WritePlace{});
    }
    if (to_place && stepped) {
        stepped->stop_pc = to_place->at;
        stepped->stop_looks = to_place->looks;
        stepped->stop_countdown = to_place->countdown;
    }

    int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ScriptedRun* previous_script = scripted_run();
    set_scripted_run(&script);
    runner::ConsoleState before;
    runner::save_console(before);
    runner::ConsoleState blank;
    runner::blank_console(blank);
    runner::restore_console(blank);
    uint32_t seed = random_seed();
    set_random_seed(0);
    const char* lpt1 = std::getenv("LPT1");
    std::string previous_lpt1 = lpt1 ? lpt1 : "";
    bool printer_was_open = printer.mode != FileMode::closed;
    if (chdir(folder.c_str()) != 0) {
        result.outcome.end = runner::RunEnd::run_time_error;
        result.problem = "its folder cannot be entered";
    } else {
        if (program.uses_printer) {
            setenv("LPT1", (fs::path(folder) / printer_file).c_str(), 1);
            open_printer();
        }
        m.program = &program;
        if (to_place && stepped) m.step = stepped;
        runner::RunLimits limits;
        limits.max_steps = check.steps > 0 ? check.steps : exercise.steps;
        bool ended = runner::resume_machine(m, result.outcome, true, limits);
        // A stepped run also hands back at the step after each file operation (where the
        // stepper keeps a checkpoint): on to the write's place from there.
        while (!ended && to_place && stepped && !at_place(m, *to_place)) {
            stepped->stopped = false;
            stepped->stop_at = UINT64_MAX;
            ended = runner::resume_machine(m, result.outcome, false, limits);
        }
        if (result.waited) result.wait_line = runner::line_at(m);
        try {
            runner::tidy_after_run(m);
            if (program.uses_printer) {
                bool checking = io_checking();
                set_io_checking(false);
                close_file(printer);
                (void)last_io_result();
                set_io_checking(checking);
            }
        } catch (const runner::RunStop&) {
        }
        if (!result.waited) runner::save_console(result.screen);
    }
    if (lpt1)
        setenv("LPT1", previous_lpt1.c_str(), 1);
    else
        unsetenv("LPT1");
    set_random_seed(seed);
    runner::restore_console(before);
    set_scripted_run(previous_script);
    if (printer_was_open && !previous_script) open_printer();  // the embedder's, as it was
    if (here >= 0) {
        if (fchdir(here) != 0) {
        }
        close(here);
    }
}

// ---- What a run shows, as text ----

std::string in_quotes(const std::string& s) {
    return "\"" + s + "\"";
}

char shown(uint8_t c) {
    return c >= 32 && c < 127 ? char(c) : '?';
}

// A screen row, trailing blanks dropped.
std::string row_text(const runner::ConsoleState& s, int row) {
    std::string t;
    for (int x = 0; x < screen_width; ++x)
        t += shown(s.cells[(row - 1) * screen_width + x].character);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// Lines of a text: '\r' dropped before line ends, a last empty line (after the last line end)
// not a line; a Ctrl-Z and what follows it, in a file, dropped.
std::vector<std::string> lines_of(std::string text, bool file) {
    if (file) {
        size_t z = text.find('\x1a');
        if (z != std::string::npos) text.resize(z);
    }
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            if (!cur.empty() && cur.back() == '\r') cur.pop_back();
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// The first number in a text: digits with an optional sign, point and exponent.
bool first_number(const std::string& s, double& value) {
    for (size_t i = 0; i < s.size(); ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(s[i]));
        bool lead = (s[i] == '-' || s[i] == '+' || s[i] == '.') && i + 1 < s.size() &&
                    (std::isdigit(static_cast<unsigned char>(s[i + 1])) ||
                     (s[i + 1] == '.' && i + 2 < s.size() &&
                      std::isdigit(static_cast<unsigned char>(s[i + 2]))));
        if (!digit && !lead) continue;
        char* end = nullptr;
        value = std::strtod(s.c_str() + i, &end);
        return end != s.c_str() + i;
    }
    return false;
}

std::string number_text(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.10g", v);
    return b;
}

// Judging one text (a row, a line) by a match: passed, or the column that differs, what was
// expected and what was found.
struct TextJudgement {
    bool passed = true;
    int column = 0;  // 1-based, 0: the whole text
    std::string expected, found;
};

TextJudgement judge_text(const Expect& e, const std::string& t) {
    TextJudgement j;
    switch (e.match) {
        case Expect::Match::text:
            if (t == e.text) return j;
            j.passed = false;
            j.column = 1;
            while (size_t(j.column) <= t.size() && size_t(j.column) <= e.text.size() &&
                   t[size_t(j.column - 1)] == e.text[size_t(j.column - 1)])
                ++j.column;
            j.expected = in_quotes(e.text);
            j.found = in_quotes(t);
            return j;
        case Expect::Match::contains:
            if (t.find(e.text) != std::string::npos) return j;
            j.passed = false;
            j.expected = "a text containing " + in_quotes(e.text);
            j.found = in_quotes(t);
            return j;
        case Expect::Match::lacks: {
            size_t at = t.find(e.text);
            if (at == std::string::npos) return j;
            j.passed = false;
            j.column = int(at) + 1;
            j.expected = "no " + in_quotes(e.text);
            j.found = in_quotes(t);
            return j;
        }
        case Expect::Match::any: {
            for (const std::string& a : e.any)
                if (t == a) return j;
            j.passed = false;
            j.expected = e.any.size() == 1 ? in_quotes(e.any[0]) : "one of ";
            if (e.any.size() > 1)
                for (size_t i = 0; i < e.any.size(); ++i)
                    j.expected += (i ? ", " : "") + in_quotes(e.any[i]);
            j.found = in_quotes(t);
            return j;
        }
        case Expect::Match::number: {
            double v = 0;
            bool has = first_number(t, v);
            if (has && std::fabs(v - e.number) <= e.margin + 1e-12 * std::fabs(e.number)) return j;
            j.passed = false;
            j.expected = "the number " + number_text(e.number);
            if (e.margin > 0) j.expected += " (within " + number_text(e.margin) + ")";
            j.found = has ? number_text(v) + " in " + in_quotes(t) : "no number in " + in_quotes(t);
            return j;
        }
        default:
            return j;
    }
}

std::string cell_text(int character, int colour, int background, bool blink) {
    std::string s = "char ";
    if (character >= 32 && character < 127)
        s += std::string("'") + char(character) + "'";
    else
        s += std::to_string(character);
    return s + ", colour " + std::to_string(colour) + ", background " + std::to_string(background) +
           (blink ? ", blinking" : ", not blinking");
}

// A file the program wrote, found by its name or, failing that, by any case of its letters.
bool find_written_file(const std::string& folder, const std::string& name, std::string& text) {
    fs::path p = fs::path(folder) / name;
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) {
        bool found = false;
        for (const auto& e : fs::directory_iterator(folder, ec)) {
            std::string n = e.path().filename().string();
            if (n.size() == name.size() &&
                std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                })) {
                p = e.path();
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    text.clear();
    read_whole_file(p.string(), text);
    return true;
}

// What a failed expectation says, and the place whose last writer the record is asked for.
struct Failure {
    std::string place, expected, found, problem;
    int cell = -1;         // a screen cell (0-based)
    int row = 0;           // a whole row (1-based): its last write
    int output_line = -1;  // a line of the plain output (0-based)
};

std::string line_place(int line) {
    return line == -1 ? "the last line" : "line " + std::to_string(line);
}

// Judges one expectation against a run; false with the failure.
bool judge(const Expect& e, const RunResult& r, Failure& f) {
    using P = Expect::Place;
    auto from_text = [&](const TextJudgement& j, const std::string& place) {
        f.place = place;
        f.expected = j.expected;
        f.found = j.found;
    };
    switch (e.place) {
        case P::row: {
            TextJudgement j = judge_text(e, row_text(r.screen, e.row));
            if (j.passed) return true;
            std::string place = "row " + std::to_string(e.row);
            if (j.column > 0) {
                place += ", column " + std::to_string(j.column);
                f.cell = (e.row - 1) * screen_width + std::min(j.column, screen_width) - 1;
            } else {
                f.row = e.row;
            }
            from_text(j, place);
            return false;
        }
        case P::screen: {
            for (int row = 1; row <= screen_height; ++row) {
                size_t at = row_text(r.screen, row).find(e.text);
                if (at == std::string::npos) continue;
                if (e.match == Expect::Match::contains) return true;
                f.place = "row " + std::to_string(row) + ", column " + std::to_string(at + 1);
                f.expected = "no " + in_quotes(e.text) + " on the screen";
                f.found = in_quotes(row_text(r.screen, row));
                f.cell = (row - 1) * screen_width + int(at);
                return false;
            }
            if (e.match == Expect::Match::lacks) return true;
            f.place = "the screen";
            f.expected = in_quotes(e.text) + " somewhere on the screen";
            f.found = "it nowhere";
            return false;
        }
        case P::cell: {
            int index = (e.row - 1) * screen_width + e.column - 1;
            const ScreenCell& c = r.screen.cells[index];
            int colour = c.attribute & 15, background = (c.attribute >> 4) & 7;
            bool blink = (c.attribute & 0x80) != 0;
            if ((!e.character || *e.character == c.character) &&
                (!e.colour || *e.colour == colour) &&
                (!e.background || *e.background == background) && (!e.blink || *e.blink == blink))
                return true;
            f.place = "row " + std::to_string(e.row) + ", column " + std::to_string(e.column);
            f.expected = cell_text(e.character.value_or(c.character), e.colour.value_or(colour),
                                   e.background.value_or(background), e.blink.value_or(blink));
            f.found = cell_text(c.character, colour, background, blink);
            f.cell = index;
            return false;
        }
        case P::cursor: {
            if (r.screen.cursor_y == e.row && r.screen.cursor_x == e.column) return true;
            f.place = "the cursor";
            f.expected = "row " + std::to_string(e.row) + ", column " + std::to_string(e.column);
            f.found = "row " + std::to_string(r.screen.cursor_y) + ", column " +
                      std::to_string(r.screen.cursor_x);
            return false;
        }
        case P::line:
        case P::file:
        case P::printer: {
            std::string text;
            std::string what = "the output";
            if (e.place == P::line) {
                text = r.output;
            } else {
                std::string name = e.place == P::file ? e.file : printer_file;
                what = e.place == P::file ? e.file : "the printer";
                if (!find_written_file(r.folder, name, text)) {
                    if (e.place == P::printer) {
                        text.clear();
                    } else {
                        f.place = e.file;
                        f.expected = "the file " + e.file;
                        f.found = "no such file";
                        return false;
                    }
                }
            }
            std::vector<std::string> lines = lines_of(text, e.place != P::line);
            if (e.line == 0) {  // the whole file or print-out
                std::vector<std::string> want = lines_of(e.text, false);
                if (e.match == Expect::Match::text) {
                    if (lines == want) return true;
                    size_t i = 0;
                    while (i < lines.size() && i < want.size() && lines[i] == want[i]) ++i;
                    f.place = what + ", line " + std::to_string(i + 1);
                    f.expected = i < want.size() ? in_quotes(want[i]) : "no more lines";
                    f.found =
                        i < lines.size() ? in_quotes(lines[i]) : "no line " + std::to_string(i + 1);
                    return false;
                }
                std::string whole = joined(lines);
                bool has = whole.find(e.text) != std::string::npos;
                if (has == (e.match == Expect::Match::contains)) return true;
                f.place = what;
                f.expected = (has ? "no " : "") + in_quotes(e.text) + " in it";
                f.found = has ? "it there" : "it nowhere";
                return false;
            }
            int index = e.line > 0 ? e.line - 1 : int(lines.size()) + e.line;
            if (index < 0 || index >= int(lines.size())) {
                f.place = what + ", " + line_place(e.line);
                f.expected = "a line there";
                f.found = lines.empty() ? "no lines at all"
                                        : "only " + std::to_string(lines.size()) +
                                              (lines.size() == 1 ? " line" : " lines");
                return false;
            }
            TextJudgement j = judge_text(e, lines[size_t(index)]);
            if (j.passed) return true;
            std::string place = what + ", line " + std::to_string(index + 1);
            if (j.column > 0) place += ", column " + std::to_string(j.column);
            from_text(j, place);
            if (e.place == P::line) f.output_line = index;
            return false;
        }
        case P::output: {
            std::string whole = joined(lines_of(r.output, false));
            bool has = whole.find(e.text) != std::string::npos;
            if (has == (e.match == Expect::Match::contains)) return true;
            f.place = "the output";
            f.expected = (has ? "no " : "") + in_quotes(e.text) + " in it";
            f.found = has ? "it there" : "it nowhere";
            return false;
        }
        case P::exit: {
            if (r.waited) {
                f.place = "the exit code";
                f.expected = std::to_string(e.exit_code);
                f.found = "no exit: it waits for a key at line " + std::to_string(r.wait_line);
                return false;
            }
            if (r.outcome.exit_code == e.exit_code) return true;
            f.place = "the exit code";
            f.expected = std::to_string(e.exit_code);
            f.found = std::to_string(r.outcome.exit_code);
            return false;
        }
    }
    return true;
}

bool expects_exit(const Check& c, int code) {
    for (const Expect& e : c.expect)
        if (e.place == Expect::Place::exit && e.exit_code == code) return true;
    return false;
}

// The whole check judged from its run; false with the failure.
bool judge_run(const Check& check, long long budget, const RunResult& r, Failure& f) {
    if (!r.problem.empty()) {
        f.problem = r.problem;
        return false;
    }
    if (r.outcome.end == runner::RunEnd::step_limit) {
        f.problem = "did not finish after " + std::to_string(budget) + " steps";
        return false;
    }
    if (r.waited && !check.waits) {
        f.problem =
            "waited for a key after the check's last one, at line " + std::to_string(r.wait_line);
        return false;
    }
    if (!r.waited && check.waits) {
        f.problem = "ended instead of waiting for a key after the check's last one";
        return false;
    }
    if (r.outcome.end == runner::RunEnd::run_time_error &&
        !expects_exit(check, r.outcome.exit_code)) {
        f.problem = "stopped with run-time error " + std::to_string(r.outcome.exit_code) +
                    " at line " + std::to_string(r.outcome.line) + " (" +
                    run_time_error_meaning(r.outcome.exit_code) + ")";
        return false;
    }
    for (const Expect& e : check.expect)
        if (!judge(e, r, f)) return false;
    return true;
}

// The place's last writer, from a recorded run (order 0: never written).
WritePlace find_writer(const Failure& f, const RunResult& r) {
    WritePlace w;
    if (f.cell >= 0) {
        w = r.cell_places[size_t(f.cell)];
    } else if (f.row > 0) {
        for (int x = 0; x < screen_width; ++x) {
            const WritePlace& p = r.cell_places[size_t((f.row - 1) * screen_width + x)];
            if (p.order > w.order) w = p;
        }
    } else if (f.output_line >= 0 && size_t(f.output_line) < r.line_places.size()) {
        w = r.line_places[size_t(f.output_line)];
    }
    return w;
}

// What a check's own file holds, for the learner to see what the run was given: its lines when
// a few short ones, else how many.
std::string file_held(const std::string& text) {
    std::vector<std::string> lines = lines_of(text, false);
    if (lines.empty()) return ", empty";
    bool plain = lines.size() <= 6;
    size_t length = 0;
    for (const std::string& l : lines) {
        length += l.size();
        for (char ch : l) plain = plain && ch >= 32 && ch < 127;
    }
    if (!plain || length > 60)
        return " (" + std::to_string(lines.size()) + (lines.size() == 1 ? " line)" : " lines)");
    std::string s = lines.size() == 1 ? ", its line " : ", its lines ";
    for (size_t i = 0; i < lines.size(); ++i) s += (i ? ", " : "") + in_quotes(lines[i]);
    return s;
}

std::string given_text(const Check& c) {
    std::string s = describe_keys(c.keys);
    if (c.clock_given) {
        char b[48];
        std::snprintf(b, sizeof b, "; the clock at %04d-%02d-%02d %02d:%02d:%02d", c.clock[0],
                      c.clock[1], c.clock[2], c.clock[3], c.clock[4], c.clock[5]);
        s += b;
    }
    for (const auto& [name, text] : c.files) s += "; " + name + " beside it" + file_held(text);
    return s;
}

}  // namespace

bool prepare_check_folder(const Exercise& exercise, int check, const Folders& folders,
                          const std::string& folder, std::string& problem) {
    if (check < 0 || size_t(check) >= exercise.checks.size()) {
        problem = "no such check";
        return false;
    }
    return prepare_folder(folder, exercise, exercise.checks[size_t(check)], folders, problem);
}

ScriptedRun replay_script(const Exercise& exercise, int check) {
    ScriptedRun script;
    if (check >= 0 && size_t(check) < exercise.checks.size())
        script = script_of(exercise.checks[size_t(check)]);
    script.out_of_keys = end_replay;
    return script;
}

Verdict check_source(const Exercise& exercise, std::string_view source,
                     const CheckOptions& options) {
    Verdict verdict;
    runner::CheckResult compiled = runner::check_program(source, options.source_name);
    if (!compiled.errors.empty()) {
        verdict.compiled = false;
        verdict.error =
            runner::format_diagnostics({compiled.errors[0]}, source, options.source_name);
        if (compiled.errors.size() > 1 || compiled.more_errors > 0)
            verdict.error += "(error 1 of " +
                             std::to_string(compiled.errors.size() + size_t(compiled.more_errors)) +
                             ", as the editor counts them)\n";
        for (const Check& c : exercise.checks) {
            CheckVerdict v;
            v.name = c.name;
            v.given = given_text(c);
            v.problem = "the program has errors, so it did not run";
            verdict.checks.push_back(v);
        }
        verdict.first_failing = exercise.checks.empty() ? -1 : 0;
        if (!exercise.checks.empty())
            for (const Key& k : exercise.checks[0].keys) verdict.failing_keys.push_back(k.key);
        return verdict;
    }

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tutorial-disk-check-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const char* made = mkdtemp(name.data());
    std::string folder = made ? fs::absolute(made).string() : "";

    for (size_t i = 0; i < exercise.checks.size(); ++i) {
        const Check& c = exercise.checks[i];
        CheckVerdict v;
        v.name = c.name;
        v.given = given_text(c);
        long long budget = c.steps > 0 ? c.steps : exercise.steps;
        RunResult r;
        Failure f;
        if (folder.empty()) {
            v.problem = "no folder could be made for its run";
        } else if (prepare_folder(folder, exercise, c, options.folders, v.problem)) {
            run_check(compiled.program, exercise, c, folder, false, r);
            v.passed = judge_run(c, budget, r, f);
            if (!v.passed) {
                v.place = f.place, v.expected = f.expected, v.found = f.found;
                v.problem = f.problem;
                bool has_place = f.cell >= 0 || f.row > 0 || f.output_line >= 0;
                if (has_place && options.find_steps && verdict.first_failing < 0) {
                    // The run again with the record of writes on (at full speed: a write
                    // notes its operation's place), then stepped to that place, whose step
                    // count is the write's step.
                    std::string unused;
                    RunResult recorded;
                    if (prepare_folder(folder, exercise, c, options.folders, unused)) {
                        run_check(compiled.program, exercise, c, folder, true, recorded);
                        WritePlace w = find_writer(f, recorded);
                        // Never written there, or written at that line (its step next).
                        v.step_recorded = w.order == 0;
                        v.step_line = w.line;
                        RunResult to;
                        runner::StepControl stepped;
                        if (w.order > 0 && options.step_of_writer &&
                            prepare_folder(folder, exercise, c, options.folders, unused)) {
                            run_check(compiled.program, exercise, c, folder, false, to, &w,
                                      &stepped);
                            if (stepped.stopped) v.step = stepped.steps;
                        }
                    }
                }
            }
        }
        if (v.passed) {
            ++verdict.passed;
        } else if (verdict.first_failing < 0) {
            verdict.first_failing = int(i);
            for (const Key& k : c.keys) verdict.failing_keys.push_back(k.key);
            verdict.failing_step = v.step;
        }
        verdict.checks.push_back(v);
    }
    if (!folder.empty()) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    return verdict;
}

std::string verdict_text(const Exercise& exercise, const Verdict& verdict) {
    std::string s = std::to_string(verdict.passed) + " of " +
                    std::to_string(verdict.checks.size()) +
                    (verdict.checks.size() == 1 ? " check passes\n" : " checks pass\n");
    if (!verdict.compiled) {
        s += "The program has errors, so nothing ran:\n" + verdict.error;
        return s;
    }
    if (verdict.first_failing < 0) {
        s += "done: " + exercise.name + " " + exercise.title + "\n";
        return s;
    }
    const CheckVerdict& v = verdict.checks[size_t(verdict.first_failing)];
    s += "failed: " + v.name + "\n";
    s += "  given:    " + v.given + "\n";
    if (!v.problem.empty()) {
        s += "  " + v.problem + "\n";
        return s;
    }
    s += "  at:       " + v.place + "\n";
    s += "  expected: " + v.expected + "\n";
    s += "  found:    " + v.found + "\n";
    if (v.step > 0)
        s += "  written:  at step " + std::to_string(v.step) + " (line " +
             std::to_string(v.step_line) + ")\n";
    else if (v.step_line > 0)
        s += "  written:  at line " + std::to_string(v.step_line) + "\n";
    else if (v.step_recorded)
        s += "  written:  never (the program did not write there)\n";
    return s;
}

}  // namespace course
