// What the browser host's launch and console tell each other: a program run from the displayer
// is on the console; the runner may be made ready while nothing runs.
#pragma once

void web_console_program_starts();
void web_console_program_ends();
// Checks and runs a small listing of the runner's own, so that a learner's first run does not
// pay for the page's first compiling of the runner (web_launch.cpp).
void web_launch_warm_up();
