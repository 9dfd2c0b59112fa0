// What the browser host's launch and console tell each other, and the hooks the page's own
// program gives the host (as a program gives the terminal host its hang-up hook): how a
// program named by the displayer runs in place.
#pragma once

#include <string>

// A program run in place is on the console: its screen is the displayer's.
void web_console_program_starts();
void web_console_program_ends();

// Runs the program named (EXAMnn.EXE) in place; how it ended, as a started program's exit
// code, or -1 when there is no such program.
using WebLaunchHook = int (*)(const std::string& name, const std::string& tail);
void web_set_launch_hook(WebLaunchHook hook);

// While held (a check of the course runs on the console memory for a moment), nothing is
// drawn and the program never yields to the page.
void web_console_hold_frames(bool held);
