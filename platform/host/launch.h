// The host interface: program launch (see host/console.h for the whole seam).
// Program launch: runs a program file of the current directory on the same console and waits.
#pragma once

#include <string>
#include <vector>

// The argument vector for a command tail: its blank-separated words.
std::vector<std::string> launch_arguments(const std::string& name, const std::string& tail);
// The screen is shown first; afterwards the console is this program's again (redrawn when the
// program did not share it). The break key belongs to the started program meanwhile.
// Exit code of the program, 128 + signal when a signal ended it, -1 when it could not start.
int launch_and_wait(const std::string& name, const std::string& tail);
