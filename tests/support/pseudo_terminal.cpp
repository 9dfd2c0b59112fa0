// The pseudo-terminal a session's program runs on: its modes, its opening, its modes as text.
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace e2e::detail {

termios sane_modes() {
    termios modes{};
    modes.c_iflag = BRKINT | ICRNL | IXON | IMAXBEL | IUTF8;
    modes.c_oflag = OPOST | ONLCR | NL0 | CR0 | TAB0 | BS0 | VT0 | FF0;
    modes.c_cflag = CS8 | CREAD;
    modes.c_lflag = ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
    modes.c_cc[VINTR] = 0x03;
    modes.c_cc[VQUIT] = 0x1c;
    modes.c_cc[VERASE] = 0x7f;
    modes.c_cc[VKILL] = 0x15;
    modes.c_cc[VEOF] = 0x04;
    modes.c_cc[VTIME] = 0;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VSTART] = 0x11;
    modes.c_cc[VSTOP] = 0x13;
    modes.c_cc[VSUSP] = 0x1a;
    modes.c_cc[VREPRINT] = 0x12;
    modes.c_cc[VDISCARD] = 0x0f;
    modes.c_cc[VWERASE] = 0x17;
    modes.c_cc[VLNEXT] = 0x16;
    cfsetispeed(&modes, B38400);
    cfsetospeed(&modes, B38400);
    return modes;
}

int open_terminal_pair(int& master, std::string& slave_name, const termios& modes,
                       const winsize& size) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) throw std::runtime_error(std::string("posix_openpt: ") + std::strerror(errno));
    char name[128];
    int slave = -1;
    if (grantpt(master) == 0 && unlockpt(master) == 0 &&
        ptsname_r(master, name, sizeof name) == 0) {
        slave_name = name;
        slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    if (slave < 0 || tcsetattr(slave, TCSANOW, &modes) != 0 ||
        ioctl(slave, TIOCSWINSZ, &size) != 0) {
        std::string error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        if (slave >= 0) close(slave);
        close(master);
        master = -1;
        throw std::runtime_error(error);
    }
    return slave;
}

std::string modes_text(const termios& modes) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%lx", (unsigned long)modes.c_iflag);
    std::string text = buffer;
    for (tcflag_t flags : {modes.c_oflag, modes.c_cflag, modes.c_lflag}) {
        std::snprintf(buffer, sizeof buffer, ":%lx", (unsigned long)flags);
        text += buffer;
    }
    for (int index = 0; index < NCCS; ++index) {
        std::snprintf(buffer, sizeof buffer, ":%lx", (unsigned long)modes.c_cc[index]);
        text += buffer;
    }
    return text;
}

}  // namespace e2e::detail
