// The error exit: the report goes where the console's output goes, then the program ends.
#include "run_time_error.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "screen.h"

// Set by the linker: the start of this program's code.
extern char __executable_start;

namespace {

ErrorHook error_hook = nullptr;

// The report's address: where in this program the failing call was made, as segment:offset.
[[noreturn]] void report_and_exit(int code, const void* where) {
    uintptr_t offset =
        reinterpret_cast<uintptr_t>(where) - reinterpret_cast<uintptr_t>(&__executable_start);
    char report[64];
    int n =
        std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.\r\n", code % 1000,
                      unsigned((offset >> 16) & 0xFFFF), unsigned(offset & 0xFFFF));
    if (console_mode() == ConsoleMode::screen) {
        screen_write(report, n);
    } else {
        ssize_t r = write(1, report, size_t(n));
        (void)r;
    }
    if (error_hook) error_hook(code);
    std::exit(code);
}

}  // namespace

void set_error_hook(ErrorHook hook) {
    error_hook = hook;
}

[[noreturn]] __attribute__((noinline)) void error_exit(int code) {
    report_and_exit(code, __builtin_return_address(0));
}
