// The files of a test: where the built programs are, a fresh folder for each case under the
// build's temporary folder (removed at the process's exit), and whole files written and read.
#include <stdlib.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>

#include "terminal_session.h"

namespace e2e {

namespace {

std::mutex temp_mutex;
std::filesystem::path temp_root;  // this process's folder under DISK_TMP_DIR
std::atomic<int> temp_counter{0};

void remove_temp_root() {
    if (std::getenv("KEEP_TEST_DIRS") != nullptr) return;
    std::error_code ignored;
    std::filesystem::remove_all(temp_root, ignored);
}

const std::filesystem::path& process_temp_root() {
    std::lock_guard lock(temp_mutex);
    if (temp_root.empty()) {
        std::filesystem::path base = DISK_TMP_DIR;
        std::filesystem::create_directories(base);
        std::string pattern = (base / "run-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a folder under " + base.string() + ": " +
                                     std::strerror(errno));
        }
        temp_root = pattern;
        std::atexit(remove_temp_root);
    }
    return temp_root;
}

}  // namespace

std::filesystem::path program_path(std::string_view name) {
    if (name.find('/') != std::string_view::npos) return std::filesystem::path(name);
    return std::filesystem::path(DISK_BIN_DIR) / name;
}

namespace {
std::filesystem::path link_root;  // this process's folder of links to programs, under /tmp
int link_counter = 0;
void remove_link_root() {
    std::error_code ignored;
    std::filesystem::remove_all(link_root, ignored);
}
}  // namespace

std::string launchable_path(const std::filesystem::path& program) {
    constexpr size_t longest_name = 63;
    if (program.string().size() <= longest_name) return program.string();
    std::filesystem::path absolute = std::filesystem::absolute(program);
    std::lock_guard lock(temp_mutex);
    if (link_root.empty()) {
        std::string pattern = "/tmp/disk-links-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error(std::string("cannot create a folder under /tmp: ") + std::strerror(errno));
        link_root = pattern;
        std::atexit(remove_link_root);
    }
    std::filesystem::path link =
        link_root / (std::to_string(++link_counter) + "-" + absolute.filename().string());
    std::filesystem::create_symlink(absolute, link);
    if (link.string().size() > longest_name) throw std::runtime_error("no short path for " + absolute.string());
    return link.string();
}

std::filesystem::path make_temp_dir(std::string_view tag) {
    std::filesystem::path directory =
        process_temp_root() / (std::string(tag) + "-" + std::to_string(++temp_counter));
    std::filesystem::create_directories(directory);
    return directory;
}

void write_file(const std::filesystem::path& path, std::string_view contents) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(contents.data(), std::streamsize(contents.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return "";
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

}  // namespace e2e
