// Run-time errors: the codes by name, the error exit and its report.
#pragma once

#include "error_codes.h"

// Writes "Runtime error NNN at SSSS:OOOO." and a line end to the console (the address is the
// caller's place in this program's code), calls the error hook, and ends the program with the
// code as its exit code.
[[noreturn]] void error_exit(int code);

// Called by error_exit after the report is written and before the exit; nullptr: none.
using ErrorHook = void (*)(int code);
void set_error_hook(ErrorHook hook);
