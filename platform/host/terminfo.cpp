// terminfo through ncurses' tinfo library.
#include "host/terminfo.h"

#include <curses.h>
#include <term.h>

namespace {

bool loaded = false;
// The routine gets only a character, so its target must be global; it is set only while
// terminfo_bytes runs.
std::string* output = nullptr;  // where tputs' character routine appends

int append_byte(int c) {
    output->push_back(char(c));
    return c;
}

}  // namespace

bool terminfo_load(int fd) {
    int error = 0;
    // With an error pointer given, setupterm returns its failure instead of printing a message and
    // exiting.
    loaded = setupterm(nullptr, fd, &error) == OK;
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
    // Both of tigetnum's negative results, absent (-1) and not numeric (-2), become -1.
    return n >= 0 ? n : -1;
}

std::string terminfo_format(const std::string& capability, int first, int second) {
    const char* s = tiparm(capability.c_str(), first, second);
    return s ? std::string(s) : std::string();
}

std::string terminfo_bytes(const std::string& capability) {
    if (!loaded || capability.find("$<") == std::string::npos) return capability;
    std::string bytes;
    output = &bytes;
    // The 1 is the affected line count: $<2*> asks for 2 ms.
    tputs(capability.c_str(), 1, append_byte);
    output = nullptr;
    return bytes;
}
