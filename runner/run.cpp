// The in-process run: a listing run on the console in this process, the platform's exits (a
// run-time error, the break key, halt) turned into how the run ended, and what the run leaves
// behind in the platform put back for the next one.
#include <chrono>

#include "machine.h"
#include "run_time_error.h"
#include "screen.h"
#include "text.h"
#include "vm.h"

namespace runner {

namespace {

[[noreturn]] void stop_for_error(int code) {
    throw RunStop{RunEnd::run_time_error, code};
}
[[noreturn]] void stop_for_break() {
    throw RunStop{RunEnd::break_key, 255};
}

}  // namespace

// What a run leaves behind in the platform, put back for the next one.
void tidy_after_run(Machine& m) {
    for (auto& f : m.files) {
        if (f->mode != FileMode::closed) close_file(*f);
    }
    m.files.clear();
    m.file = nullptr;
    (void)last_io_result();
    if (m.program->uses_screen) {
        sound_off();
        if (window_left() != 1 || window_top() != 1 || window_right() != screen_width ||
            window_bottom() != screen_height) {
            int x = window_left() + cursor_column() - 1;
            int y = window_top() + cursor_row() - 1;
            set_window(1, 1, screen_width, screen_height);
            move_cursor(x, y);
        }
    }
}

// The platform's exits become the outcome while the machine runs; its checking is the
// machine's own then (builtins.cpp).
bool resume_machine(Machine& m, RunOutcome& outcome, bool from_start, const RunLimits& limits) {
    ErrorHook previous_error_hook = set_error_hook(stop_for_error);
    BreakHook previous_break_hook = set_break_hook(stop_for_break);
    bool checking = io_checking();
    set_io_checking(false);
    bool ended = true;
    try {
        if (from_start) {
            start_machine(m, *m.program);
            if (limits.max_steps > 0) m.looks_left = limits.max_steps / break_interval + 1;
            if (limits.max_seconds > 0) {
                m.has_deadline = true;
                m.deadline = std::chrono::steady_clock::now() +
                             std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(limits.max_seconds));
            }
        }
        run_machine(m);
        ended = !(m.step && m.step->stopped && !m.finished);
    } catch (const RunStop& stop) {
        outcome.end = stop.end;
        outcome.exit_code = stop.code;
        if (stop.end == RunEnd::run_time_error) outcome.line = line_at(m);
    }
    set_io_checking(checking);
    set_error_hook(previous_error_hook);
    set_break_hook(previous_break_hook);
    return ended;
}

RunOutcome run_listing(const Program& program, const RunLimits& limits) {
    Machine m;
    m.program = &program;
    RunOutcome outcome{RunEnd::normal};
    resume_machine(m, outcome, true, limits);
    try {
        tidy_after_run(m);
    } catch (const RunStop&) {
        // A break key pressed while the files close: the run has ended anyway.
    }
    return outcome;
}

}  // namespace runner
