// The virtual machine: runs a checked program on the console platform.
#pragma once

#include "code.h"

namespace runner {

// step_limit: a RunLimits budget ran out.
enum class RunEnd { normal, halted, run_time_error, break_key, step_limit };

// How a run ended.
struct RunOutcome {
    RunEnd end;
    // The exit code a native program would end with: 0, halt's code, the run-time error's code,
    // 255 after the break key; 0 at the step limit.
    int exit_code = 0;
    int line = 0;  // a run-time error: the listing line that failed
};

// Runs the program on the console and gives how it ended, in this process: halt, a run-time
// error (its report written as a native program writes it) and the break key (its "^C") end the
// run, not the process. Afterwards the files the program opened are closed, a tone it left on
// is off, a window it set is the whole screen again (the cursor stays where it was), the
// platform's I/O checking is as it was with no error pending, and another program can run.
// The run is left by a C++ exception thrown from the platform's error and break hooks (and from
// halt), caught here: a build for the web needs exceptions on (emscripten's -fexceptions).
struct RunLimits {
    // Backward jumps and calls (the steps a run can repeat) before it ends as step_limit, in
    // whole multiples of 512; 0: no limit.
    long long max_steps = 0;
    double max_seconds = 0;  // of running, looked at with the steps; 0: no limit
};
RunOutcome run_listing(const Program& program, const RunLimits& limits = {});

}  // namespace runner
