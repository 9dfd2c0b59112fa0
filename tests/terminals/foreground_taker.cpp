// Takes the terminal's foreground away from a job and gives it back, as a shell does around a
// stopped job. Started in the job's session, it is its own process group:
//   foreground_taker <folder>
// writes <folder>/taker.pid, then on SIGUSR1 makes itself the foreground (writing
// <folder>/taken); on SIGUSR2 hands the foreground back to the session leader's group
// (writing <folder>/given) and ends.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

void mark(const std::string& path, const std::string& text) {
    std::string part = path + ".part";
    if (FILE* f = std::fopen(part.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
        std::rename(part.c_str(), path.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string folder = argv[1];
    setpgid(0, 0);
    signal(SIGTTOU, SIG_IGN);  // a background process may set the foreground only so
    int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) return 1;
    sigset_t wanted;
    sigemptyset(&wanted);
    sigaddset(&wanted, SIGUSR1);
    sigaddset(&wanted, SIGUSR2);
    sigaddset(&wanted, SIGTERM);
    sigprocmask(SIG_BLOCK, &wanted, nullptr);
    pid_t leader = getsid(0);
    mark(folder + "/taker.pid", std::to_string(getpid()));
    while (true) {
        int signal_number = 0;
        if (sigwait(&wanted, &signal_number) != 0 || signal_number == SIGTERM) return 1;
        if (signal_number == SIGUSR1) {
            tcsetpgrp(tty, getpgrp());
            mark(folder + "/taken", "");
        } else {
            tcsetpgrp(tty, leader);
            mark(folder + "/given", "");
            return 0;
        }
    }
}
