// Launch by fork and exec of a path (never a search of PATH, never a shell). The child gets
// the environment, the console memory's descriptor named in it, and default signal handling;
// the parent ignores the break key while it waits, as the child owns the console, and passes
// a termination on to it.
#include "host/launch.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "host/terminal/console_memory.h"
#include "host/terminal/terminal.h"

extern char** environ;

std::vector<std::string> launch_arguments(const std::string& name, const std::string& tail) {
    std::vector<std::string> words{name};
    size_t i = 0;
    while (i < tail.size()) {
        while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
        size_t start = i;
        while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') ++i;
        if (i > start) words.push_back(tail.substr(start, i - start));
    }
    return words;
}

int launch_and_wait(const std::string& name, const std::string& tail) {
    if (name.empty()) return -1;
    // A name without a directory is a file of the current directory.
    std::string path = name.find('/') == std::string::npos ? "./" + name : name;
    std::vector<std::string> words = launch_arguments(name, tail);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    console_memory();
    int fd = console_memory_descriptor();
    std::string variable = std::string(console_memory_variable) + "=" + std::to_string(fd);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        if (entry.substr(0, std::string_view(console_memory_variable).size() + 1) ==
            std::string(console_memory_variable) + "=")
            continue;
        envp.push_back(*e);
    }
    if (fd >= 0) envp.push_back(variable.data());
    envp.push_back(nullptr);

    terminal_before_launch();
    struct sigaction ignore {
    }, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);

    pid_t parent = getpid();
    pid_t child = fork();
    if (child == 0) {
        for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH, SIGCONT, SIGTSTP, SIGPIPE,
                      SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            std::signal(s, SIG_DFL);
        // Should this program be killed outright, the child hears of it as a hang-up and
        // gives the terminal back; a parent already gone before this line ends it at once.
        prctl(PR_SET_PDEATHSIG, SIGHUP);
        if (getppid() != parent) _exit(128 + SIGHUP);
        if (fd >= 0) fcntl(fd, F_SETFD, 0);  // the one descriptor the child inherits on purpose
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    int result = -1;
    bool drew = false;
    if (child > 0) {
        signals_forward_to(child);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        signals_forward_to(0);
        if (WIFEXITED(status)) {
            result = WEXITSTATUS(status);
            drew = result != 127;
        } else if (WIFSIGNALED(status)) {
            result = 128 + WTERMSIG(status);
        }
    }
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    keyboard_break_clear();
    terminal_after_launch(drew);
    return result;
}
