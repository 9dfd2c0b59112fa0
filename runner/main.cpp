// runlisting: checks a listing and runs it on the console platform, as its example runs.
//   runlisting FILE.PAS            every error reported, nothing run; else the program runs
//   runlisting --check FILE.PAS... checks each file, runs nothing (exit 0 when all are clean)
//   runlisting --help | --version
// Errors before the run go to standard error as FILE.PAS:LINE:COLUMN: error: ..., exit 1.
// A run-time error gives the platform's report and exit code; the listing line that failed
// follows on standard error once the terminal is given back ("FILE.PAS:LINE: run-time error").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command_line_answers.h"
#include "parser.h"
#include "run_time_error.h"
#include "text.h"
#include "vm.h"

namespace {

constexpr size_t max_listing_bytes = 1 << 20;

// The listing line that failed, named on standard error once the terminal is given back.
std::string listing_name;
runner::RunOutcome outcome{runner::RunEnd::normal};

// Registered before the platform takes the terminal, so it runs after the terminal is back.
void name_failed_line() {
    if (outcome.end != runner::RunEnd::run_time_error) return;
    // What the code means, and for a missing file its name: "... here: file not found: X.DAT".
    int code = outcome.exit_code;
    std::string meaning = run_time_error_meaning(code);
    const std::string& missing = text_failed_open_name();
    if ((code == error_code::file_not_found || code == error_code::path_not_found) &&
        !missing.empty())
        meaning += ": " + missing;
    std::fprintf(stderr, "%s:%d: run-time error %03d here: %s\n", listing_name.c_str(),
                 outcome.line, code, meaning.c_str());
}

bool read_listing(const char* path, std::string& text) {
    std::FILE* in = std::fopen(path, "rb");
    if (!in) {
        std::fprintf(stderr, "runlisting: cannot open %s\n", path);
        return false;
    }
    // Its size first, so that the text is read into one piece of memory.
    if (std::fseek(in, 0, SEEK_END) == 0) {
        long size = std::ftell(in);
        if (size > 0 && size_t(size) <= max_listing_bytes) text.reserve(size_t(size));
        std::rewind(in);
    }
    char chunk[8192];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0 && text.size() <= max_listing_bytes) {
        text.append(chunk, n);
    }
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        std::fprintf(stderr, "runlisting: cannot read %s\n", path);
        return false;
    }
    if (text.size() > max_listing_bytes) {
        std::fprintf(stderr, "runlisting: %s is too large for a listing\n", path);
        return false;
    }
    return true;
}

// Checks one listing; reports its errors. Gives the program when it is clean.
bool check(const char* path, runner::CheckResult& result) {
    std::string source;
    if (!read_listing(path, source)) return false;
    result = runner::check_program(source, path);
    if (!result.errors.empty()) {
        std::string report =
            runner::format_diagnostics(result.errors, source, path, result.more_errors);
        std::fputs(report.c_str(), stderr);
        return false;
    }
    return true;
}

constexpr const char* usage_text =
    "Usage: runlisting FILE.PAS             check a listing, then run it\n"
    "       runlisting --check FILE.PAS...  check listings, run nothing\n"
    "       runlisting --help | --version\n";

int usage() {
    std::fputs(usage_text, stderr);
    return 2;
}

int help() {
    std::fputs(usage_text, stdout);
    std::fputs(
        "\nRuns a listing of the tutorial disk, or a learner's own copy of one, on the\n"
        "same console as the disk's programs. Errors found before the run are shown as\n"
        "FILE.PAS:LINE:COLUMN with the line and a caret, and nothing runs (exit 1).\n"
        "A run-time error gives the report and exit code of the disk's programs and\n"
        "names the listing line. 'tutorial-disk run FILE.PAS' does the same.\n",
        stdout);
    return finish_standard_output("runlisting");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return help();
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return answer_version("runlisting");
    if (std::string(argv[1]) == "--check") {
        if (argc < 3) return usage();
        bool clean = true;
        for (int i = 2; i < argc; ++i) {
            runner::CheckResult result;
            if (!check(argv[i], result)) clean = false;
        }
        return clean ? 0 : 1;
    }
    if (argc > 2) {
        std::fprintf(
            stderr,
            "runlisting: runs one listing at a time ('%s' after '%s'); --check takes several\n",
            argv[2], argv[1]);
        return usage();
    }
    if (argv[1][0] == '-' && argv[1][1] != '\0') {
        std::fprintf(stderr, "runlisting: unknown option '%s'\n", argv[1]);
        return usage();
    }
    runner::CheckResult result;
    if (!check(argv[1], result)) return 1;
    listing_name = argv[1];
    std::atexit(name_failed_line);
    // A program that uses no screen service runs on plain standard input and output, as the
    // native examples of that kind do.
    if (!result.program.uses_screen) use_standard_console();
    if (result.program.uses_printer) open_printer();
    outcome = runner::run_listing(result.program);
    return outcome.exit_code;
}
