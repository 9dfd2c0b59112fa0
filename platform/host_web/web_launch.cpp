// Program launch in the browser: there is no second process in a page, so the example named
// (EXAMnn.EXE) runs in place, as its listing EXAMnn.PAS through the listing runner, on the
// same console memory, and the launch returns when it ends.
#include "host/launch.h"

#include <cstdio>
#include <string>

#include "host_web/web_console.h"
#include "parser.h"
#include "vm.h"

std::vector<std::string> launch_arguments(const std::string& name, const std::string& tail) {
    std::vector<std::string> words{name};
    size_t i = 0;
    while (i < tail.size()) {
        while (i < tail.size() && tail[i] == ' ') ++i;
        size_t start = i;
        while (i < tail.size() && tail[i] != ' ') ++i;
        if (i > start) words.push_back(tail.substr(start, i - start));
    }
    return words;
}

namespace {

// EXAMnn.EXE names the listing EXAMnn.PAS; any other name has no listing.
std::string listing_of(const std::string& name) {
    if (name.size() < 4) return {};
    std::string stem = name.substr(0, name.size() - 4);
    std::string ending = name.substr(name.size() - 4);
    for (char& c : ending) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return ending == ".EXE" ? stem + ".PAS" : std::string{};
}

bool read_whole(const std::string& path, std::string& text) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    char chunk[8192];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, n);
    bool ok = std::ferror(in) == 0;
    std::fclose(in);
    return ok;
}

}  // namespace

int launch_and_wait(const std::string& name, const std::string&) {
    std::string source;
    std::string listing = listing_of(name);
    if (listing.empty() || !read_whole(listing, source)) return -1;
    runner::CheckResult checked = runner::check_program(source, listing);
    if (!checked.errors.empty()) return -1;
    web_console_program_starts();
    int code = runner::execute(checked.program);
    web_console_program_ends();
    return code;
}

// The run-time error report gives the failing call's place relative to the start of the
// program's code, which a native linker marks; the WebAssembly's code starts at 0.
char __executable_start = 0;
