// The stepper: the machine run with a StepControl, sparse checkpoints and the replays from
// them, the stops the learner made, and the view of the stopped program read from the
// machine's memory with the checker's notes (variables.h); the values' forms are in
// stepper_values.cpp.
#include "stepper.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <cstring>

#include "machine.h"
#include "stepper_values.h"
#include "text.h"

namespace runner {

// Runs a program in the machine from stop to stop, keeps a checkpoint at each and reads the
// variables and calls out of the stopped machine. start and step both go through run, which sets
// the stop conditions, puts the program's screen back, resumes the machine, saves the screen again
// and adds a checkpoint if the program has not ended. back drops the newest checkpoint and loads
// the one before it. Between runs screen_ holds the program's console, since the console itself is
// shared. stopped_ guards the views: without a stopped program they come back empty or zero.
void blank_console(ConsoleState& s) {
    for (ScreenCell& c : s.cells) c = {' ', 0x07};
    s.cursor_x = s.cursor_y = 1;
    s.window[0] = s.window[1] = 1;
    s.window[2] = screen_width;
    s.window[3] = screen_height;
    s.attribute = 0x07;
}

void save_console(ConsoleState& s) {
    std::memcpy(s.cells, screen_buffer(), sizeof s.cells);
    s.window[0] = window_left();
    s.window[1] = window_top();
    s.window[2] = window_right();
    s.window[3] = window_bottom();
    // The cursor is reported relative to the window but kept relative to the screen: column 3 in a
    // window starting at 10 is saved as 12.
    s.cursor_x = window_left() + cursor_column() - 1;
    s.cursor_y = window_top() + cursor_row() - 1;
    s.attribute = text_attribute;
}

void restore_console(const ConsoleState& s) {
    std::memcpy(screen_buffer(), s.cells, sizeof s.cells);
    // With the window at full size, window and screen coordinates are the same, so the saved
    // cursor can be used as it is.
    set_window(1, 1, screen_width, screen_height);
    move_cursor(s.cursor_x, s.cursor_y);
    if (s.window[0] != 1 || s.window[1] != 1 || s.window[2] != screen_width ||
        s.window[3] != screen_height) {
        set_window(s.window[0], s.window[1], s.window[2], s.window[3]);
        // Back to window coordinates: the saved 12 in a window starting at 10 becomes column 3
        // again.
        move_cursor(s.cursor_x - s.window[0] + 1, s.cursor_y - s.window[1] + 1);
    }
    text_attribute = s.attribute;
}

// Everything a stop needs to be put back exactly. Kept sparse (step_control's steps apart,
// and after every file operation), and thinned to a budget: a step back puts the nearest one
// at or before its stop back and replays from there.
struct Stepper::Checkpoint {
    StepControl control;  // its counts and places; stop conditions and breakpoints unused
    std::vector<uint8_t> memory;  // [0, frame_end): the globals and the frames in use
    std::vector<Slot> operands;
    std::vector<Str> strings;
    std::vector<CallRecord> calls;
    int32_t display[max_procedure_levels + 1];
    size_t pc;
    int32_t fp, frame_end;
    int break_countdown;
    bool io_checking;
    TextFile* file;
    uint64_t file_writes;
    uint64_t file_ops;
    uint32_t random_seed;
    size_t input_next;
    uint32_t idle_played;
    TypedAhead typed;  // the rest of a line typed, not read yet
    ConsoleState screen;

