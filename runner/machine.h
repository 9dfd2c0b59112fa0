// The virtual machine's state, shared by its dispatch loop (vm.cpp) and the built-ins
// (builtins.cpp). Addresses are byte indexes into `memory`: the globals from 0, then the frames.
// Everything a run is lives in the Machine: between two calls of the dispatch loop nothing is
// kept anywhere else, so that a run can be stopped, looked into and resumed.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "code.h"
#include "step_control.h"
#include "text.h"
#include "vm.h"

namespace runner {

union Slot {
    int32_t i;
    uint32_t u;
    uint64_t raw;
};

// A real in a slot is its layout's word (RealWord), read and written whole: a slot written
// in pieces and read as one word (or the other way round) would stall the processor's
// forwarding of the store to the load at every operation of a loop of reals.
inline Real slot_real(const Slot& s) {
    return RealWord::make(s.raw);
}
inline void set_slot_real(Slot& s, Real r) {
    s.raw = RealWord::get(r);
}

// One string on the string stack, as a string variable holds it: length, then characters.
struct Str {
    uint8_t length;
    char text[255];
};

// A call needs the reserve free: more than one procedure's expressions can hold at once, with
// the checker's bounds on nesting (150) and parameters (32). Untouched entries cost no memory.
inline constexpr int operand_stack_size = 1 << 16;
inline constexpr int operand_reserve = 8192;
inline constexpr int string_stack_size = 8192;
inline constexpr int string_reserve = 3072;
inline constexpr int max_call_depth = 10000;
inline constexpr int frame_memory = 8 << 20;  // bytes for frames, beyond the globals
inline constexpr int max_open_files = 64;

// The break key is looked at on every backward jump and call, but the look costs a clock read:
// once in this many, which is still well under a millisecond in the tightest loop.
inline constexpr int break_interval = 512;

// One procedure call in progress: where it returns to and the caller's frame.
struct CallRecord {
    const int32_t* return_pc;
    int32_t fp;
    int32_t frame_end;
    int32_t saved_display;
    int32_t proc;
    TextFile* file;  // the caller's file for reads and writes, whatever the callee selects
};

// How a run ended (vm.h); thrown to leave the dispatch loop from a
// built-in (halt) or from the platform's error and break exits.
struct RunStop {
    RunEnd end;
    int code;  // halt's exit code, the run-time error's code, 255 for the break key
};

struct Machine {
    const Program* program = nullptr;
    // Taken zeroed from the system, so that only the pages a program touches are resident.
    std::unique_ptr<uint8_t[], void (*)(void*)> memory{nullptr, std::free};
    size_t memory_size = 0;
    std::unique_ptr<Slot[]> operands;  // operand_stack_size slots
    std::unique_ptr<Str[]> strings;    // string_stack_size entries
    Slot* sp = nullptr;                // the next free operand slot
    Str* ssp = nullptr;                // the next free string entry
    TextFile* file = nullptr;          // the reads' and writes' file; nullptr: the console
    std::vector<std::unique_ptr<TextFile>> files;  // handle h >= 2 is files[h - 2]
    // The registers. The dispatch loop keeps pc, sp, ssp, fp, frame_end and the break
    // countdown in locals while it runs and writes them back before anything that may end the
    // run, before each built-in, and when it returns.
    const int32_t* pc = nullptr;  // the next operation; at a built-in or an error, the one running
    int32_t fp = 0;               // the current frame; the main program's frame is the globals
    int32_t frame_end = 0;        // the first byte after the current frame
    std::unique_ptr<CallRecord[]> calls;  // max_call_depth records, calls[0..depth)
    int depth = 0;
    int32_t display[max_procedure_levels + 1] = {};  // each level's innermost frame
    int break_countdown = break_interval;
    uint64_t looks = 0;  // of the break key since the start: with the countdown, a place in the run
    long long looks_left = 0;  // of the break key before the step limit; 0: no limit
    bool has_deadline = false;
    std::chrono::steady_clock::time_point deadline;
    bool io_checking = true;  // the program's switch; the platform's is off while it runs
    bool finished = false;    // the program's last 'end' was reached
    StepControl* step = nullptr;  // a stepped run: where to hand back (step_control.h)
    uint64_t file_writes = 0;     // writes to files and the printer, which a step back keeps
    // After a step back, the writes up to this count were made already: run again, they go
    // to replay_sink (nothing), so that a file or the printer does not get them twice.
    uint64_t file_writes_done = 0;
    TextFile* replay_sink = nullptr;
    // The operand and string stacks as a built-in the driver runs found them: a break that
    // comes while it waits leaves the machine as it was before that built-in (stepper.cpp).
    Slot* builtin_sp = nullptr;
    Str* builtin_ssp = nullptr;
    // Files opened, closed or read so far (the stepper's checkpoints never replay over one).
    uint64_t file_ops = 0;
    uint64_t file_ops_done = 0;  // the most made before a step back; below it, made again
    bool replaying = false;  // a step back's replay: delays are not waited, tones not sounded
    bool breaks_at_key = false;  // run by the stepper: a break read as a key is taken there
};

// Makes the machine ready to run the program from its start (memory, stacks, registers).
void start_machine(Machine& m, const Program& program);

// Runs from m.pc until the program's end (m.finished) or a stepped run's stop: the dispatch
// loop, and the calls it hands back for (the built-ins, the look at the break key), which are
// the only ones that can wait. Halt, a run-time error and the break key leave it as RunStop
// (thrown by run_builtin or the platform's hooks); the machine's registers are current then.
void run_machine(Machine& m);

// Runs the machine (from the program's start, or on from m.pc) with the platform's error and
// break exits and halt turned into `outcome`; true when the run ended, false when a stepped run
// stopped at a step (m.step->stopped).
bool resume_machine(Machine& m, RunOutcome& outcome, bool from_start,
                    const RunLimits& limits = {});

// Puts back what a run leaves in the platform: its files closed, its tone off, the whole
// screen as the window.
void tidy_after_run(Machine& m);

// Runs one built-in; `operands` points at its operands in the code and is moved past them.
void run_builtin(Machine& m, Builtin b, const int32_t*& operands);

// The listing line of the operation at pc, for the run-time error report.
int line_at(const Machine& m);

}  // namespace runner
