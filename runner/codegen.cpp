// The code generator's emitting and constant pools.
#include "codegen.h"

#include <algorithm>
#include <cstring>

namespace runner {

int32_t CodeGen::emit(Op op, std::initializer_list<int32_t> operands) {
    int32_t at = here();
    p_.code.push_back(op);
    p_.lines.push_back(line_);
    for (int32_t v : operands) {
        p_.code.push_back(v);
        p_.lines.push_back(line_);
    }
    return at;
}

int32_t CodeGen::emit_builtin(Builtin b, std::initializer_list<int32_t> operands) {
    int32_t at = emit(op_builtin, {int32_t(b)});
    for (int32_t v : operands) {
        p_.code.push_back(v);
        p_.lines.push_back(line_);
    }
    return at;
}

int32_t CodeGen::emit_jump(Op op) {
    emit(op, {-1});
    return here() - 1;
}

int32_t CodeGen::real_constant(Real value) {
    for (size_t i = 0; i < p_.reals.size(); ++i) {
        if (p_.reals[i].bytes() == value.bytes()) return int32_t(i);
    }
    p_.reals.push_back(value);
    return int32_t(p_.reals.size() - 1);
}

int32_t CodeGen::string_constant(std::string_view text) {
    StringConstant s{};
    s.length = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(s.text, text.data(), s.length);
    for (size_t i = 0; i < p_.strings.size(); ++i) {
        const StringConstant& o = p_.strings[i];
        if (o.length == s.length && std::memcmp(o.text, s.text, s.length) == 0) return int32_t(i);
    }
    p_.strings.push_back(s);
    return int32_t(p_.strings.size() - 1);
}

const char* op_name(int32_t op) {
    static const char* const names[] = {
#define RUNNER_OP_NAME(name) #name,
        RUNNER_OPS(RUNNER_OP_NAME)
#undef RUNNER_OP_NAME
    };
    return op >= 0 && op < op_count ? names[op] : "?";
}

}  // namespace runner
