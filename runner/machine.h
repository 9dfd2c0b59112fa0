// The virtual machine's state, shared by its dispatch loop (vm.cpp) and the built-ins
// (builtins.cpp). Addresses are byte indexes into `memory`: the globals from 0, then the frames.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "code.h"
#include "text.h"

namespace runner {

union Slot {
    int32_t i;
    uint32_t u;
    uint64_t raw;
};

inline Real slot_real(const Slot& s) {
    Real r;
    std::memcpy(static_cast<void*>(&r), &s, sizeof r);
    return r;
}
inline void set_slot_real(Slot& s, Real r) {
    s.raw = 0;
    std::memcpy(&s, static_cast<const void*>(&r), sizeof r);
}

// One string on the string stack, as a string variable holds it: length, then characters.
struct Str {
    uint8_t length;
    char text[255];
};

// A call needs the reserve free: more than one procedure's expressions can hold at once, with
// the checker's bounds on nesting (150) and parameters (32). Untouched entries cost no memory.
inline constexpr int operand_stack_size = 1 << 16;
inline constexpr int operand_reserve = 8192;
inline constexpr int string_stack_size = 8192;
inline constexpr int string_reserve = 3072;
inline constexpr int max_call_depth = 10000;
inline constexpr int frame_memory = 8 << 20;  // bytes for frames, beyond the globals
inline constexpr int max_open_files = 64;

struct Machine {
    const Program* program = nullptr;
    // Taken zeroed from the system, so that only the pages a program touches are resident.
    std::unique_ptr<uint8_t[], void (*)(void*)> memory{nullptr, std::free};
    size_t memory_size = 0;
    std::unique_ptr<Slot[]> operands;  // operand_stack_size slots
    std::unique_ptr<Str[]> strings;    // string_stack_size entries
    Slot* sp = nullptr;                // the next free operand slot
    Str* ssp = nullptr;                // the next free string entry
    TextFile* file = nullptr;          // the reads' and writes' file; nullptr: the console
    std::vector<std::unique_ptr<TextFile>> files;  // handle h >= 2 is files[h - 2]
    const int32_t* pc = nullptr;  // at a built-in or an error: the operation running
};

// Runs one built-in; `operands` points at its operands in the code and is moved past them.
void run_builtin(Machine& m, Builtin b, const int32_t*& operands);

// The listing line of the operation at pc, for the run-time error report.
int line_at(const Machine& m);

}  // namespace runner
