// The command line of a disk program: --help and --version answered, and anything else refused
// with a usage message on standard error and exit code 2, before main runs. Linked only into
// programs that declare a ProgramInfo (program_info.h), so that test programs keep their own
// arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command_line_answers.h"
#include "program_info.h"

const char command_line_anchor = 0;

namespace {

constexpr int usage_exit_code = 2;

void print_usage(std::FILE* out) {
    std::fprintf(out, "Usage: %s [--help | --version]\n", program_info.name);
}

void check_command_line(int argc, char** argv, char**) {
    if (argc <= 1) return;
    const char* word = argv[1];
    if (argc == 2 && std::strcmp(word, "--help") == 0) {
        print_usage(stdout);
        std::printf("%s\n\n", program_info.summary);
        std::printf(
            "A program of the tutorial disk: 'tutorial-disk %s' starts it on its own,\n"
            "'tutorial-disk' the menu that shows its listing and runs it.\n"
            "It takes no arguments; see tutorial-disk(1).\n",
            program_info.name);
        std::_Exit(finish_standard_output(program_info.name));
    }
    if (argc == 2 && std::strcmp(word, "--version") == 0)
        std::_Exit(answer_version(program_info.name));
    bool known = std::strcmp(word, "--help") == 0 || std::strcmp(word, "--version") == 0;
    if (known)
        std::fprintf(stderr, "%s: %s takes no arguments ('%s' given)\n", program_info.name, word,
                     argv[2]);
    else if (word[0] == '-' && word[1] != '\0')
        std::fprintf(stderr, "%s: unknown option '%s'\n", program_info.name, word);
    else
        std::fprintf(stderr, "%s: takes no arguments ('%s' given)\n", program_info.name, word);
    print_usage(stderr);
    std::_Exit(usage_exit_code);
}

// glibc calls the functions of .init_array with the program's arguments.
__attribute__((section(".init_array"),
               used)) void (*const check_at_start)(int, char**, char**) = check_command_line;

}  // namespace
