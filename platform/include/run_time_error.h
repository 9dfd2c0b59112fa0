// Run-time errors: the codes by name, the error exit and its report.
#pragma once

#include "error_codes.h"

// Writes "Runtime error NNN at SSSS:OOOO." and a line end to the console (the address is the
// caller's place in this program's code), calls the error hook, and ends the program with the
// code as its exit code.
[[noreturn]] void error_exit(int code);

// Called by error_exit after the report is written and before the exit; nullptr: none. Gives
// the hook it replaces. A program that runs others in its own process may throw from it (and
// from the break hook) to get control back instead of ending.
using ErrorHook = void (*)(int code);
ErrorHook set_error_hook(ErrorHook hook);

// Called by the break exit after its "^C" and before the exit (code 255); nullptr: none. Gives
// the hook it replaces.
using BreakHook = void (*)();
BreakHook set_break_hook(BreakHook hook);
void call_break_hook();  // for the break exit
