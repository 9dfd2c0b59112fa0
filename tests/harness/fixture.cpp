// A small terminal program for the harness's own tests: it runs its arguments as a script of
// steps, so each test shows in one line what the program does.
//
//   print TEXT   write TEXT (\e \a \n \r \t \\ and \xHH decoded)
//   raw          put the terminal in raw mode, never restored
//   keys N       print "ready", then N reads of the keyboard, each as [hex bytes]
//   line         read a line, print "line:<text>"
//   winch        print "ready", wait for a window size change, print "size <cols>x<rows>"
//   env NAME     print "NAME=<value>" or "NAME unset"
//   pwd          print the current directory
//   cat          copy standard input to standard output
//   stderr TEXT  write TEXT to standard error
//   flood N      print N numbered lines
//   spawn        start a child that keeps the terminal open; print "child <pid>"
//   hang         wait for ever
//   sleep MS     sleep MS milliseconds, as a delay does
//   timed MS     wait for keys with a 20 ms time limit again and again for MS milliseconds,
//                leaving them unread, as a wait for the rest of a key sequence does
//   fork         run the rest of the script in a child; wait for it and end with its code
//   signal N     raise signal N
//   exit N       end with exit code N (the script's end is exit code 0)
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

volatile sig_atomic_t resized = 0;

void on_resize(int) {
    resized = 1;
}

std::string decoded(const char* text) {
    std::string out;
    for (const char* at = text; *at != '\0'; ++at) {
        if (*at != '\\' || at[1] == '\0') {
            out += *at;
            continue;
        }
        ++at;
        switch (*at) {
            case 'e':
                out += '\x1b';
                break;
            case 'a':
                out += '\a';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x':
                out += char(std::strtol(std::string(at + 1, 2).c_str(), nullptr, 16));
                at += 2;
                break;
            default:
                out += *at;
        }
    }
    return out;
}

void say(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    for (int index = 1; index < argc; ++index) {
        std::string step = argv[index];
        const char* value = index + 1 < argc ? argv[index + 1] : "";
        if (step == "print") {
            say(decoded(value));
            ++index;
        } else if (step == "raw") {
            termios modes;
            tcgetattr(0, &modes);
            cfmakeraw(&modes);
            tcsetattr(0, TCSANOW, &modes);
        } else if (step == "keys") {
            int reads = std::atoi(value);
            ++index;
            say("ready");
            for (int count = 0; count < reads; ++count) {
                char buffer[64];
                ssize_t got = read(0, buffer, sizeof buffer);
                if (got <= 0) break;
                std::string shown = "[";
                for (ssize_t at = 0; at < got; ++at) {
                    char hex[4];
                    std::snprintf(hex, sizeof hex, "%02x", unsigned(uint8_t(buffer[at])));
                    shown += hex;
                }
                say(shown + "]");
            }
        } else if (step == "line") {
            char buffer[256] = "";
            if (std::fgets(buffer, sizeof buffer, stdin) == nullptr) buffer[0] = '\0';
            buffer[std::strcspn(buffer, "\r\n")] = '\0';
            say(std::string("line:") + buffer + "\n");
        } else if (step == "winch") {
            sigset_t block, old;
            sigemptyset(&block);
            sigaddset(&block, SIGWINCH);
            sigprocmask(SIG_BLOCK, &block, &old);
            signal(SIGWINCH, on_resize);
            say("ready");
            while (!resized) sigsuspend(&old);
            winsize size{};
            ioctl(1, TIOCGWINSZ, &size);
            say("size " + std::to_string(size.ws_col) + "x" + std::to_string(size.ws_row));
        } else if (step == "env") {
            const char* found = std::getenv(value);
            say(std::string(value) + (found ? std::string("=") + found : " unset") + "\n");
            ++index;
        } else if (step == "pwd") {
            char buffer[4096];
            say(std::string(getcwd(buffer, sizeof buffer) ? buffer : "?") + "\n");
        } else if (step == "cat") {
            int c;
            while ((c = std::getchar()) != EOF) std::putchar(c);
            std::fflush(stdout);
        } else if (step == "stderr") {
            std::fputs(value, stderr);
            ++index;
        } else if (step == "flood") {
            int lines = std::atoi(value);
            ++index;
            for (int line = 1; line <= lines; ++line) std::printf("line %d\n", line);
            std::fflush(stdout);
        } else if (step == "spawn") {
            pid_t child = fork();
            if (child == 0) {
                execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
                _exit(127);
            }
            say("child " + std::to_string(child) + "\n");
        } else if (step == "hang") {
            for (;;) pause();
        } else if (step == "sleep") {
            long milliseconds = std::atol(value);
            ++index;
            timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000};
            while (nanosleep(&left, &left) != 0) {
            }
        } else if (step == "timed") {
            timespec start, now;
            clock_gettime(CLOCK_MONOTONIC, &start);
            long milliseconds = std::atol(value);
            ++index;
            do {
                pollfd keyboard{0, POLLIN, 0};
                if (poll(&keyboard, 1, 20) > 0) usleep(20000);  // not read: still a timed wait
                clock_gettime(CLOCK_MONOTONIC, &now);
            } while ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 <
                     milliseconds);
        } else if (step == "fork") {
            pid_t child = fork();
            if (child > 0) {
                int status = 0;
                while (waitpid(child, &status, 0) < 0) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
            }
        } else if (step == "signal") {
            raise(std::atoi(value));
            ++index;
        } else if (step == "exit") {
            return std::atoi(value);
        }
    }
    return 0;
}
