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
// The bytes a capability string stands for, as the library's own output routine sends them:
// padding marks ($<5>) removed, or honoured where the description makes them mandatory.
// The one place where capability strings become terminal bytes. Without a loaded
// description the string is taken as it is.
std::string terminfo_bytes(const std::string& capability);
