// The virtual machine: runs a checked program on the console platform.
#pragma once

#include "code.h"

namespace runner {

// Runs the program to its end and gives the exit code (0); halt, a run-time error and the
// break key end the process from inside, as in a native program.
int execute(const Program& program);

// The listing line running now, or 0 when none is (for the run-time error report).
int current_listing_line();

}  // namespace runner
