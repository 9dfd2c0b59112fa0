// The terminal's description (terminfo), read once, behind names of our own: the library's
// header defines a macro for every capability name, so it stays inside terminfo.cpp.
#pragma once

#include <string>

bool terminfo_load(int fd);  // false when TERM names no known terminal
// The raw capability as the description holds it (padding marks included); "" when absent.
std::string terminfo_string(const char* name);
bool terminfo_flag(const char* name);
int terminfo_number(const char* name);  // -1 when absent
// A parameterised capability with its parameters filled in, still raw; "" when it fails.
std::string terminfo_format(const std::string& capability, int first, int second = 0);

// What decides whether a padding mark ($<5>, $<2*>, $<200/>) becomes pad characters.
struct PaddingRules {
    bool xon = false;            // the terminal has flow control: padding not needed
    int lowest_padded_speed = -1;  // the lowest speed that needs padding; -1: any speed
    int bauds = 0;               // the line's speed, 0 when unknown
    char pad_character = '\0';
};
// A capability with its padding marks taken out: filled with pad characters where a mark is
// mandatory (/) or the line needs it (no flow control, at or over the padding speed), and the
// speed is known; dropped otherwise. Pure.
std::string terminfo_padded(const std::string& capability, const PaddingRules& rules);
// The bytes a capability string stands for under the loaded description and the speed of the
// terminal it was loaded for, as terminfo_padded makes them. The one place where capability
// strings become terminal bytes. Without a loaded description the string is taken as it is.
std::string terminfo_bytes(const std::string& capability);
