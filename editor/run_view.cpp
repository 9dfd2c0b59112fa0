// F5 and the stepping keys: the text checked by the runner's checker, its errors at their
// places, the program run on the editor's own console, stopped at lines, shown with its
// variables and calls, and stepped back (runner/stepper.h).
// The program's screen and the editor's share the console memory: the program's is put in
// while it runs and kept aside afterwards (for F4); the editor composes its own over it.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "course.h"
#include "editor.h"
#include "key_codes.h"
#include "parser.h"
#include "run_time_error.h"
#include "screen.h"
#include "scripted_run.h"
#include "stepper.h"
#include "text.h"
#include "vm.h"

namespace {

constexpr int extended = 256;

struct RunView {
    std::vector<runner::Diagnostic> errors;    // the last check's
    std::unique_ptr<runner::Stepper> stepper;  // while stopped
    runner::ConsoleState last_screen;          // the program's, as the last run left it
    bool has_screen = false;
    bool printer_opened = false;
    // The variables window.
    bool focus = false;  // Tab: the keys move in the window
    int selected = 0;
    int first_shown = 0;
    std::set<std::pair<int, uint32_t>> opened;  // arrays and records opened (type, address)
    // A course's failing check replayed: its keys and clock, in a folder made as the check's.
    bool replay = false;
    ScriptedRun script;
    std::string replay_folder;
};
RunView R;

// Around each run of a replayed check: its script taken up where it was (its keys, its clock,
// nothing shown on the terminal), and set aside again before the editor reads a key of its own.
struct InReplay {
    bool set = R.replay;
    InReplay() {
        if (set) resume_scripted_run(&R.script);
    }
    ~InReplay() {
        if (set) suspend_scripted_run();
    }
};

void end_replay() {
    if (!R.replay) return;
    R.replay = false;
    resume_scripted_run(&R.script);
    set_scripted_run(nullptr);  // its printer closed, the console as before it
    std::string folder = R.replay_folder;
    R.replay_folder.clear();
    if (folder.empty()) return;
    // The check's folder was made here and holds only its files.
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") ::unlink((folder + "/" + n).c_str());
        }
        ::closedir(d);
    }
    ::rmdir(folder.c_str());
}

std::string error_message(size_t i) {
    return "error " + std::to_string(i + 1) + " of " + std::to_string(R.errors.size()) + ": " +
           R.errors[i].message;
}

void show_error(size_t i) {
    E.error_index = int(i);
    editor_show_cursor_line(R.errors[i].line, R.errors[i].column);
    E.message = error_message(i);
}

// Checks the text as it is in the editor; false (the first error shown) when it has errors.
bool check(runner::CheckResult& result) {
    std::string source = text_joined(E.text);
    result = runner::check_program(source, E.name);
    R.errors = result.errors;
    if (R.errors.empty()) return true;
    show_error(0);
    return false;
}

// The program runs in the folder of its file, where it finds the files it opens.
struct InFolderOfFile {
    int back = -1;
    InFolderOfFile() {
        back = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        size_t slash = E.path.rfind('/');
        std::string folder = R.replay                     ? R.replay_folder
                             : slash == std::string::npos ? "."
                             : slash == 0                 ? "/"
                                                          : E.path.substr(0, slash);
        if (::chdir(folder.c_str()) != 0) {
            // Stays where it is: the files are looked for there instead.
        }
    }
    ~InFolderOfFile() {
        if (back >= 0) {
            if (::fchdir(back) != 0) {
                // Nothing better to do: the editor's paths are absolute.
            }
            ::close(back);
        }
    }
};

// "run-time error 002 at line 19: file not found: Numbers.dat", as runlisting says it.
std::string error_text(const runner::RunOutcome& outcome) {
    char text[80];
    std::snprintf(text, sizeof text, "run-time error %03d at line %d: ", outcome.exit_code,
                  outcome.line);
    std::string said = text;
    said += run_time_error_meaning(outcome.exit_code);
    const std::string& missing = text_failed_open_name();
    if ((outcome.exit_code == error_code::file_not_found ||
         outcome.exit_code == error_code::path_not_found) &&
        !missing.empty())
        said += ": " + missing;
    return said;
}

