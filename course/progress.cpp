// The progress file: a line per exercise passed, "NN-K YYYY-MM-DD", in the user's state folder.
// Written whole to a new file and renamed over the old one, so that it is never half written; a
// file that is not in that form is moved aside, never thrown away.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "course.h"

namespace course {

namespace fs = std::filesystem;

bool Progress::has(const std::string& name) const {
    for (const auto& p : passed)
        if (p.first == name) return true;
    return false;
}

std::string progress_path() {
    const char* state = std::getenv("XDG_STATE_HOME");
    fs::path base;
    if (state && *state == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : ".") / ".local" / "state";
    }
    return (base / "tutorial-disk" / "progress").string();
}

namespace {

// Digits and dashes as the pattern has them: '9' a digit, '-' a dash, '+' one or more digits.
bool in_form(std::string_view text, std::string_view pattern) {
    size_t i = 0;
    auto digit = [&](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    for (char p : pattern) {
        if (p == '+') {
            if (!digit(i)) return false;
            while (digit(i)) ++i;
        } else if (p == '9') {
            if (!digit(i++)) return false;
        } else if (i >= text.size() || text[i++] != p) {
            return false;
        }
    }
    return i == text.size();
}

// "NN-K YYYY-MM-DD"
bool line_in_form(const std::string& line, std::string& name, std::string& date) {
    size_t blank = line.find(' ');
    if (blank == std::string::npos) return false;
    std::string_view all(line);
    if (!in_form(all.substr(0, blank), "99-+") || !in_form(all.substr(blank + 1), "9999-99-99"))
        return false;
    name = line.substr(0, blank);
    date = line.substr(blank + 1);
    return true;
}

}  // namespace

Progress read_progress(const std::string& path, std::string& set_aside, bool* damaged_file) {
    set_aside.clear();
    bool damaged = false;
    if (damaged_file) *damaged_file = false;
    Progress p;
    std::ifstream in(path, std::ios::binary);
    if (!in) return p;
    std::string line;
    while (std::getline(in, line)) {
        std::string name, date;
        if (line.empty()) continue;
        if (!line_in_form(line, name, date)) {
            damaged = true;
            break;
        }
        if (!p.has(name)) p.passed.emplace_back(name, date);
    }
    if (!damaged) return p;
    if (damaged_file) *damaged_file = true;
    // Kept beside it under a name of its own, the first free one.
    for (int i = 0; i < 1000; ++i) {
        std::string aside = path + ".damaged" + (i ? "." + std::to_string(i) : "");
        std::error_code ec;
        if (fs::exists(aside, ec)) continue;
        fs::rename(path, aside, ec);
        if (!ec) set_aside = aside;
        break;
    }
    return Progress{};
}

namespace {

// The progress file's folder locked for one read, change and write: two passes recorded at
// once (the editor and a watcher) would each write the file as they read it, one pass lost.
// The folder itself is locked, so that nothing is left beside the file; unlocked when closed.
struct FolderLock {
    int fd = -1;
    explicit FolderLock(const fs::path& folder) {
        fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) (void)flock(fd, LOCK_EX);
    }
    ~FolderLock() {
        if (fd >= 0) close(fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
};

}  // namespace

bool record_pass(const std::string& path, const std::string& name, const std::string& date,
                 std::string& error, std::string* set_aside) {
    std::error_code ec;
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) folder = ".";
    fs::create_directories(folder, ec);
    FolderLock lock(folder);
    std::string aside;
    bool damaged;
    Progress p = read_progress(path, aside, &damaged);
    if (set_aside) *set_aside = aside;
    if (damaged && aside.empty()) {
        error = "the progress file " + path + " is damaged and cannot be moved aside";
        return false;
    }
    if (p.has(name)) return true;
    p.passed.emplace_back(name, date);
    std::string text;
    for (const auto& [n, d] : p.passed) text += n + " " + d + "\n";
    std::string temporary = path + ".new." + std::to_string(getpid());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    if (ok) ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (ok) ok = fsync(fd) == 0;
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        error = "cannot write " + path;
        std::remove(temporary.c_str());
    }
    return ok;
}

}  // namespace course
