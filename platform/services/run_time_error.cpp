// The error exit: the report goes where the console's output goes (and to standard error where
// standard output is not a terminal), then the program ends.
#include "run_time_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "host/console.h"
#include "screen.h"
#include "scripted_run.h"
#include "text.h"

// Set by the linker: the start of this program's code.
extern char __executable_start;

namespace {

ErrorHook error_hook = nullptr;
BreakHook break_hook = nullptr;

// Where standard output is not a terminal (a file, a pipe, a headless screen), the report may
// never be seen there: it goes to standard error as well, unless that is the same file.
bool report_also_to_standard_error() {
    if (isatty(1)) return false;
    struct stat out {
    }, err{};
    if (fstat(2, &err) != 0) return false;
    return fstat(1, &out) != 0 || out.st_dev != err.st_dev || out.st_ino != err.st_ino;
}

// A file that could not be found is named on standard error, below the final screen:
// "002 file not found: Numbers.dat". A program with an error hook (the listing runner) says
// its failures on standard error its own way when that is not a terminal, for scripts that read
// it; on a terminal the learner is told the name here all the same.
void name_missing_file(int code) {
    const std::string& name = text_failed_open_name();
    if ((code != error_code::file_not_found && code != error_code::path_not_found) || name.empty())
        return;
    if (error_hook && !isatty(2)) return;
    // Started by the displayer on its screen, a line here would land in the middle of it.
    if (console_shared_on_display()) return;
    std::fflush(stdout);
    console_release();
    std::fprintf(stderr, "%03d %s: %s\n", code, run_time_error_meaning(code), name.c_str());
}

// The report's address: where in this program the failing call was made, as segment:offset.
[[noreturn]] void report_and_exit(int code, const void* where) {
    flush_text_output();  // what the program wrote comes before its report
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
    // A check of the course (a scripted run) says the error in its verdict instead.
    if (report_also_to_standard_error() && !scripted_run()) {
        report[n - 2] = '\n';  // a Unix line end here
        ssize_t r = write(2, report, size_t(n - 1));
        (void)r;
    }
    if (error_hook) error_hook(code);
    name_missing_file(code);
    std::exit(code);
}

}  // namespace

ErrorHook set_error_hook(ErrorHook hook) {
    ErrorHook previous = error_hook;
    error_hook = hook;
    return previous;
}

BreakHook set_break_hook(BreakHook hook) {
    BreakHook previous = break_hook;
    break_hook = hook;
    return previous;
}

void call_break_hook() {
    if (break_hook) break_hook();
}

[[noreturn]] __attribute__((noinline)) void error_exit(int code) {
    report_and_exit(code, __builtin_return_address(0));
}
