// The terminal host's files (host/files.h): handles are descriptors; errno becomes the run-time
// error codes of the system the programs were written for.
#include "host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "error_codes.h"

namespace {

int open_error_code(int error) {
    switch (error) {
        case ENOENT:
            return error_code::file_not_found;
        case ENOTDIR:
        case ENAMETOOLONG:
            return error_code::path_not_found;
        case EMFILE:
        case ENFILE:
            return error_code::too_many_open_files;
        default:
            return error_code::access_denied;
    }
}

// A missing name whose directory is missing too is "path not found".
int missing_file_code(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return error_code::file_not_found;
    struct stat st;
    return stat(path.substr(0, slash).c_str(), &st) == 0 ? error_code::file_not_found
                                                         : error_code::path_not_found;
}

}  // namespace

std::string files_case_insensitive_match(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = opendir(directory.c_str());
    if (!dir) return {};
    std::string found;
    int matches = 0;
    while (dirent* e = readdir(dir)) {
        if (strcasecmp(e->d_name, base.c_str()) == 0) {
            ++matches;
            found = e->d_name;
        }
    }
    closedir(dir);
    if (matches != 1) return {};
    return slash == std::string::npos ? found : directory + found;
}

bool files_exist(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 || errno != ENOENT;
}

int files_open_for_reading(const std::string& path, int& handle, long long& size) {
    handle = -1;
    // Non-blocking for the opening: a pipe with no writer must not hold it up.
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = open(path.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
        std::string other = files_case_insensitive_match(path);
        if (!other.empty()) fd = open(other.c_str(), flags);
        if (fd < 0 && errno == ENOENT) return missing_file_code(path);
    }
    if (fd < 0) return open_error_code(errno);
    // Only a regular file is a text file of the disk: a directory, a pipe or a device (a link
    // to /dev/zero, say) could hang a read or never end.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return error_code::access_denied;
    }
    size = st.st_size;
    handle = fd;
    return 0;
}

namespace {
// Non-blocking for the opening only: a pipe with no reader fails at once, never waits.
int open_for_output(const std::string& path, int flags, int& handle) {
    handle = -1;
    // The case rule of reading: a name not there stands for the one file of another case.
    std::string target = path;
    if (!files_exist(path)) {
        std::string other = files_case_insensitive_match(path);
        if (!other.empty()) target = other;
    }
    int fd = open(target.c_str(), flags | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) return errno == ENOENT ? missing_file_code(path) : open_error_code(errno);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handle = fd;
    return 0;
}
}  // namespace

int files_open_for_writing(const std::string& path, int& handle) {
    return open_for_output(path, O_WRONLY | O_TRUNC, handle);
}

int files_open_for_appending(const std::string& path, int& handle, long long& size) {
    size = 0;
    int code = open_for_output(path, O_RDWR | O_APPEND, handle);
    if (code != 0) return code;
    struct stat st {};
    if (fstat(handle, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return 0;
    size = st.st_size;
    unsigned char last = 0;
    if (pread(handle, &last, 1, st.st_size - 1) == 1 && last == 26) {
        if (ftruncate(handle, st.st_size - 1) != 0) {
            close(handle);
            handle = -1;
            return error_code::disk_write_error;
        }
        --size;
    }
    return 0;
}

long files_read(int handle, void* data, size_t length) {
    ssize_t n = read(handle, data, length);
    if (n >= 0) return long(n);
    if (errno == EINTR) return files_interrupted;
    return -(errno == EISDIR ? error_code::file_not_found : error_code::disk_read_error);
}

long files_write(int handle, const void* data, size_t length) {
    ssize_t n = write(handle, data, length);
    if (n > 0) return long(n);
    if (n < 0 && errno == EINTR) return files_interrupted;
    return -(n < 0 && errno == ENOSPC ? error_code::disk_write_error
                                      : error_code::device_write_fault);
}

void files_close(int handle) {
    if (handle >= 0) close(handle);
}

bool files_is_terminal(int handle) {
    return isatty(handle) == 1;
}

bool files_contain_byte(int handle, unsigned char byte, long long length) {
    char chunk[1 << 16];
    for (long long at = 0; at < length;) {
        size_t want = size_t(std::min<long long>(length - at, sizeof chunk));
        ssize_t n = pread(handle, chunk, want, off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (std::memchr(chunk, byte, size_t(n))) return true;
        at += n;
    }
    return false;
}

// Set by the tutorial-disk command, which runs the programs in the disk's folder.
std::string files_user_folder() {
    const char* folder = std::getenv("TUTORIAL_DISK_USER_FOLDER");
    return folder && folder[0] == '/' ? folder : "";
}
