// The browser host's speaker and printer (host/speaker.h, host/printer_port.h): a square wave
// through the page's Web Audio, and the page's "printed pages" panel. The printer takes every
// byte at once; it is not ready only when the learner has switched it off in the page. A run
// that binds the port to a file (LPT1, as a check of the course does) prints into that file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "error_codes.h"
#include "host/printer_port.h"
#include "host/speaker.h"
#include "host_web/web_bridge.h"

void speaker_on(double frequency) {
    web_tone(frequency);
}
void speaker_off() {
    web_tone_off();
}
void speaker_close() {
    web_tone_off();
}

// The panel never makes a send wait: the hooks for waits are not needed.
void printer_port_set_hooks(const PrinterPortHooks&) {}
void printer_port_pin_path() {}

int printer_port_write(const char* data, size_t length) {
    const char* path = std::getenv("LPT1");
    if (path && *path) {
        int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return error_code::printer_not_ready;
        ssize_t n = write(fd, data, length);
        close(fd);
        return n == ssize_t(length) ? 0 : error_code::printer_write_fault;
    }
    return web_print(reinterpret_cast<const uint8_t*>(data), int(length));
}
void printer_port_send_lines() {}
int printer_port_flush() {
    return 0;
}
void printer_port_close() {}
