// Creating or attaching the console memory: a shared mapping of a memory file, inherited by
// started programs through a descriptor named in the environment.
#include "host/terminal/console_memory.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t console_magic = 0x43304E53;

ConsoleMemory* memory = nullptr;
int descriptor = -1;
bool inherited = false;

// The inherited descriptor, validated: a number naming a memory file of exactly our size
// that carries our mark. Anything else is ignored and a console of our own is made.
int offered_descriptor() {
    const char* text = std::getenv(console_memory_variable);
    if (!text || !*text) return -1;
    int fd = -1;
    auto [end, error] = std::from_chars(text, text + std::strlen(text), fd);
    if (error != std::errc() || *end != '\0' || fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != off_t(sizeof(ConsoleMemory)))
        return -1;
    return fd;
}

ConsoleMemory* map_descriptor(int fd) {
    void* p = mmap(nullptr, sizeof(ConsoleMemory), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<ConsoleMemory*>(p);
}

void attach_or_create() {
    int fd = offered_descriptor();
    if (fd >= 0) {
        ConsoleMemory* m = map_descriptor(fd);
        if (m && m->magic == console_magic && m->size == sizeof(ConsoleMemory)) {
            memory = m;
            descriptor = fd;
            inherited = true;
            ++memory->attach_count;
            return;
        }
        if (m) munmap(m, sizeof(ConsoleMemory));
    }
    fd = memfd_create("console", MFD_CLOEXEC);
    if (fd >= 0 && ftruncate(fd, sizeof(ConsoleMemory)) == 0) memory = map_descriptor(fd);
    if (!memory) {
        // No memory file: a private console still works; it just cannot be shared.
        if (fd >= 0) close(fd);
        fd = -1;
        memory = new (std::nothrow) ConsoleMemory{};
        if (!memory) std::abort();
    }
    descriptor = fd;
    std::memset(memory, 0, sizeof(ConsoleMemory));
    memory->magic = console_magic;
    memory->size = sizeof(ConsoleMemory);
    for (ScreenCell& cell : memory->cells) cell = {' ', 0x07};
    memory->shown_cursor_x = memory->shown_cursor_y = -1;
}

}  // namespace

ConsoleMemory& console_memory() {
    if (!memory) attach_or_create();
    return *memory;
}

ConsoleScreen& console_screen() {
    return console_memory();
}

bool console_memory_ready() {
    return memory != nullptr;
}
bool console_memory_inherited() {
    return inherited;
}
bool console_memory_offered() {
    return memory ? inherited : offered_descriptor() >= 0;
}
int console_memory_descriptor() {
    return descriptor;
}
