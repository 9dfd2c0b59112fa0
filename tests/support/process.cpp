// Starting a program for a test: its environment, fork and exec; and what its processes are
// doing, from /proc.
#include "process.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace e2e {

namespace detail {

namespace {

// Where Debian puts the fake-clock library, on this machine's architecture.
std::string faketime_library() {
    for (const char* candidate :
         {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
          "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
          "/usr/lib/faketime/libfaketime.so.1", "/usr/local/lib/faketime/libfaketime.so.1"}) {
        if (std::filesystem::exists(candidate)) return candidate;
    }
    return "libfaketime.so.1";
}

void set_variable(std::vector<std::string>& environment, const std::string& name,
                  const std::string& value) {
    std::string prefix = name + "=";
    for (auto& entry : environment) {
        if (entry.starts_with(prefix)) {
            entry = prefix + value;
            return;
        }
    }
    environment.push_back(prefix + value);
}

void unset_variable(std::vector<std::string>& environment, const std::string& name) {
    std::string prefix = name + "=";
    std::erase_if(environment, [&](const std::string& entry) { return entry.starts_with(prefix); });
}

const char* variable(const std::vector<std::string>& environment, const std::string& name) {
    std::string prefix = name + "=";
    for (const auto& entry : environment) {
        if (entry.starts_with(prefix)) return entry.c_str() + prefix.size();
    }
    return nullptr;
}

}  // namespace

int remaining_ms(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : int(std::min<long long>(left, 1 << 30));
}

Launch prepare_launch(std::string_view program, const SessionOptions& options,
                      const std::filesystem::path& directory) {
    Launch launch;
    launch.path = program_path(program).string();
    launch.directory = directory.string();
    launch.argument_strings.push_back(launch.path);
    for (const auto& argument : options.arguments) launch.argument_strings.push_back(argument);

    for (char** entry = environ; *entry != nullptr; ++entry) {
        launch.environment_strings.emplace_back(*entry);
    }
    auto& environment = launch.environment_strings;
    set_variable(environment, "TERM", options.term);
    // A terminal emulator does not set these; inherited ones would override the window size.
    unset_variable(environment, "LINES");
    unset_variable(environment, "COLUMNS");
    // The emulator reads UTF-8: so does the program, unless a test sets a locale of its own.
    unset_variable(environment, "LC_ALL");
    unset_variable(environment, "LC_CTYPE");
    set_variable(environment, "LANG", "C.UTF-8");
    if (!options.printer.empty()) set_variable(environment, "LPT1", options.printer.string());
    if (!options.audio_file.empty()) {
        set_variable(environment, "SDL_AUDIODRIVER", "disk");
        set_variable(environment, "SDL_DISKAUDIOFILE", options.audio_file.string());
    } else {
        set_variable(environment, "SDL_AUDIODRIVER", "dummy");  // tests never make noise
    }
    if (!options.fake_time.empty()) {
        set_variable(environment, "LD_PRELOAD", faketime_library());
        // "@" starts the clock at the time; without it the clock stands still there.
        set_variable(environment, "FAKETIME",
                     (options.freeze_clock ? "" : "@") + options.fake_time);
        set_variable(environment, "FAKETIME_DONT_FAKE_MONOTONIC", "1");
        set_variable(environment, "FAKETIME_NO_CACHE", "1");
        // A sanitized program refuses to start when another library is preloaded before it.
        const char* asan = variable(environment, "ASAN_OPTIONS");
        std::string asan_options = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
        set_variable(environment, "ASAN_OPTIONS", asan_options + "verify_asan_link_order=0");
    }
    for (const auto& [name, value] : options.environment) set_variable(environment, name, value);
    for (const auto& name : options.unset_environment) unset_variable(environment, name);

    if (options.unprivileged && geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr) throw std::runtime_error("no user nobody to run as");
        launch.user = nobody->pw_uid;
        launch.group = nobody->pw_gid;
        launch.drop_privileges = true;
        // The folders above it stay root's: they need only be passable.
        for (auto folder = directory; !folder.empty() && folder != folder.root_path();
             folder = folder.parent_path()) {
            struct stat status {};
            if (stat(folder.c_str(), &status) == 0) chmod(folder.c_str(), status.st_mode | 0111);
        }
        if (chown(directory.c_str(), launch.user, launch.group) != 0) {
            throw std::runtime_error("cannot hand " + directory.string() + " to nobody");
        }
        set_variable(environment, "HOME", directory.string());
    }