void report(const runner::RunOutcome& outcome) {
    char text[80];
    switch (outcome.end) {
        case runner::RunEnd::normal:
        case runner::RunEnd::halted:
            std::snprintf(text, sizeof text, "ended, exit code %d", outcome.exit_code);
            break;
        case runner::RunEnd::run_time_error:
            if (outcome.line > 0) editor_show_cursor_line(outcome.line, 1);
            E.message = error_text(outcome);  // the file's name last: no hint after it
            return;
        case runner::RunEnd::break_key:
        case runner::RunEnd::step_limit:  // the editor sets no limit
            std::snprintf(text, sizeof text, "stopped by Ctrl-C");
            break;
    }
    E.message = text;
    E.message += " (F4 shows its screen)";
}

void prepare(const runner::Program& program) {
    if (program.uses_printer && !R.printer_opened) {
        open_printer();
        R.printer_opened = true;
    }
}

// The program has ended: its last screen stays, as the displayer leaves an example's, until a
// key is pressed, and that key is taken. Keys typed before the question was there (the rest of
// a run of step keys) are dropped, so that none of them goes into the text.
struct BreakWhileHeld {};

void hold_last_screen() {
    restore_console(R.last_screen);
    set_window(1, 1, screen_width, screen_height);
    move_cursor(R.last_screen.cursor_x, R.last_screen.cursor_y);
    // Ctrl-C pressed as the program ended answers the question too, and never ends the editor.
    BreakHook previous = set_break_hook([] { throw BreakWhileHeld{}; });
    try {
        while (key_pressed()) read_key();
        text_attribute = 0x07;
        screen_write("\r\n", 2);
        write_text("Press any key to return to the editor");
        editor_read_key();
    } catch (const BreakWhileHeld&) {
    }
    set_break_hook(previous);
}

// The run has ended: back to editing, its last screen kept; `held` when the program ended on
// its own (not by Esc), so that its last screen is seen first.
void finish_stepping(bool held) {
    R.last_screen = R.stepper->screen();
    R.has_screen = true;
    runner::RunOutcome outcome = R.stepper->outcome();
    R.stepper.reset();
    end_replay();
    if (held) hold_last_screen();
    E.mode = Mode::editing;
    R.focus = false;
    report(outcome);
}

void after_step(bool stopped) {
    if (!stopped) {
        finish_stepping(true);
        return;
    }
    E.mode = Mode::stopped;
    editor_show_cursor_line(R.stepper->line(), 1);
    if (R.stepper->failed()) {
        E.message = error_text(R.stepper->outcome());
        return;
    }
    E.message = std::string(R.stepper->broken() ? "stopped by Ctrl-C" : "stopped") + " at line " +
                std::to_string(R.stepper->line()) + ", step " + std::to_string(R.stepper->steps());
}

void start_stepper(runner::Program program) {
    R.stepper = std::make_unique<runner::Stepper>(std::move(program), text_joined(E.text));
    R.opened.clear();
    R.selected = R.first_shown = 0;
}

void step(runner::StepKind kind) {
    bool stopped;
    {
        InFolderOfFile folder;
        InReplay replay;
        stopped = R.stepper->step(kind, E.breakpoints);
    }
    after_step(stopped);
    // A replayed check's keys all taken: the program asked for more than the check gave.
    if (stopped && R.replay && R.stepper->broken())
        E.message = "the check typed no more keys: stopped at line " +
                    std::to_string(R.stepper->line()) + " (b steps back, Esc ends)";
}

// F4: the program's screen until a key is pressed.
void show_screen(const runner::ConsoleState& s) {
    restore_console(s);
    editor_read_key();
    set_window(1, 1, screen_width, screen_height);
}

// --- The variables window -------------------------------------------------------------------

struct PanelRow {
    runner::VariableView view;
    int indent;
    bool opens;  // an array or a record
    bool changed;
};

bool is_aggregate(int type) {
    const runner::ValueType& t = R.stepper->program().value_types[size_t(type)];
    return t.kind == runner::ValueKind::array || t.kind == runner::ValueKind::record;
}

// A row and, when it is opened, its elements or fields; `top` the variable's own row.
void add_rows(std::vector<PanelRow>& rows, const runner::VariableView& v, int indent,
              const runner::VariableView& top) {
    bool opens = is_aggregate(v.type);
    bool changed = indent == 0 ? R.stepper->changed_by_last_step(v)
                               : R.stepper->member_changed_by_last_step(top, v);
    rows.push_back({v, indent, opens, changed});
    if (opens && R.opened.count({v.type, v.address})) {
        for (const runner::VariableView& m : R.stepper->members(v.type, v.address))
            add_rows(rows, m, indent + 2, top);
    }
}

