// Where a stepped run stops: what the dispatch loop looks at before each operation while a
// Machine has a StepControl (machine.h). A step is a change of listing line or of call
// depth, or a jump back into code the step in progress has run already (a loop written on
// one line: each pass is a step); the loop counts them and hands back at the first one that
// meets a condition, except a return into the rest of the line that made the call (that line
// was a stop already). The count is the same for the same program and inputs.
#pragma once

#include <cstdint>
#include <vector>

namespace runner {

struct StepControl {
    int32_t line = -1;  // the line and depth of the last operation run
    int depth = -1;
    uint64_t steps = 0;  // steps taken since the start
    // Code indexes: where the step in progress began (for a return into the rest of a line,
    // where that line's code begins), and the operation run last.
    uint32_t step_at = 0;
    uint32_t last_at = 0;
    // The last step that could be a stop (any but a return into the rest of a line), and the
    // one before it: where a step back into a run goes.
    uint64_t stoppable = 0;
    uint64_t stoppable_before = 0;
    // Stop before the operation at code index stop_pc when the machine's looks outside and
    // countdown are these: a place a run at full speed was at (Ctrl-C), found again stepped.
    uint32_t stop_pc = UINT32_MAX;
    uint64_t stop_looks = 0;
    int stop_countdown = 0;
    // Stop at the step numbered this, or at a step with the depth at most stop_depth, or
    // on a line marked in breakpoints (indexed by line).
    uint64_t stop_at = UINT64_MAX;
    int stop_depth = -1;
    std::vector<uint8_t> breakpoints;
    bool stopped = false;  // the loop handed back at a step (else the program ended)
};

}  // namespace runner
