// runlisting: checks a listing and runs it on the console platform, as its example runs.
//   runlisting FILE.PAS            every error reported, nothing run; else the program runs
//   runlisting --check FILE.PAS... checks each file, runs nothing (exit 0 when all are clean)
// Errors before the run go to standard error as FILE.PAS:LINE:COLUMN: error: ..., exit 1.
// A run-time error gives the platform's report and exit code; the listing line that failed
// follows on standard error once the terminal is given back ("FILE.PAS:LINE: run-time error").
#include <cstdio>
#include <cstdlib>
#include <string>

#include "parser.h"
#include "run_time_error.h"
#include "text.h"
#include "vm.h"

namespace {

constexpr size_t max_listing_bytes = 1 << 20;

std::string listing_name;
int failed_code = 0;
int failed_line = 0;

void remember_failure(int code) {
    failed_code = code;
    failed_line = runner::current_listing_line();
}

// Registered before the platform takes the terminal, so it runs after the terminal is back.
void name_failed_line() {
    if (failed_code == 0) return;
    std::fprintf(stderr, "%s:%d: run-time error %03d here\n", listing_name.c_str(), failed_line,
                 failed_code);
}

bool read_listing(const char* path, std::string& text) {
    std::FILE* in = std::fopen(path, "rb");
    if (!in) {
        std::fprintf(stderr, "runlisting: cannot open %s\n", path);
        return false;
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
        std::string report = runner::format_diagnostics(result.errors, source, path);
        std::fputs(report.c_str(), stderr);
        return false;
    }
    return true;
}

int usage() {
    std::fputs("usage: runlisting FILE.PAS\n       runlisting --check FILE.PAS...\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    if (std::string(argv[1]) == "--check") {
        if (argc < 3) return usage();
        bool clean = true;
        for (int i = 2; i < argc; ++i) {
            runner::CheckResult result;
            if (!check(argv[i], result)) clean = false;
        }
        return clean ? 0 : 1;
    }
    if (argc != 2) return usage();
    runner::CheckResult result;
    if (!check(argv[1], result)) return 1;
    listing_name = argv[1];
    std::atexit(name_failed_line);
    set_error_hook(remember_failure);
    // A program that uses no screen service runs on plain standard input and output, as the
    // native examples of that kind do.
    if (!result.program.uses_screen) use_standard_console();
    if (result.program.uses_printer) open_printer();
    return runner::execute(result.program);
}
