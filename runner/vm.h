// The virtual machine: runs a checked program on the console platform.
#pragma once

#include "code.h"

namespace runner {

enum class RunEnd { normal, halted, run_time_error, break_key };

// How a run ended.
struct RunOutcome {
    RunEnd end;
    // The exit code a native program would end with: 0, halt's code, the run-time error's code,
    // 255 after the break key.
    int exit_code = 0;
    int line = 0;  // a run-time error: the listing line that failed
};

// Runs the program on the console and gives how it ended, in this process: halt, a run-time
// error (its report written as a native program writes it) and the break key (its "^C") end the
// run, not the process. Afterwards the files the program opened are closed, a tone it left on
// is off, a window it set is the whole screen again (the cursor stays where it was), the
// platform's I/O checking is as it was with no error pending, and another program can run.
RunOutcome run_listing(const Program& program);

}  // namespace runner
