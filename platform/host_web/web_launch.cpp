// Program launch in the browser (host/launch.h): a page has no second process, so the program
// named runs in place, on the same console, through the hook the page's own program gives
// (web/run_in_place.cpp: an example's listing through the listing runner); the launch
// returns how it ended, as a started program's exit code. The host knows no program above it.
#include "host/launch.h"
#include "host_web/web_console.h"

namespace {
WebLaunchHook launch_hook = nullptr;
}  // namespace

void web_set_launch_hook(WebLaunchHook hook) {
    launch_hook = hook;
}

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

int launch_and_wait(const std::string& name, const std::string& tail) {
    return launch_hook ? launch_hook(name, tail) : -1;
}
