// What the checker keeps of each variable for a view of a stopped program (the editor's
// variables window): its name's place in the listing, its type, and where it lives.
// Addresses are as in code.h: globals from 0, a procedure's variables at offsets in its frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace runner {

enum class ValueKind : uint8_t { integer, real, character, boolean, enumeration, string, array, record, text, other };

struct ValueField;

// A variable's type, as the checker read it; nested types are indexes into
// Program::value_types.
struct ValueType {
    ValueKind kind = ValueKind::other;
    int size = 0;
    int lo = 0, hi = 0;           // an array's index bounds
    int index_type = -1;          // an array's index type (to name an enumeration's index)
    int element = -1;             // an array's element type
    int max_length = 255;         // a string's
    std::vector<ValueField> fields;  // a record's
    std::vector<std::string> names;  // an enumeration's, as declared
};

struct ValueField {
    std::string name;
    int type;
    int offset;
};

struct VariableInfo {
    int procedure = -1;  // its procedure's number, -1 for a global
    int offset = 0;      // in the globals or in the procedure's frame
    int type = 0;        // index into Program::value_types
    bool by_ref = false; // a var parameter: the frame holds its address
    bool parameter = false;
    int line = 0, column = 0, end_column = 0;  // its name where it is declared
};

}  // namespace runner