std::vector<PanelRow> panel_rows() {
    std::vector<PanelRow> rows;
    for (const runner::VariableView& v : R.stepper->variables()) add_rows(rows, v, 0, v);
    return rows;
}

constexpr int panel_rows_shown = status_row - panel_top_row - 1;
constexpr int variables_width = 52;

}  // namespace

void run_compose_panel() {
    if (!R.stepper) return;
    fill_row(panel_top_row, colour::panel_title);
    std::string rule(screen_width, char(196));
    put_text(1, panel_top_row, rule, colour::panel_title);
    put_text(3, panel_top_row,
             " Variables " + std::string(R.focus ? "(Up/Down, Enter opens, Tab back) " : "(Tab) "),
             colour::panel_title, -1);
    put_text(variables_width + 3, panel_top_row, " Calls ", colour::panel_title, 7);
    for (int row = panel_top_row + 1; row < status_row; ++row) fill_row(row, colour::panel);

    std::vector<PanelRow> rows = panel_rows();
    if (R.selected >= int(rows.size())) R.selected = std::max(0, int(rows.size()) - 1);
    if (R.selected < R.first_shown) R.first_shown = R.selected;
    if (R.selected >= R.first_shown + panel_rows_shown)
        R.first_shown = R.selected - panel_rows_shown + 1;
    // More rows than the window holds: which are shown, so that the learner knows to scroll.
    if (int(rows.size()) > panel_rows_shown) {
        int last = std::min(int(rows.size()), R.first_shown + panel_rows_shown);
        std::string shown = " " + std::to_string(R.first_shown + 1) + "-" + std::to_string(last) +
                            " of " + std::to_string(rows.size()) + " ";
        put_text(variables_width - int(shown.size()), panel_top_row, shown, colour::panel_title,
                 int(shown.size()));
    }
    for (int i = 0; i < panel_rows_shown; ++i) {
        size_t k = size_t(R.first_shown + i);
        if (k >= rows.size()) break;
        const PanelRow& r = rows[k];
        uint8_t attribute = r.changed ? colour::changed : colour::panel;
        if (R.focus && int(k) == R.selected) attribute = colour::selected;
        std::string line =
            std::string(r.changed ? "*" : " ") + std::string(size_t(r.indent), ' ') +
            (r.opens ? (R.opened.count({r.view.type, r.view.address}) ? "-" : "+") : " ") +
            r.view.name + " = " + r.view.value;
        put_text(1, panel_top_row + 1 + i, line, attribute, variables_width);
    }
    // The chain of calls, the innermost first.
    int row = panel_top_row + 1;
    for (const runner::CallView& c : R.stepper->calls()) {
        if (row >= status_row) break;
        // The line is what the row is read for: a name too long for the column is cut instead.
        int width = screen_width - variables_width - 1;
        std::string where = " (line " + std::to_string(c.line) + ")";
        std::string name = c.procedure;
        int room = width - 1 - int(where.size());
        if (int(name.size()) > room) name = name.substr(0, size_t(std::max(0, room - 2))) + "..";
        put_text(variables_width + 2, row, " " + name + where, colour::panel, width);
        ++row;
    }
    put_text(variables_width + 1, panel_top_row + 1, std::string(1, char(179)), colour::panel_title,
             1);
    for (int r2 = panel_top_row + 1; r2 < status_row; ++r2)
        put_text(variables_width + 1, r2, std::string(1, char(179)), colour::panel_title, 1);
}

int run_current_line() {
    return R.stepper && E.mode == Mode::stopped ? R.stepper->line() : 0;
}

void run_check_and_start(bool stepping) {
    runner::CheckResult result;
    if (!check(result)) return;
    prepare(result.program);
    start_stepper(std::move(result.program));
    InFolderOfFile folder;
    if (!stepping && E.breakpoints.empty()) {
        // A plain run: the machine as 'tutorial-disk run' runs it, on a fresh screen; Ctrl-C or
        // a run-time error stops it at its line.
        after_step(R.stepper->start_unstepped());
        return;
    }
    after_step(
        R.stepper->start(stepping ? runner::StepKind::into : runner::StepKind::run, E.breakpoints));
}

bool run_check_only() {
    runner::CheckResult result;
    return check(result);
}

void run_forget() {
    R.errors.clear();
    R.has_screen = false;
    E.error_index = 0;
}

