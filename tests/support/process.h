// Starting a program for a test and following it (private to the harness): its environment
// (terminal type, locale, printer, speaker, a fake clock), fork and exec with the exec's failure
// reported back, its exit status, and what its processes are doing as /proc shows it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "terminal_session.h"

namespace e2e::detail {

using Clock = std::chrono::steady_clock;

// Milliseconds until the deadline, 0 once past it.
int remaining_ms(Clock::time_point deadline);

// Everything a child needs, built before fork so that the child only calls exec-safe functions.
struct Launch {
    std::string path;
    std::vector<std::string> argument_strings;
    std::vector<std::string> environment_strings;
    std::vector<char*> argv;
    std::vector<char*> envp;
    std::string directory;
    uid_t user = 0;  // with drop_privileges: whom the program runs as
    gid_t group = 0;
    bool drop_privileges = false;
};

// The program's path, arguments and environment for the options, in `directory`; with
// `unprivileged` (as root) that folder is handed to the user nobody.
Launch prepare_launch(std::string_view program, const SessionOptions& options,
                      const std::filesystem::path& directory);
// In the child after fork: a clean signal state, the folder, then the program. On failure the
// errno goes up the report pipe (closed on a successful exec).
[[noreturn]] void exec_child(const Launch& launch, int report_fd);
// After fork in the parent: 0 when the child's exec succeeded, else its errno.
int exec_result(int report_fd);
void make_report_pipe(int fds[2]);
// An exit code, or 128 + the signal's number; -1 for neither.
int decode_status(int status);

// How a process stands as far as typing to it goes.
enum class Activity {
    reading,   // waits for input with no time limit: poll/select without a timeout, or a read
    children,  // waits for a child to end (the displayer while an example runs)
    timed,     // waits for input with a time limit (for the rest of a key sequence, say)
    sleeping,  // sleeps in anything else: a delay, a pause
    running,   // runs, is stopped, or has gone
};

// What the main thread of process `pid` is doing.
Activity activity_of(pid_t pid);
// The process and everything it started that still runs, parents before children.
std::vector<pid_t> process_tree(pid_t root);

}  // namespace e2e::detail
