// The printer port over a file or device descriptor, opened lazily and dropped after a failure.
#include "host/printer_port.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "error_codes.h"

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

int device_error_code(int error) {
    switch (error) {
        case ENOSPC:
            return error_code::printer_out_of_paper;
        case EIO:
            return error_code::printer_write_fault;
        default:
            return error_code::device_general_failure;
    }
}

}  // namespace

int printer_port_write(const char* data, size_t length) {
    if (port < 0) port = open_port();
    if (port < 0) return error_code::printer_not_ready;
    while (length > 0) {
        ssize_t n = write(port, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int code = n < 0 ? device_error_code(errno) : error_code::device_general_failure;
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
