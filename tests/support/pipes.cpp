// A program run with plain pipes (no terminal): its standard input given, its standard output
// and error collected, its exit code, all within a time limit.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "process.h"
#include "terminal_session.h"

namespace e2e {

using detail::Clock;
using detail::decode_status;
using detail::exec_child;
using detail::exec_result;
using detail::Launch;
using detail::prepare_launch;
using detail::remaining_ms;

PipeResult run_with_pipes(std::string_view program, std::string_view input, SessionOptions options,
                          Millis timeout) {
    std::filesystem::path directory =
        options.working_directory.empty() ? make_temp_dir("pipes") : options.working_directory;
    Launch launch = prepare_launch(program, options, directory);

    int to_child[2], from_child[2], errors_from_child[2], report[2];
    if (pipe2(to_child, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    if (pipe2(from_child, O_CLOEXEC) != 0) {
        close(to_child[0]);
        close(to_child[1]);
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    if (pipe2(errors_from_child, O_CLOEXEC) != 0) {
        for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) close(fd);
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    if (pipe2(report, O_CLOEXEC) != 0) {
        for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1], errors_from_child[0],
                       errors_from_child[1]}) {
            close(fd);
        }
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }

    pid_t child = fork();
    if (child == 0) {
        setsid();  // no controlling terminal: the program cannot reach /dev/tty
        dup2(to_child[0], 0);
        dup2(from_child[1], 1);
        dup2(errors_from_child[1], 2);
        exec_child(launch, report[1]);
    }
    int fork_error = errno;
    for (int fd : {to_child[0], from_child[1], errors_from_child[1], report[1]}) close(fd);
    if (child < 0) {
        for (int fd : {to_child[1], from_child[0], errors_from_child[0], report[0]}) close(fd);
        throw std::runtime_error(std::string("fork: ") + std::strerror(fork_error));
    }
    if (int error = exec_result(report[0]); error != 0) {
        for (int fd : {to_child[1], from_child[0], errors_from_child[0]}) close(fd);
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        throw std::runtime_error("cannot run " + launch.path + " in " + launch.directory + ": " +
                                 std::strerror(error));
    }

    // A program that stops reading must not kill the tests with SIGPIPE: block it while we
    // write, and take away any that we caused.
    sigset_t pipe_signal, old_mask, pending_before;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigpending(&pending_before);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);

    int input_fd = to_child[1];
    fcntl(input_fd, F_SETFL, O_NONBLOCK);
    if (input.empty()) {
        close(input_fd);
        input_fd = -1;
    }
    PipeResult result;
    int output_fds[2] = {from_child[0], errors_from_child[0]};
    std::string* sinks[2] = {&result.output, &result.errors};
    auto deadline = Clock::now() + timeout;
    bool timed_out = false;
    while (input_fd >= 0 || output_fds[0] >= 0 || output_fds[1] >= 0) {
        int left = remaining_ms(deadline);
        if (left == 0) {
            timed_out = true;
            break;
        }
        pollfd descriptors[3];
        int count = 0;
        int which[3];
        for (int index = 0; index < 2; ++index) {
            if (output_fds[index] >= 0) {
                descriptors[count] = {output_fds[index], POLLIN, 0};
                which[count++] = index;
            }
        }
        if (input_fd >= 0) {
            descriptors[count] = {input_fd, POLLOUT, 0};
            which[count++] = 2;
        }
        if (poll(descriptors, nfds_t(count), left) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int index = 0; index < count; ++index) {
            if (descriptors[index].revents == 0) continue;
            if (which[index] == 2) {
                ssize_t written = write(input_fd, input.data(), input.size());
                if (written > 0) input.remove_prefix(size_t(written));
                if ((written < 0 && errno != EAGAIN && errno != EINTR) || input.empty()) {
                    close(input_fd);  // all given, or the program stopped reading
                    input_fd = -1;
                }
                continue;
            }
            char buffer[65536];
            int& fd = output_fds[which[index]];
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[which[index]]->append(buffer, size_t(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                close(fd);
                fd = -1;
            }
        }
    }
    for (int fd : {input_fd, output_fds[0], output_fds[1]}) {
        if (fd >= 0) close(fd);
    }

    sigset_t pending_now;
    sigpending(&pending_now);
    if (sigismember(&pending_now, SIGPIPE) && !sigismember(&pending_before, SIGPIPE)) {
        timespec no_wait{0, 0};
        sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);

    // Its outputs are closed; the program itself may still be finishing.
    int status = 0;
    pid_t done = 0;
    while (!timed_out) {
        done = waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) break;
        if (remaining_ms(deadline) == 0) {
            timed_out = true;
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    if (timed_out) {
        kill(-child, SIGKILL);
        kill(child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        result.exit_code = -1;
        return result;
    }
    result.exit_code = done == child ? decode_status(status) : -1;
    return result;
}

}  // namespace e2e
