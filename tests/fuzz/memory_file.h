// Fuzz input as a file the platform can open by name: a memory file, named through /proc.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

inline std::string memory_file(const uint8_t* data, size_t size) {
    static int fd = memfd_create("fuzz-input", 0);
    ftruncate(fd, 0);
    lseek(fd, 0, SEEK_SET);
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
        if (n <= 0) break;
        done += size_t(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}
