// The command line's answers that every program of the disk shares (command_line_answers.h).
#include "command_line_answers.h"

#include <cstdio>

#ifndef DISK_VERSION
#define DISK_VERSION "0"
#endif

int finish_standard_output(const char* program, int exit_code) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write standard output\n", program);
        return 1;
    }
    return exit_code;
}

int answer_version(const char* program) {
    std::printf("%s (tutorial-disk) %s\n", program, DISK_VERSION);
    return finish_standard_output(program);
}
