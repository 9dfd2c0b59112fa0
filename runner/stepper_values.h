// The stepper's values, apart from its control: a value in the language's own form (integers
// as digits, a real as write writes it alone, characters and strings in quotes, TRUE and FALSE,
// an enumeration's name, an array as [...] and a record as (...), cut after 60 characters),
// and whether a value is the same in two copies of the memory. `memory` is the machine's, or
// a copy of the part in use; a value past its end is "?".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "code.h"

namespace runner {

std::string format_value(const Program& program, const uint8_t* memory, size_t memory_size,
                         int type, uint32_t address);
// The whole value, not its row's text (which a long array's cuts short); a string by its
// length and characters alone.
bool same_value(const Program& program, const uint8_t* a, size_t a_size, const uint8_t* b,
                size_t b_size, int type, uint32_t address);

}  // namespace runner