    size_t bytes() const {
        return sizeof *this + memory.size() + operands.size() * sizeof(Slot) +
               strings.size() * sizeof(Str) + calls.size() * sizeof(CallRecord) + typed.line.size();
    }
};

namespace {

// The checkpoints' memory: over it, every other one goes and the spacing doubles.
constexpr size_t checkpoint_budget = 40u << 20;
// Steps between two checkpoints at first: a replay of them takes well under a millisecond.
constexpr uint64_t first_spacing = 2048;

}  // namespace

// One stop the learner made. A step back goes to the one before; a stop a run reached (F5, c,
// a run to a step, Ctrl-C) has the steps of that run before it to step back into first.
struct Stepper::Stop {
    uint64_t steps;
    bool by_run;
};

struct Stepper::State {
    TextFile sink;  // where the writes a step back went over go when run again
    Machine m;
    StepControl control;
    InputLog input;
    std::vector<Checkpoint> checkpoints;  // by their steps
    size_t checkpoint_bytes = 0;
    uint64_t spacing = first_spacing;
    std::vector<Stop> stops;  // the first onwards; the last is this one
    uint32_t start_seed = 0;  // the random generator's state at the start
    // The stop before this one, for the changed marks.
    bool has_before = false;
    std::vector<uint8_t> before_memory;
    std::vector<VariableView> before_view;
};

Stepper::Stepper(Program program, std::string source)
    : program_(std::move(program)), source_(std::move(source)), s_(std::make_unique<State>()) {
    size_t start = 0;
    // The <= lets a source that ends in a newline give one last empty line, and an empty source
    // one line, so line n is always at index n - 1.
    while (start <= source_.size()) {
        size_t nl = source_.find('\n', start);
        if (nl == std::string::npos) nl = source_.size();
        source_lines_.push_back(source_.substr(start, nl - start));
        start = nl + 1;
    }
    blank_console(screen_);
}

Stepper::~Stepper() {
    if (stopped_) end();
    if (s_->sink.mode != FileMode::closed) {
        bool checking = io_checking();
        // With checking off, a failed close is left as a result to fetch instead of stopping the
        // program; the earlier setting is put back afterwards.
        set_io_checking(false);
        close_file(s_->sink);
        (void)last_io_result();
        set_io_checking(checking);
    }
}

bool Stepper::start_unstepped() {
    begin();
    s_->m.step = nullptr;
    std::clock_t cpu_start = std::clock();
    bool stopped = run_until(true, UINT64_MAX, {});
    // The processor time it took, waits left out: a replay, stepped, takes a few times that.
#ifdef __EMSCRIPTEN__
    bool worth_replaying = true;  // the page's clock() counts the waits too
#else
    bool worth_replaying = double(std::clock() - cpu_start) / CLOCKS_PER_SEC < 0.3;
#endif
    (void)cpu_start;
    if (stopped) replay_to_stop(worth_replaying);
    return stopped;
}

// A run at full speed stopped by Ctrl-C or a run-time error: run again from the start,
// stepped, with the inputs it took, its writes sent nowhere and no delay waited, to the same
// place; so the stop has its steps counted and the run before it to step back into (Ctrl-C's
// stop is where its step began, as in a stepped run). A run too long to replay in a moment (or
// one that goes another way) keeps its stop as it came, the first, with nothing before it.
void Stepper::replay_to_stop(bool worth_replaying) {
    constexpr auto replay_time = std::chrono::seconds(1);
    Machine& m = s_->m;
    bool broken = broken_;
    if (!worth_replaying) {
        if (broken) {
            keep_checkpoint();
            push_stop(false);
        }
        return;
    }
    auto failed_run = std::make_unique<Machine>(std::move(m));
    StepControl failed_control = s_->control;
    RunOutcome error = outcome_;
    ConsoleState error_screen = screen_;

    m = Machine{};
    m.program = &program_;
    m.step = &s_->control;
    m.replay_sink = failed_run->replay_sink;
    m.file_writes_done = failed_run->file_writes;
    m.file_ops_done = failed_run->file_ops;
    m.replaying = true;
    m.breaks_at_key = true;
    m.has_deadline = true;
    m.deadline = std::chrono::steady_clock::now() + replay_time;
    s_->control = StepControl{};
    if (broken) {
        s_->control.stop_pc = uint32_t(failed_run->pc - program_.code.data());
        s_->control.stop_looks = failed_run->looks;
        s_->control.stop_countdown = failed_run->break_countdown;
    }
    failed_ = broken_ = false;
    outcome_ = RunOutcome{RunEnd::normal};
    blank_console(screen_);
    set_random_seed(s_->start_seed);
    s_->input.next = 0;
    s_->input.idle_played = 0;
    set_typed_ahead({});
    bool stopped = run_until(true, UINT64_MAX, {});
    m.replaying = false;
    m.has_deadline = false;
    bool same = broken ? stopped && !failed_ && !broken_ && s_->control.stop_pc == UINT32_MAX
                       : stopped && failed_ && outcome_.exit_code == error.exit_code &&
                             outcome_.line == error.line;
    Machine& left = same ? *failed_run : m;
    if (same || stopped) {
        try {
            tidy_after_run(left);
        } catch (const RunStop&) {
        }
    }
    if (same && broken) {
        // At the place Ctrl-C came: the stop is where that step began.
        go_to(s_->control.stoppable);
        broken_ = true;
        push_stop(true);
    } else if (!same) {
        m = std::move(*failed_run);
        s_->control = failed_control;
        s_->checkpoints.clear();
        s_->checkpoint_bytes = 0;
        outcome_ = error;
        screen_ = error_screen;
        failed_ = !broken;
        broken_ = broken;
        stopped_ = true;
        restore_console(screen_);
        if (broken) {
            // Stopped by Ctrl-C, where it was: the first stop, its steps counted from here.
            s_->input.next = s_->input.entries.size();
            s_->input.idle_played = 0;
            keep_checkpoint();
            push_stop(false);
        }
        return;
    }
    restore_console(screen_);
}

bool Stepper::start(StepKind kind, const std::set<int>& breakpoints) {
    begin();
    return run(true, kind == StepKind::run ? kind : StepKind::into, breakpoints);
}

void Stepper::begin() {
    if (stopped_) end();
    s_->m.program = &program_;
    s_->m.step = &s_->control;
    broken_ = failed_ = false;
    outcome_ = RunOutcome{RunEnd::normal};
    blank_console(screen_);
    s_->control = StepControl{};
    s_->input = InputLog{};
    set_typed_ahead({});  // a run starts with nothing typed
    s_->stops.clear();
    s_->checkpoints.clear();
    s_->checkpoint_bytes = 0;
    s_->spacing = first_spacing;
    s_->has_before = false;
    s_->start_seed = random_seed();
    Machine& m = s_->m;
    m.file_writes = m.file_writes_done = m.file_ops = m.file_ops_done = 0;
    m.breaks_at_key = true;
    if (s_->sink.mode == FileMode::closed) {
        // A place that takes any writes: without one (no such device), they are made again.
        bool checking = io_checking();
        set_io_checking(false);
        open_for_writing(s_->sink, "/dev/null");
        s_->m.replay_sink = last_io_result() == 0 ? &s_->sink : nullptr;
        set_io_checking(checking);
    }
}

bool Stepper::step(StepKind kind, const std::set<int>& breakpoints) {
    if (!stopped_) return false;
    if (failed_) return true;  // a run-time error: back() or end()
    keep_before();
    return run(false, kind, breakpoints);
}

// The stop the program is at, as the stop before the next one.
void Stepper::keep_before() {
    const Machine& m = s_->m;
    s_->before_memory.assign(m.memory.get(), m.memory.get() + m.frame_end);
    s_->before_view = variables();
    s_->has_before = true;
}

bool Stepper::run(bool from_start, StepKind kind, const std::set<int>& breakpoints) {
    Machine& m = s_->m;
    StepControl& c = s_->control;
    uint64_t stop_at = UINT64_MAX;
    int stop_depth = -1;
    switch (kind) {
        case StepKind::into:
            stop_at = c.steps + 1;
            break;
        case StepKind::over:
            stop_depth = m.depth;
            break;
        case StepKind::out:
            stop_depth = m.depth - 1;
            break;
        case StepKind::run:
            break;
    }
    bool stopped = run_until(from_start, stop_at, breakpoints, stop_depth);
    if (!stopped) return false;
    if (failed_) return true;
    if (broken_) {
        // Ctrl-C, somewhere in a step: the stop is where that step began.
        bool was_broken = true;
        go_to(c.stoppable);
        broken_ = was_broken;
    }
    push_stop(kind == StepKind::run || broken_);
    return true;
}

// This stop, after the ones before it; a stop at the same step as the last one is that one.
void Stepper::push_stop(bool by_run) {
    auto& stops = s_->stops;
    uint64_t here = s_->control.steps;
    while (!stops.empty() && stops.back().steps > here) stops.pop_back();
    if (!stops.empty() && stops.back().steps == here) return;
    stops.push_back({here, by_run});
}

bool Stepper::run_to_step(uint64_t n, const std::set<int>& breakpoints) {
    if (!stopped_) {
        if (!start(StepKind::into, breakpoints) || steps() >= n) return stopped_;
    }
    if (s_->checkpoints.empty()) return true;  // an error in a run at full speed: no steps
    if (failed_) go_to(std::max(s_->control.stoppable, first_step()));
    if (n <= steps()) {
        go_to(n);
        push_stop(true);
        settle_before();
        return true;
    }
    keep_before();
    if (!run_until(false, n, breakpoints)) return false;
    if (failed_) return true;
    if (broken_) {
        go_to(s_->control.stoppable);
        broken_ = true;
    }
    push_stop(true);
    return true;
}

// Runs on to the first stop at step stop_at or later, at a depth of stop_depth or less, or on a
// breakpoint; hands back on the way for the checkpoints. True while stopped.
bool Stepper::run_until(bool from_start, uint64_t stop_at, const std::set<int>& breakpoints,
                        int stop_depth) {
    Machine& m = s_->m;
    StepControl& c = s_->control;
    c.breakpoints.assign(source_lines_.size() + 2, 0);
    for (int line : breakpoints)
        if (line > 0 && size_t(line) < c.breakpoints.size()) c.breakpoints[size_t(line)] = 1;
    c.stop_depth = stop_depth;

    restore_console(screen_);
    broken_ = false;
    bool ended = false;
    for (;;) {
        c.stopped = false;
        c.stop_at = stop_at;
        if (m.step) {
            uint64_t next = s_->checkpoints.empty() ? 1 : s_->checkpoints.back().control.steps + s_->spacing;
            if (next > c.steps) c.stop_at = std::min(stop_at, next);
        }
        uint64_t file_ops_before = m.file_ops;
        ended = resume(from_start);
        from_start = false;
        if (ended || failed_ || broken_) break;
        // On again after a step back, over a file operation: a file read on from where the run
        // left it may take the program another way, so the checkpoints ahead of here go.
        if (!m.replaying && m.file_ops != file_ops_before && !s_->checkpoints.empty() &&
            s_->checkpoints.back().control.steps >= c.steps)
            drop_checkpoints_from(c.steps);
        // A stop, or only a look in for a checkpoint (after a file operation, or its spacing).
        bool stop = c.steps >= stop_at || m.depth <= stop_depth ||
                    (size_t(c.line) < c.breakpoints.size() && c.breakpoints[size_t(c.line)]);
        if (c.stop_pc != UINT32_MAX && uint32_t(m.pc - program_.code.data()) == c.stop_pc &&
            m.looks == c.stop_looks && m.break_countdown == c.stop_countdown) {
            c.stop_pc = UINT32_MAX;  // the place a run at full speed was at, found
            break;
        }
        const Checkpoint* last = s_->checkpoints.empty() ? nullptr : &s_->checkpoints.back();
        if (!last || (c.steps > last->control.steps &&
                      (c.steps >= last->control.steps + s_->spacing || m.file_ops != last->file_ops))) {
            save_console(screen_);
            keep_checkpoint();
        }
        if (stop) break;
    }
    if (ended) {
        try {
            tidy_after_run(m);
        } catch (const RunStop&) {
        }
    }
    save_console(screen_);
    stopped_ = !ended;
    passed_file_write_ = false;
    return stopped_;
}

// Runs the machine on; true when the program ended. Ctrl-C and a run-time error stop it
// instead, where they came (a run at full speed becomes a stepped one, its steps counted from
// there).
bool Stepper::resume(bool from_start) {
    Machine& m = s_->m;
    StepControl& c = s_->control;
    set_input_log(&s_->input);
    bool ended = resume_machine(m, outcome_, from_start);
    set_input_log(nullptr);
    if (!ended || m.finished) return ended;
    if (outcome_.end != RunEnd::break_key && outcome_.end != RunEnd::run_time_error) return true;
    if (outcome_.end == RunEnd::break_key) {
        // A built-in broken while it waited runs again when the program goes on: its operands
        // back on the stacks. Elsewhere the break came at a backward jump or a call, before it.
        if (*m.pc == op_builtin && m.builtin_sp) {
            m.sp = m.builtin_sp;
            m.ssp = m.builtin_ssp;
        }
        broken_ = true;
        outcome_ = RunOutcome{RunEnd::normal};
    } else {
        failed_ = true;
    }
    if (!m.step) {
        m.step = &c;
        c = StepControl{};
        c.line = line_at(m);
        c.depth = m.depth;
        c.step_at = c.last_at = uint32_t(m.pc - program_.code.data());
    }
    return false;
}

void Stepper::end() {
    if (!stopped_) return;
    try {
        tidy_after_run(s_->m);
    } catch (const RunStop&) {
    }
    stopped_ = false;
    broken_ = false;
    if (!failed_) outcome_ = RunOutcome{RunEnd::break_key, 255, 0};
    failed_ = false;
    s_->checkpoints.clear();
    s_->checkpoints.shrink_to_fit();
    s_->checkpoint_bytes = 0;
}

void Stepper::keep_checkpoint() {
    const Machine& m = s_->m;
    Checkpoint c;
    c.control = s_->control;
    c.control.breakpoints.clear();
    c.control.stop_pc = UINT32_MAX;
    c.memory.assign(m.memory.get(), m.memory.get() + m.frame_end);
    c.operands.assign(m.operands.get(), m.sp);
    c.strings.assign(m.strings.get(), m.ssp);
    c.calls.assign(m.calls.get(), m.calls.get() + m.depth);
    std::memcpy(c.display, m.display, sizeof c.display);
    c.pc = size_t(m.pc - program_.code.data());
    c.fp = m.fp;
    c.frame_end = m.frame_end;
    c.break_countdown = m.break_countdown;
    c.io_checking = m.io_checking;
    c.file = m.file;
    c.file_writes = m.file_writes;
    c.file_ops = m.file_ops;
    c.random_seed = random_seed();
    c.input_next = s_->input.next;
    c.idle_played = s_->input.idle_played;
    c.typed = typed_ahead();
    c.screen = screen_;
    auto& list = s_->checkpoints;
    auto at = std::upper_bound(list.begin(), list.end(), c.control.steps,
                               [](uint64_t n, const Checkpoint& k) { return n < k.control.steps; });
    if (at != list.begin() && std::prev(at)->control.steps == c.control.steps) return;
    s_->checkpoint_bytes += c.bytes();
    list.insert(at, std::move(c));
    if (s_->checkpoint_bytes > checkpoint_budget) thin_checkpoints();
}

// Every other checkpoint goes, and the spacing doubles, but never the first one after a file
// operation (a replay never goes over one). When those alone are over the budget, the oldest
// go: the stops before what is left cannot be gone back to.
void Stepper::thin_checkpoints() {
    auto& list = s_->checkpoints;
    std::vector<Checkpoint> kept;
    bool drop = false;
    for (size_t i = 0; i < list.size(); ++i) {
        bool needed = i == 0 || i + 1 == list.size() || list[i - 1].file_ops != list[i].file_ops;
        if (!needed && (drop = !drop)) continue;
        kept.push_back(std::move(list[i]));
    }
    size_t bytes = 0;
    for (const Checkpoint& c : kept) bytes += c.bytes();
    size_t first = 0;
    while (bytes > checkpoint_budget * 3 / 4 && first + 1 < kept.size()) bytes -= kept[first++].bytes();
    list.assign(std::make_move_iterator(kept.begin() + long(first)), std::make_move_iterator(kept.end()));
    s_->checkpoint_bytes = bytes;
    s_->spacing *= 2;
    // The stops that went with them.
    auto& stops = s_->stops;
    uint64_t earliest = list.front().control.steps;
    size_t gone = 0;
    while (gone + 1 < stops.size() && stops[gone].steps < earliest) ++gone;
    stops.erase(stops.begin(), stops.begin() + long(gone));
}

void Stepper::drop_checkpoints_from(uint64_t n) {
    auto& list = s_->checkpoints;
    while (!list.empty() && list.back().control.steps >= n) {
        s_->checkpoint_bytes -= list.back().bytes();
        list.pop_back();
    }
}

void Stepper::put_back(const Checkpoint& c) {
    Machine& m = s_->m;
    std::memcpy(m.memory.get(), c.memory.data(), c.memory.size());
    std::copy(c.operands.begin(), c.operands.end(), m.operands.get());
    m.sp = m.operands.get() + c.operands.size();
    std::copy(c.strings.begin(), c.strings.end(), m.strings.get());
    m.ssp = m.strings.get() + c.strings.size();
    std::copy(c.calls.begin(), c.calls.end(), m.calls.get());
    m.depth = int(c.calls.size());
    std::memcpy(m.display, c.display, sizeof c.display);
    m.pc = program_.code.data() + c.pc;
    m.fp = c.fp;
    m.frame_end = c.frame_end;
    m.break_countdown = c.break_countdown;
    m.io_checking = c.io_checking;
    m.file = c.file;
    m.file_writes = c.file_writes;
    m.file_ops = c.file_ops;
    m.step = &s_->control;
    set_random_seed(c.random_seed);
    s_->input.next = c.input_next;
    s_->input.idle_played = c.idle_played;
    set_typed_ahead(c.typed);
    std::vector<uint8_t> breakpoints = std::move(s_->control.breakpoints);
    s_->control = c.control;
    s_->control.breakpoints = std::move(breakpoints);
    screen_ = c.screen;
}

// To the stop at step n (or the first after it), from the nearest checkpoint before it, the
// inputs played back from the log, the writes already made sent nowhere, no delay waited.
void Stepper::go_to(uint64_t n) {
    auto& list = s_->checkpoints;
    if (list.empty()) return;
    auto at = std::upper_bound(list.begin(), list.end(), n,
                               [](uint64_t k, const Checkpoint& c) { return k < c.control.steps; });
    if (at != list.begin()) --at;
    Machine& m = s_->m;
    m.file_writes_done = std::max(m.file_writes_done, m.file_writes);
    m.file_ops_done = std::max(m.file_ops_done, m.file_ops);
    uint64_t done = m.file_writes_done;
    put_back(*at);
    failed_ = broken_ = false;
    outcome_ = RunOutcome{RunEnd::normal};
    stopped_ = true;
    if (s_->control.steps < n) {
        m.replaying = true;
        run_until(false, n, {});
        // Ctrl-C in the middle of the replay: it goes on from where it was broken.
        while (stopped_ && broken_ && s_->control.steps < n) run_until(false, n, {});
        broken_ = false;
        m.replaying = false;
        m.file_writes_done = std::max(m.file_writes_done, done);
    }
}

// The changed marks after a step back or a run to a step: the stop before this one as it was.
void Stepper::settle_before() {
    s_->has_before = false;
    const auto& stops = s_->stops;
    uint64_t here = steps();
    uint64_t before = 0;
    bool found = false;
    if (stops.size() >= 2) {
        before = stops[stops.size() - 2].steps;
        found = true;
    }
    if (!stops.empty() && stops.back().by_run && s_->control.stoppable_before < here &&
        s_->control.stoppable_before >= first_step() &&
        (!found || s_->control.stoppable_before > before)) {
        before = s_->control.stoppable_before;
        found = true;
    }
    if (!found || before >= here || before < first_step()) return;
    go_to(before);
    keep_before();
    go_to(here);
}

uint64_t Stepper::first_step() const {
    return s_->checkpoints.empty() ? 1 : s_->checkpoints.front().control.steps;
}

bool Stepper::back() {
    if (!stopped_) return false;
    auto& stops = s_->stops;
    if (s_->checkpoints.empty()) return false;  // nothing kept before this stop
    Machine& m = s_->m;
    uint64_t writes_then = m.file_writes;
    uint64_t here = steps();
    uint64_t target = 0;
    bool into_run = false;
    if (failed_) {
        // From the error to where its step began, or the stop before it.
        uint64_t kept = stops.empty() ? 0 : stops.back().steps;
        target = std::max(kept, s_->control.stoppable);
        into_run = target > kept || stops.empty();
        if (s_->control.stoppable < first_step()) {
            if (stops.empty()) return false;
            target = kept;
            into_run = false;
        }
    } else if (stops.empty()) {
        return false;
    } else {
        uint64_t previous = stops.size() >= 2 ? stops[stops.size() - 2].steps : 0;
        uint64_t into = s_->control.stoppable_before;
        if (stops.back().by_run && into < here && into >= first_step() && into > previous &&
            (stops.size() >= 2 || into >= first_step())) {
            target = into;
            into_run = true;
        } else if (stops.size() >= 2) {
            stops.pop_back();
            target = stops.back().steps;
        } else {
            return false;
        }
    }
    go_to(target);
    if (into_run) {
        while (!stops.empty() && stops.back().steps >= steps()) stops.pop_back();
        stops.push_back({steps(), true});
    }
    settle_before();
    // The writes stay where they went, and are not made again when the program runs on over
    // them (machine.h's replay_sink); the next step back over them says so again.
    passed_file_write_ = writes_then > m.file_writes;
    return true;
}

int Stepper::line() const {
    return stopped_ ? line_at(s_->m) : 0;
}

uint64_t Stepper::steps() const {
    return s_->control.steps;
}

size_t Stepper::memory_kept() const {
    size_t bytes = s_->checkpoint_bytes + s_->stops.capacity() * sizeof(Stop) +
                   s_->before_memory.capacity() + s_->input.entries.capacity() * sizeof(uint64_t);
    return bytes;
}

// --- The view --------------------------------------------------------------------------------

std::string Stepper::format(int type, uint32_t address) const {
    return format_value(program_, s_->m.memory.get(), s_->m.memory_size, type, address);
}

std::string Stepper::declared_name(int line, int column, int end_column) const {
    if (line < 1 || size_t(line) > source_lines_.size()) return "?";
    const std::string& l = source_lines_[size_t(line - 1)];
    // Columns count from 1 and end_column is one past the name: 5 and 8 take three characters from
    // index 4.
    if (column < 1 || end_column <= column || size_t(end_column - 1) > l.size()) return "?";
    return l.substr(size_t(column - 1), size_t(end_column - column));
}

std::vector<VariableView> Stepper::variables() const {
    std::vector<VariableView> rows;
    if (!stopped_) return rows;
    const Machine& m = s_->m;
    // The frame of each call in progress, innermost last: the callee's frame is where the next
    // call saved it, or the current one.
    struct Frame {
        int proc;
        int32_t fp;
    };
    std::vector<Frame> frames;
    // A call record holds the caller's fp. The frame of call i is therefore found in record i + 1,
    // and that of the innermost call in m.fp.
    for (int i = 0; i < m.depth; ++i)
        frames.push_back({m.calls[size_t(i)].proc, i + 1 < m.depth ? m.calls[size_t(i + 1)].fp : m.fp});
    auto add_frame = [&](int proc, int32_t fp, int frame) {
        for (const VariableInfo& v : program_.variables) {
            if (v.procedure != proc) continue;
            VariableView row;
            row.name = declared_name(v.line, v.column, v.end_column);
            row.type = v.type;
            row.frame = frame;
            uint32_t at = uint32_t(fp + v.offset);
            // The frame holds the address of a by_ref variable, not its value, so the row shows
            // the variable it refers to.
            if (v.by_ref) std::memcpy(&row.address, m.memory.get() + at, 4);
            else row.address = at;
            row.value = format(v.type, row.address);
            rows.push_back(row);
        }
    };
    if (!frames.empty()) {
        // The current procedure, then each one around it (its level's innermost frame).
        const Frame& current = frames.back();
        add_frame(current.proc, current.fp, 0);
        int level = program_.procedures[size_t(current.proc)].level;
        int frame = 1;
        // Walks outwards through the enclosing procedures, not the callers. Under recursion a
        // procedure has several frames, and display[k] tells which one the running code sees.
        // Level 0 is left to the globals below.
        for (int k = level - 1; k >= 1; --k) {
            for (auto f = frames.rbegin(); f != frames.rend(); ++f) {
                if (program_.procedures[size_t(f->proc)].level == k && f->fp == m.display[k]) {
                    add_frame(f->proc, f->fp, frame++);
                    break;
                }
            }
        }
    }
    // The globals carry procedure -1, and their offsets count from address 0.
    add_frame(-1, 0, -1);
    return rows;
}

// Gives one row for each element or field, without format's length limit. A row's type and address
// can be passed in again to open a nested value; a simple type gives no rows.
std::vector<VariableView> Stepper::members(int type, uint32_t address) const {
    std::vector<VariableView> rows;
    const ValueType& t = program_.value_types[size_t(type)];
    if (t.kind == ValueKind::array) {
        const ValueType& e = program_.value_types[size_t(t.element)];
        const ValueType* index = t.index_type >= 0 ? &program_.value_types[size_t(t.index_type)] : nullptr;
        for (int i = t.lo; i <= t.hi; ++i) {
            VariableView row;
            // i is the ordinal itself, not a count from lo, so for an index of green..blue in
            // (red, green, blue) the first row takes name 1, green.
            if (index && index->kind == ValueKind::enumeration && size_t(i) < index->names.size())
                row.name = "[" + index->names[size_t(i)] + "]";
            else if (index && index->kind == ValueKind::character)
                row.name = "['" + std::string(1, char(i)) + "']";
            else if (index && index->kind == ValueKind::boolean)
                row.name = i ? "[TRUE]" : "[FALSE]";
            else
                row.name = "[" + std::to_string(i) + "]";
            row.type = t.element;
            row.address = address + uint32_t((i - t.lo) * e.size);
            row.value = format(row.type, row.address);
            rows.push_back(row);
        }
    } else if (t.kind == ValueKind::record) {
        for (const ValueField& f : t.fields) {
            VariableView row;
            row.name = "." + f.name;
            row.type = f.type;
            row.address = address + uint32_t(f.offset);
            row.value = format(row.type, row.address);
            rows.push_back(row);
        }
    }
    return rows;
}

std::vector<CallView> Stepper::calls() const {
    std::vector<CallView> chain;
    if (!stopped_) return chain;
    const Machine& m = s_->m;
    // Each entry is filled in two goes: its line when it is added, its procedure on the next turn,
    // from the record of the call that entered it. The entry left over at the end is the main
    // program.
    chain.push_back({"", line_at(m)});
    for (int i = m.depth - 1; i >= 0; --i) {
        const CallRecord& c = m.calls[size_t(i)];
        const Procedure& p = program_.procedures[size_t(c.proc)];
        chain.back().procedure = p.name;
        // The return address is already past the call and may belong to the next line; a place
        // just before it gives the line that made the call.
        size_t at = size_t(c.return_pc - program_.code.data()) - 2;
        chain.push_back({"", at < program_.lines.size() ? program_.lines[at] : 0});
    }
    chain.back().procedure = "program";
    // The names as the listing spells them where they are declared.
    for (CallView& call : chain) {
        if (call.procedure == "program") continue;
        // Only the listing's lines are folded, so the procedure's name has to be in lower case
        // already. The first line with it as a whole word gives the spelling; sum does not match
        // inside summary.
        std::string lower = call.procedure;
        for (const std::string& l : source_lines_) {
            std::string folded = l;
            for (char& ch : folded) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            size_t at = folded.find(lower);
            bool whole = at != std::string::npos &&
                         (at == 0 || !std::isalnum(static_cast<unsigned char>(folded[at - 1]))) &&
                         (at + lower.size() >= folded.size() ||
                          !std::isalnum(static_cast<unsigned char>(folded[at + lower.size()])));
            if (whole) {
                call.procedure = l.substr(at, lower.size());
                break;
            }
        }
    }
    return chain;
}

bool Stepper::changed_by_last_step(const VariableView& v) const {
    // A whole variable is treated as its own member.
    return member_changed_by_last_step(v, v);
}

bool Stepper::member_changed_by_last_step(const VariableView& top, const VariableView& member) const {
    if (!s_->has_before) return false;
    for (const VariableView& was : s_->before_view) {
        if (was.name == top.name && was.frame == top.frame && was.address == top.address)
            return !same_value(program_, s_->before_memory.data(), s_->before_memory.size(),
                               s_->m.memory.get(), s_->m.memory_size, member.type, member.address);
    }
    return false;
}

}  // namespace runner