    for (auto& argument : launch.argument_strings) launch.argv.push_back(argument.data());
    launch.argv.push_back(nullptr);
    for (auto& entry : launch.environment_strings) launch.envp.push_back(entry.data());
    launch.envp.push_back(nullptr);
    return launch;
}

[[noreturn]] void exec_child(const Launch& launch, int report_fd) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (signal_number != SIGKILL && signal_number != SIGSTOP) signal(signal_number, SIG_DFL);
    }
    if (launch.drop_privileges &&
        (setgroups(0, nullptr) != 0 || setgid(launch.group) != 0 || setuid(launch.user) != 0)) {
        int error = errno;
        ssize_t ignored = write(report_fd, &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    if (chdir(launch.directory.c_str()) == 0) {
        execve(launch.path.c_str(), launch.argv.data(), launch.envp.data());
    }
    int error = errno;
    ssize_t ignored = write(report_fd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// After fork in the parent: 0 when the child's exec succeeded, else its errno.
int exec_result(int report_fd) {
    int error = 0;
    ssize_t got;
    do {
        got = read(report_fd, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report_fd);
    return got == sizeof error ? error : 0;
}

void make_report_pipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
}

int decode_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Whether the system call a process sleeps in, as /proc/<pid>/syscall shows it ("nr arg1 ...
// arg6 sp pc", or "running"), is one of the waits above. Only the thread that runs main is
// looked at: the speaker's threads wake on their own and never read the keyboard. Reading
// another process's syscall file takes the right to trace it, which a parent has over its
// descendants (and root over all).
Activity activity_of(pid_t pid) {
    std::string base = "/proc/" + std::to_string(pid);
    std::string stat = read_file(base + "/stat");
    size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= stat.size()) return Activity::running;
    char state = stat[name_end + 2];
    if (state != 'S' && state != 'D') return Activity::running;  // or stopped, or a zombie
    std::istringstream call(read_file(base + "/syscall"));
    long long number = -1;
    if (!(call >> number)) return Activity::running;  // "running", or gone meanwhile
    unsigned long long arguments[6] = {};
    for (auto& argument : arguments) call >> std::hex >> argument;
    auto no_time_limit = [](unsigned long long timeout_argument) {
        return int32_t(uint32_t(timeout_argument)) < 0;  // poll's int timeout, -1 for none
    };
    auto limit = [](bool none) { return none ? Activity::reading : Activity::timed; };
    switch (number) {
#ifdef SYS_poll
        case SYS_poll:
            return limit(no_time_limit(arguments[2]));
#endif
#ifdef SYS_select
        case SYS_select:
            return limit(arguments[4] == 0);
#endif
        case SYS_ppoll:
            return limit(arguments[2] == 0);
        case SYS_pselect6:
            return limit(arguments[4] == 0);
        case SYS_read:
            return arguments[0] == 0 ? Activity::reading : Activity::sleeping;
#ifdef SYS_wait4
        case SYS_wait4:
#endif
        case SYS_waitid:
            return Activity::children;
        default:
            return Activity::sleeping;
    }
}

// The process and everything it started that still runs, parents before children.
std::vector<pid_t> process_tree(pid_t root) {
    std::vector<pid_t> tree{root};
    for (size_t at = 0; at < tree.size(); ++at) {
        std::string tasks = "/proc/" + std::to_string(tree[at]) + "/task";
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
            std::istringstream children(read_file(task.path() / "children"));
            pid_t child;
            while (children >> child) tree.push_back(child);
        }
    }
    return tree;
}

}  // namespace detail

uint32_t clock_seed(int hours, int minutes, int seconds) {
    return uint32_t(hours * 256 + minutes) + 65536u * uint32_t(seconds * 256);
}

SessionOptions frozen_clock(int hours, int minutes, int seconds) {
    char time_text[32];
    std::snprintf(time_text, sizeof time_text, "2026-01-01 %02d:%02d:%02d", hours, minutes,
                  seconds);
    SessionOptions options;
    options.fake_time = time_text;
    options.freeze_clock = true;
    return options;
}

}  // namespace e2e