bool run_replay_check(const course::Exercise& exercise, int check_index,
                      const course::Folders& folders, uint64_t step_number, std::string& problem) {
    runner::CheckResult result;
    if (!check(result)) return true;  // its first error shown instead
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/tutorial-disk-check-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        problem = "cannot make a folder for the check's run";
        return false;
    }
    R.replay = true;
    R.replay_folder = folder;
    R.script = course::replay_script(exercise, check_index);
    set_scripted_run(&R.script);  // started afresh, then set aside until its first run
    suspend_scripted_run();
    if (!course::prepare_check_folder(exercise, check_index, folders, folder, problem)) {
        end_replay();
        return false;
    }
    prepare(result.program);
    start_stepper(std::move(result.program));
    bool stopped;
    {
        InFolderOfFile in_folder;
        InReplay replay;
        stopped = R.stepper->run_to_step(step_number, {});
    }
    after_step(stopped);
    if (stopped && !R.stepper->failed())
        E.message = "step " + std::to_string(R.stepper->steps()) + " of the check: line " +
                    std::to_string(R.stepper->line()) + " writes what differs; b steps back";
    return true;
}

void run_next_error(int direction) {
    if (R.errors.empty()) {
        E.message = "no errors (F5 checks the text)";
        return;
    }
    int n = int(R.errors.size());
    show_error(size_t(((E.error_index + direction) % n + n) % n));
}

void run_show_last_screen() {
    if (R.stepper) {
        show_screen(R.stepper->screen());
        return;
    }
    if (!R.has_screen) {
        E.message = "no program has run yet (F5 runs it)";
        return;
    }
    show_screen(R.last_screen);
}

void run_end() {
    if (!R.stepper) return;
    bool failed = R.stepper->failed();
    {
        InFolderOfFile folder;
        InReplay replay;
        R.stepper->end();
    }
    finish_stepping(false);
    if (!failed) E.message = "the run is ended";
}

void run_stopped_key(int key) {
    using runner::StepKind;
    if (R.focus) {
        std::vector<PanelRow> rows = panel_rows();
        switch (key) {
            case extended + scan_code::up:
                if (R.selected > 0) --R.selected;
                return;
            case extended + scan_code::down:
                if (R.selected + 1 < int(rows.size())) ++R.selected;
                return;
            case key_code::enter:
                if (R.selected < int(rows.size()) && rows[size_t(R.selected)].opens) {
                    std::pair<int, uint32_t> k{rows[size_t(R.selected)].view.type,
                                               rows[size_t(R.selected)].view.address};
                    if (!R.opened.erase(k)) R.opened.insert(k);
                }
                return;
            case key_code::tab:
            case key_code::esc:
                R.focus = false;
                return;
            default:
                break;
        }
    }
    if (R.stepper->failed()) {
        // The run cannot go on from an error: only back, its screen, Esc and the moves.
        switch (key) {
            case extended + scan_code::f10:
            case extended + scan_code::f11:
            case extended + scan_code::shift_f11:
            case extended + scan_code::f5:
            case 'n':
            case 'N':
            case 's':
            case 'S':
            case 'o':
            case 'O':
            case 'c':
            case 'C':
                E.message = "no going on from a run-time error: b steps back, Esc ends";
                return;
            default:
                break;
        }
    }
    switch (key) {
        case extended + scan_code::f10:
        case 'n':
        case 'N':
            step(StepKind::over);
            return;
        case extended + scan_code::f11:
        case 's':
        case 'S':
            step(StepKind::into);
            return;
        case extended + scan_code::shift_f11:
        case 'o':
        case 'O':
            step(StepKind::out);
            return;
        case extended + scan_code::f5:
        case 'c':
        case 'C':
            step(StepKind::run);
            return;
        case extended + scan_code::shift_f10:
        case 'b':
        case 'B': {
            bool went_back;
            {
                InFolderOfFile folder;  // a replay runs the program where it runs
                InReplay replay;
                went_back = R.stepper->back();
            }
            if (!went_back) {
                E.message = "this is the first step";
                return;
            }
            after_step(true);
            if (R.stepper->passed_file_write())
                E.message += "; files and the printer keep what it wrote";
            return;
        }
        case extended + scan_code::f4:
            run_show_last_screen();
            return;
        case key_code::esc:
            run_end();
            return;
        case key_code::tab:
            R.focus = true;
            return;
        default:
            break;
    }
    if (!editor_take_key_while_stopped(key))
        E.message = "stopped: F10, F11, F5, b, Esc (F1 lists them)";
}
