// Stepping a checked program: run until a stop condition (the next step, the next line at the
// same or a shallower call depth, a breakpoint, a step number, Ctrl-C, a run-time error, the
// end) and hand back; a view of the stopped program (its variables by frame, in the language's
// own forms, and the chain of calls); and step back.
//
// Steps are what StepControl counts (step_control.h), from the program's start: the same for
// the same program and inputs, so a step number names one stop.
//
// Step back: the stepper keeps checkpoints, sparse (every so many steps, and after each file
// operation), within a memory budget: the machine's memory in use, its stacks and registers,
// the program's screen, the random generator, the place in the input log. A step back puts the
// nearest one before its stop back and replays from there to the stop, with the keys, lines
// and clock seeds recorded in the input log (screen.h), the writes already made sent nowhere
// and no delay waited; running on plays the rest of the log before asking the keyboard again,
// so the program goes the same way. Files and the printer are not taken back: a step back over
// a write to them says so (passed_file_write), and running on over it again does not write it
// twice.
//
// Lines are the listing's (1-based); screen places 1-based; cells 0-based, 80 to a row.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "code.h"
#include "screen.h"
#include "vm.h"

namespace runner {

// The console as a program sees it: cells, cursor, window and attribute.
struct ConsoleState {
    ScreenCell cells[screen_width * screen_height];
    int cursor_x = 1, cursor_y = 1;  // absolute, 1-based
    int window[4] = {1, 1, screen_width, screen_height};
    uint8_t attribute = 0x07;
};
// A program's first screen, as a program started from a shell finds it: blank, light grey on
// black, the cursor at the upper left.
void blank_console(ConsoleState& s);
void save_console(ConsoleState& s);
void restore_console(const ConsoleState& s);

enum class StepKind {
    into,  // to the next step, into a call
    over,  // to the next line at this call depth or a shallower one
    out,   // to the next line in the caller
    run,   // to a breakpoint or the end
};

// One row of the variables window.
struct VariableView {
    std::string name;   // as declared in the listing
    std::string value;  // in the language's own form; an array or a record as [...] or (...)
    int type = 0;       // into program().value_types
    uint32_t address = 0;
    int frame = 0;      // 0 the current procedure, 1 the one around it, ...; -1 the globals
};

struct CallView {
    std::string procedure;  // "program" for the main program
    int line;               // the line running in it (for a caller: the call's line)
};

class Stepper {
  public:
    // `source` is the listing the program was checked from (for the names as declared).
    Stepper(Program program, std::string source);
    ~Stepper();
    Stepper(const Stepper&) = delete;
    Stepper& operator=(const Stepper&) = delete;

    // Starts the program on `screen` and stops at its first step (or runs to a breakpoint,
    // for kind run). True while stopped; false when it ended (outcome()).
    bool start(StepKind kind, const std::set<int>& breakpoints);
    // Starts the program at full speed, as run_listing runs it, with its inputs recorded and
    // its steps not counted. True when it stopped: by Ctrl-C (broken()), at the start of the
    // step it was in, or at a run-time error (failed()), at the failing line; the run is
    // replayed stepped to that place first, so that its steps are counted and it can be
    // stepped back into. A run that computed for long (or takes more than 1 s to replay)
    // stops where it was instead, its steps counted from there and nothing before it.
    bool start_unstepped();
    // Runs on from the stop. The program's screen is in the console while it runs. Ctrl-C
    // stops it where it is, as a breakpoint does (broken()); a run-time error stops it at the
    // failing operation (failed()), from where only back() and end() go.
    bool step(StepKind kind, const std::set<int>& breakpoints);
    // The stop before this one, as it was. False at the first stop.
    bool back();
    // To the stop at step number n (steps()): the program started when it is not stopped, run
    // on from this stop when n is later, and when n is this stop or an earlier one, back to the
    // stop at or before it and on from there. A step that is no stop (a return into the rest of
    // the line that made the call) stops at the first stop after it; a line in `breakpoints`
    // reached first stops there. Step numbers are the same for the same program and inputs,
    // so a stop found in one run is found again in the next. True while stopped; false when the
    // program ended first (outcome()).
    bool run_to_step(uint64_t n, const std::set<int>& breakpoints);
    // Ends a stopped program (its files closed, as at an end).
    void end();

    bool stopped() const { return stopped_; }
    // This stop came from Ctrl-C (and not from a step, a breakpoint or a depth).
    bool broken() const { return broken_; }
    // Stopped at a run-time error: outcome() says which; the run cannot go on.
    bool failed() const { return failed_; }
    const RunOutcome& outcome() const { return outcome_; }
    int line() const;      // the line about to run
    uint64_t steps() const;  // steps taken to this stop
    bool passed_file_write() const { return passed_file_write_; }  // by the last back()
    // Bytes kept for step back: the checkpoints, the stops made, the input log.
    size_t memory_kept() const;

    const Program& program() const { return program_; }
    std::vector<VariableView> variables() const;
    // The elements of an array or the fields of a record at `address`, as rows one frame
    // deeper into the window.
    std::vector<VariableView> members(int type, uint32_t address) const;
    std::vector<CallView> calls() const;
    // Whether the last step changed a row's value: the variable found at the stop before by
    // its name, frame and address, and its whole value compared; false at the first stop.
    bool changed_by_last_step(const VariableView& v) const;
    // The same for an element or a field (members(), at any depth) of the row `top`.
    bool member_changed_by_last_step(const VariableView& top, const VariableView& member) const;
    // The program's screen as it is at this stop.
    const ConsoleState& screen() const { return screen_; }

  private:
    struct Checkpoint;
    struct Stop;
    bool run(bool from_start, StepKind kind, const std::set<int>& breakpoints);
    bool run_until(bool from_start, uint64_t stop_at, const std::set<int>& breakpoints,
                   int stop_depth = -1);
    bool resume(bool from_start);
    void begin();
    void keep_before();
    void keep_checkpoint();
    void thin_checkpoints();
    void drop_checkpoints_from(uint64_t n);
    void go_to(uint64_t n);
    void settle_before();
    void push_stop(bool by_run);
    void replay_to_stop(bool worth_replaying);
    uint64_t first_step() const;
    void put_back(const Checkpoint& c);
    std::string format(int type, uint32_t address) const;
    std::string declared_name(int line, int column, int end_column) const;

    Program program_;
    std::string source_;
    std::vector<std::string> source_lines_;
    struct State;
    std::unique_ptr<State> s_;
    ConsoleState screen_;
    RunOutcome outcome_{RunEnd::normal};
    bool stopped_ = false;
    bool broken_ = false;
    bool failed_ = false;
    bool passed_file_write_ = false;
};

}  // namespace runner
