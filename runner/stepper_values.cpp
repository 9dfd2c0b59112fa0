// The stepper's values: a variable's value in the language's own form, read from a copy of
// the machine's memory, and whether a value is the same in two copies.
#include "stepper_values.h"

#include <algorithm>
#include <cstring>

#include "real.h"

namespace runner {

namespace {

// Copies the bytes rather than casting the pointer, since a variable may start at an odd address.
// The result is signed, so bytes FF FF read as -1.
int16_t word_at(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Takes a count instead of relying on a terminator, so a zero byte inside the text is kept. A
// quote is doubled as in source: it's becomes 'it''s'.
std::string quoted(const char* text, size_t n) {
    std::string out = "'";
    for (size_t i = 0; i < n; ++i) {
        out += text[i];
        if (text[i] == '\'') out += '\'';
    }
    return out + "'";
}

// Tested between elements or fields, not as a hard cut, so a result can run past it. Each nested
// array or record counts its own text from the start.
constexpr size_t shown_most = 60;  // characters of one value in the window

}  // namespace

std::string format_value(const Program& program, const uint8_t* memory, size_t memory_size,
                         int type, uint32_t address) {
    const ValueType& t = program.value_types[size_t(type)];
    // Checks the whole value at once: an array that only partly fits gives "?", not its first
    // elements.
    if (size_t(address) + size_t(t.size) > memory_size) return "?";
    const uint8_t* p = memory + address;
    switch (t.kind) {
        case ValueKind::integer:
            return std::to_string(word_at(p));
        case ValueKind::real: {
            Real r;
            std::memcpy(static_cast<void*>(&r), p, sizeof r);
            std::string text = real_scientific_text(r, 17);
            return text.substr(text.find_first_not_of(' '));
        }
        case ValueKind::character: {
            char ch = char(*p);
            return quoted(&ch, 1);
        }
        case ValueKind::boolean:
            return *p ? "TRUE" : "FALSE";
        case ValueKind::enumeration:
            // An ordinal beyond the declared names is shown as a number: with three names, byte 3
            // gives "3".
            return *p < t.names.size() ? t.names[*p] : std::to_string(*p);
        case ValueKind::string: {
            // The length byte may hold anything, so it is capped at the declared maximum: 200 in a
            // string of at most 10 shows 10 characters.
            size_t n = std::min<size_t>(p[0], size_t(t.max_length));
            return quoted(reinterpret_cast<const char*>(p + 1), n);
        }
        case ValueKind::array: {
            std::string out = "[";
            const ValueType& e = program.value_types[size_t(t.element)];
            // For a hundred integer zeros the text reaches 62 characters after the 21st element,
            // and the loop stops there.
            for (int i = t.lo; i <= t.hi && out.size() < shown_most; ++i) {
                if (i > t.lo) out += ", ";
                // Offsets count from the lower bound: in an array 5..9 of two-byte elements, index
                // 7 lies 4 bytes in.
                out += format_value(program, memory, memory_size, t.element,
                                    address + uint32_t((i - t.lo) * e.size));
            }
            if (out.size() >= shown_most) out += ", ...";
            return out + "]";
        }
        case ValueKind::record: {
            std::string out = "(";
            for (size_t i = 0; i < t.fields.size() && out.size() < shown_most; ++i) {
                if (i > 0) out += "; ";
                out += t.fields[i].name + " = " +
                       format_value(program, memory, memory_size, t.fields[i].type,
                                    address + uint32_t(t.fields[i].offset));
            }
            return out + ")";
        }
        case ValueKind::text:
            return "(a text file)";
        case ValueKind::other:
            break;
    }
    return "?";
}

// Whether a value is the same in two copies of the memory: the whole value, not its row's
// text (which a long array's cuts short); a string by its length and characters alone.
bool same_value(const Program& program, const uint8_t* a, size_t a_size, const uint8_t* b,
                size_t b_size, int type, uint32_t address) {
    const ValueType& t = program.value_types[size_t(type)];
    size_t end = size_t(address) + size_t(t.size);
    // Past the end of both copies counts as the same, past only one as different.
    if (end > a_size || end > b_size) return end > a_size && end > b_size;
    const uint8_t* pa = a + address;
    const uint8_t* pb = b + address;
    switch (t.kind) {
        case ValueKind::string: {
            size_t n = std::min<size_t>(pa[0], size_t(t.max_length));
            // Equal length bytes let one count serve both copies. Leftover characters beyond the
            // length are ignored.
            return pa[0] == pb[0] && std::memcmp(pa + 1, pb + 1, n) == 0;
        }
        case ValueKind::array: {
            const ValueType& e = program.value_types[size_t(t.element)];
            // Goes element by element because a plain byte comparison would also see leftovers
            // inside string elements.
            for (int i = t.lo; i <= t.hi; ++i)
                if (!same_value(program, a, a_size, b, b_size, t.element,
                                address + uint32_t((i - t.lo) * e.size)))
                    return false;
            return true;
        }
        case ValueKind::record:
            for (const ValueField& f : t.fields)
                if (!same_value(program, a, a_size, b, b_size, f.type,
                                address + uint32_t(f.offset)))
                    return false;
            return true;
        case ValueKind::text:
            // A file variable never counts as changed, matching the fixed text format_value gives
            // it.
            return true;
        default:
            // The remaining kinds compare raw bytes, so booleans holding 1 and 2 differ though
            // both show TRUE.
            return std::memcmp(pa, pb, size_t(t.size)) == 0;
    }
}

}  // namespace runner
