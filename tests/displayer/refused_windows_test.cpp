// The displayer's own procedures, run in-process, when none of their windows can open: each
// must leave the window below it alone. The program's source is compiled in here with its main
// block renamed, since in the program itself the memory never runs short.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#define main displayer_main
#include "displayer.cpp"
#undef main

namespace {

// Keys for a process whose standard output is no terminal: they are read from standard input.
void type_ahead(std::string_view keys) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) std::exit(3);
    if (write(pipe_ends[1], keys.data(), keys.size()) != ssize_t(keys.size())) std::exit(3);
    close(pipe_ends[1]);
    dup2(pipe_ends[0], 0);
    close(pipe_ends[0]);
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, 1);
    close(nowhere);
}

TEST(RefusedWindows, CallersLeaveTheWindowBelowOpen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The choice, the help and notice screens, the key help bar, the absent-listing
            // message and the print-out question.
            type_ahead("99\rxx  n");
            start_windows();
            bool failed = true;
            open_window(30, 10, 50, 14, 15, 0, true, 15, 0, failed);
            take_memory(largest_free_block());
            set_io_checking(false);
            key_help_state = 1;

            show_main_menu();
            close_main_menu();
            show_help_screen();
            show_notice_screen();
            build_listing_name();  // choice 99: no such listing
            view_listing();
            offer_print_out();
            std::exit(!failed && choice == 99 && window_depth == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
