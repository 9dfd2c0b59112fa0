// The terminal's description (terminfo), read once, behind names of our own: the library's
// header defines a macro for every capability name, so it stays inside terminfo.cpp.
#pragma once

#include <string>

bool terminfo_load(int fd);                     // false when TERM names no known terminal
std::string terminfo_string(const char* name);  // "" when absent
bool terminfo_flag(const char* name);
int terminfo_number(const char* name);  // -1 when absent
// A parameterised capability with its parameters filled in; "" when it fails.
std::string terminfo_format(const std::string& capability, int first, int second = 0);
