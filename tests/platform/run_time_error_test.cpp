// The error exit through the public headers only, as a program (or the listing runner) sees it:
// the report, then the error hook, then the exit with the code.
#include "run_time_error.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "screen.h"
#include "text.h"

namespace {

// The hook finds the report already on the console, and names the code it was given.
void hook_that_reads_the_report(int code) {
    std::string row;
    for (int x = 0; x < screen_width; ++x) row += char(screen_buffer()[x].character);
    std::fprintf(stderr, "hook %d sees [%s]\n", code, row.substr(0, 31).c_str());
}

TEST(ErrorExit, ReportThenHookThenExitWithTheCode) {
    EXPECT_EXIT(
        {
            set_error_hook(hook_that_reads_the_report);
            error_exit(error_code::invalid_numeric_format);
        },
        ::testing::ExitedWithCode(106),
        "hook 106 sees \\[Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\\.\\]");
}

TEST(ErrorExit, NoHookJustExits) {
    EXPECT_EXIT(
        {
            set_error_hook(nullptr);
            error_exit(error_code::division_by_zero);
        },
        // Nothing but the report, which standard error has when standard output is no terminal.
        ::testing::ExitedWithCode(200), "^(Runtime error 200 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n)?$");
}

// Where standard output is not a terminal the report may never be seen there: standard error
// has it as well, with a Unix line end.
TEST(ErrorExit, ReportAlsoOnStandardErrorWhereOutputIsNoTerminal) {
    EXPECT_EXIT(
        {
            std::freopen("/dev/null", "w", stdout);
            error_exit(error_code::division_by_zero);
        },
        ::testing::ExitedWithCode(200), "^Runtime error 200 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n$");
}

// A checked I/O failure goes through the same exit, hook and all.
TEST(ErrorExit, CheckedIoFailureCallsTheHook) {
    EXPECT_EXIT(
        {
            set_error_hook([](int code) { std::fprintf(stderr, "hook %d\n", code); });
            TextFile f;
            open_for_reading(f, "/nonexistent-file-here");
        },
        ::testing::ExitedWithCode(error_code::file_not_found), "hook 2\n");
}

}  // namespace
