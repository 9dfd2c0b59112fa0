// Helpers shared by the end-to-end tests of the calculation and file examples: a working
// directory holding given files, the printer bound to a file there or made to fail, rows and
// screens read back without their trailing blanks, and the check of a run-time error report.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <utility>

#include "terminal_session.h"

namespace calc {

// A fresh working directory holding the given files (name, contents).
inline std::filesystem::path directory_with(
    std::initializer_list<std::pair<std::string_view, std::string_view>> files) {
    std::filesystem::path directory = e2e::make_temp_dir("calc");
    for (const auto& [name, contents] : files) e2e::write_file(directory / name, contents);
    return directory;
}

// Options to run a program in that directory; with_printer also binds LPT1 to the file
// "LPT1" there.
inline e2e::SessionOptions in_directory(const std::filesystem::path& directory) {
    e2e::SessionOptions options;
    options.working_directory = directory;
    return options;
}

inline e2e::SessionOptions with_printer(const std::filesystem::path& directory) {
    e2e::SessionOptions options = in_directory(directory);
    options.printer = directory / "LPT1";
    return options;
}

// A printer that cannot take the output: LPT1 unset (printer nullptr) or bound to the path.
struct PrinterFault {
    const char* name;
    const char* printer;
    int code;
};

inline void PrintTo(const PrinterFault& fault, std::ostream* out) {
    *out << fault.name;
}

inline const PrinterFault printer_faults[] = {
    {"Unset", nullptr, 152},
    {"NotOpenable", "/nonexistent/LPT1", 152},
    {"OutOfPaper", "/dev/full", 159},
};

inline e2e::SessionOptions with_fault(const std::filesystem::path& directory,
                                      const PrinterFault& fault) {
    e2e::SessionOptions options = in_directory(directory);
    if (fault.printer) {
        options.printer = fault.printer;
    } else {
        options.unset_environment.push_back("LPT1");
    }
    return options;
}

// One screen row as the user reads it: trailing blanks dropped.
inline std::string row(const e2e::TerminalSession& session, int row_number) {
    std::string text = session.row_text(row_number);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The whole screen as the user reads it: rows joined by line feeds, blank rows at the end
// dropped.
inline std::string screen(const e2e::TerminalSession& session) {
    std::string text = session.screen_text();
    text.erase(text.find_last_not_of('\n') + 1);
    return text;
}

// The report line "Runtime error NNN at XXXX:XXXX." somewhere in the text. The hex digits
// locate the failure inside the program and are not compared.
inline ::testing::AssertionResult has_runtime_error(const std::string& text, int code) {
    char code_text[4];
    std::snprintf(code_text, sizeof code_text, "%03d", code);
    const std::regex report(std::string("Runtime error ") + code_text +
                            " at [0-9A-Fa-f]{4}:[0-9A-Fa-f]{4}\\.");
    if (std::regex_search(text, report)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no report of run-time error " << code_text << " in:\n"
                                         << text;
}

}  // namespace calc
