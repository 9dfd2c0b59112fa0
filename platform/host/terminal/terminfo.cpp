// terminfo through ncurses' tinfo library.
#include "host/terminal/terminfo.h"

#include <curses.h>
#include <term.h>
#include <termios.h>

#include <algorithm>
#include <cctype>

namespace {

bool loaded = false;
PaddingRules rules;

// The line's speed in bits a second, 0 when it is unknown (not a terminal, or B0).
int speed_of(int fd) {
    termios modes{};
    if (tcgetattr(fd, &modes) != 0) return 0;
    struct Pair {
        speed_t code;
        int bauds;
    };
    static const Pair speeds[] = {
        {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},     {B150, 150},
        {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},   {B1800, 1800},
        {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200}, {B38400, 38400},
        {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
    };
    speed_t code = cfgetospeed(&modes);
    for (Pair p : speeds)
        if (p.code == code) return p.bauds;
    return 0;
}

}  // namespace

bool terminfo_load(int fd) {
    int error = 0;
    // A description read before (a second load, as the tests make) is given back first.
    if (cur_term) del_curterm(cur_term);
    loaded = setupterm(nullptr, fd, &error) == OK;
    rules = PaddingRules{};
    if (loaded) {
        rules.xon = terminfo_flag("xon");
        rules.lowest_padded_speed = terminfo_number("pb");
        rules.bauds = speed_of(fd);
        std::string pad = terminfo_string("pad");
        rules.pad_character = pad.empty() ? '\0' : pad[0];
    }
    return loaded;
}

std::string terminfo_string(const char* name) {
    char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    return s;
}

bool terminfo_flag(const char* name) {
    return tigetflag(name) > 0;
}

int terminfo_number(const char* name) {
    int n = tigetnum(name);
    return n >= 0 ? n : -1;
}

std::string terminfo_format(const std::string& capability, int first, int second) {
    const char* s = tiparm(capability.c_str(), first, second);
    return s ? std::string(s) : std::string();
}

std::string terminfo_padded(const std::string& capability, const PaddingRules& r) {
    std::string bytes;
    size_t at = 0;
    while (at < capability.size()) {
        size_t mark = capability.find("$<", at);
        if (mark == std::string::npos) break;
        bytes.append(capability, at, mark - at);
        // $<milliseconds[.tenth][*][/]>; anything else is text.
        size_t k = mark + 2;
        long tenths = 0;
        bool digits = false;
        while (k < capability.size() && std::isdigit(uint8_t(capability[k]))) {
            tenths = std::min(tenths * 10 + (capability[k++] - '0'), 10'000'000L);
            digits = true;
        }
        tenths *= 10;
        if (k < capability.size() && capability[k] == '.') {
            ++k;
            if (k < capability.size() && std::isdigit(uint8_t(capability[k])))
                tenths += capability[k++] - '0', digits = true;
            while (k < capability.size() && std::isdigit(uint8_t(capability[k]))) ++k;
        }
        bool mandatory = false;
        while (k < capability.size() && (capability[k] == '*' || capability[k] == '/'))
            mandatory |= capability[k++] == '/';
        if (!digits || k >= capability.size() || capability[k] != '>') {
            bytes += "$<";
            at = mark + 2;
            continue;
        }
        at = k + 1;
        // Only a slow line without flow control needs time filled; a mandatory delay is
        // always filled, when the speed is known.
        bool needed = mandatory || (!r.xon && r.bauds >= r.lowest_padded_speed);
        if (!needed || r.bauds <= 0) continue;
        // Ten bits a character: a start bit, eight data bits and a stop bit.
        long count = (tenths * r.bauds + 50'000) / 100'000;
        bytes.append(size_t(count), r.pad_character);
    }
    bytes.append(capability, at, std::string::npos);
    return bytes;
}

std::string terminfo_bytes(const std::string& capability) {
    if (!loaded || capability.find("$<") == std::string::npos) return capability;
    return terminfo_padded(capability, rules);
}
