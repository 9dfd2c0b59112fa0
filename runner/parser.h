// The parser and checker: reads the whole listing, checks every name and type, and has the
// code generator lay down the program as it goes. Every error found is kept (with its line and
// column); after one, parsing picks up at the next ';' or 'end', and an unknown name is known
// from then on, so that independent errors all show and one mistake gives one message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "code.h"

namespace runner {

struct Diagnostic {
    int line;
    int column;
    std::string message;
};

struct CheckResult {
    Program program;                 // complete only when errors is empty
    std::vector<Diagnostic> errors;  // in the order of the listing
    int more_errors = 0;             // found beyond the ones kept in errors
};

CheckResult check_program(std::string_view source, std::string_view file_name);

// "FILE.PAS:LINE:COLUMN: error: message", the source line, and a caret under the column;
// then, when more_errors > 0, "FILE.PAS: N more errors not shown".
std::string format_diagnostics(const std::vector<Diagnostic>& errors, std::string_view source,
                               std::string_view file_name, int more_errors = 0);

}  // namespace runner
