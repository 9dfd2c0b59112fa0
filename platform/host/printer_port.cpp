// The printer port over a file or device descriptor, opened lazily and dropped after a failure.
#include "host/printer_port.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

int port = -1;

int open_port() {
    const char* path = std::getenv("LPT1");
    if (!path || !*path) return -1;
    // Non-blocking for the opening only: a pipe with no reader is a printer that is off.
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return -1;
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

int error_code(int error) {
    switch (error) {
        case ENOSPC:
            return 159;
        case EIO:
            return 160;
        default:
            return 162;
    }
}

}  // namespace

int printer_port_write(const char* data, size_t length) {
    if (port < 0) port = open_port();
    if (port < 0) return 152;
    while (length > 0) {
        ssize_t n = write(port, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int code = n < 0 ? error_code(errno) : 162;
            printer_port_close();
            return code;
        }
        data += n;
        length -= size_t(n);
    }
    return 0;
}

void printer_port_close() {
    if (port >= 0) close(port);
    port = -1;
}
