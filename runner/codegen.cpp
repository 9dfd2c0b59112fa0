// The code generator's emitting and constant pools.
#include "codegen.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace runner {

// Operations are laid down as words in p_.code, with an entry in p_.lines for each word pushed
// here. emit first asks fuse whether the new operation can be folded into the one at last_op_; if
// so, that one is rewritten in place, otherwise new words are appended. A fused operation stays at
// last_op_ and can fuse again: push_int 5, op_eq_i, op_jump_false ends as op_jf_eq_k, 5 and the
// target.
int32_t CodeGen::fuse(Op op, std::initializer_list<int32_t> operands) {
    // A jump may land just after an operation that starts before the fence, and fusing would take
    // away its landing place. One that starts at the fence itself may still fuse.
    if (last_op_ < fence_ || last_op_ < 0) return -1;
    std::vector<int32_t>& code = p_.code;
    int32_t last = code[size_t(last_op_)];
    size_t end = code.size();
    // push_int k, then add or subtract or compare: one operation with k.
    if (last == op_push_int && end == size_t(last_op_) + 2) {
        int32_t k = code[end - 1];
        if (op == op_add_i || op == op_sub_i) {
            code[size_t(last_op_)] = op_add_k;
            // push_int 3 then op_sub_i becomes op_add_k -3.
            code[end - 1] = op == op_add_i ? k : -k;
            return last_op_;
        }
        // A constant divisor of zero stays as two operations, so op_div_k and op_mod_k never get
        // zero from here.
        if (op == op_mul_i || ((op == op_div_i || op == op_mod_i) && k != 0)) {
            code[size_t(last_op_)] = op == op_mul_i   ? op_mul_k
                                     : op == op_div_i ? op_div_k
                                                      : op_mod_k;
            return last_op_;
        }
        if (op >= op_eq_i && op <= op_ge_i) {
            code[size_t(last_op_)] = op_eq_k + (op - op_eq_i);
            return last_op_;
        }
    }
    // A variable stored and loaded again at once: stored, and kept on the stack.
    if ((last == op_store_w_g && op == op_load_w_g) ||
        (last == op_store_w_l && op == op_load_w_l)) {
        if (end == size_t(last_op_) + 2 && operands.size() == 1 &&
            code[end - 1] == *operands.begin()) {
            code[size_t(last_op_)] = last == op_store_w_g ? op_tee_w_g : op_tee_w_l;
            return last_op_;
        }
    }
    // A comparison, then a jump when false: one operation.
    if (op == op_jump_false && operands.size() == 1) {
        if (last >= op_eq_i && last <= op_ge_i && end == size_t(last_op_) + 1) {
            // The offset picks the partner, so the op_jf_ group must keep the order of the plain
            // comparisons.
            code[size_t(last_op_)] = op_jf_eq_i + (last - op_eq_i);
            code.push_back(*operands.begin());
            p_.lines.push_back(line_);
            return last_op_;
        }
        if (last >= op_eq_k && last <= op_ge_k && end == size_t(last_op_) + 2) {
            code[size_t(last_op_)] = op_jf_eq_k + (last - op_eq_k);
            code.push_back(*operands.begin());
            p_.lines.push_back(line_);
            return last_op_;
        }
    }
    return -1;
}

int32_t CodeGen::emit(Op op, std::initializer_list<int32_t> operands) {
    if (int32_t fused = fuse(op, operands); fused >= 0) return fused;
    int32_t at = int32_t(p_.code.size());
    last_op_ = at;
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
    last_op_ = -1;  // its operands vary: nothing fuses with it
    for (int32_t v : operands) {
        p_.code.push_back(v);
        p_.lines.push_back(line_);
    }
    return at;
}

int32_t CodeGen::emit_jump(Op op) {
    emit(op, {-1});
    // The hole is the last word, fused or not; after op_jf_eq_k it comes behind k, so counting
    // from the operation's index would miss it.
    return int32_t(p_.code.size()) - 1;
}

int32_t CodeGen::real_constant(Real value) {
    std::array<uint8_t, 6> b = value.bytes();
    uint64_t key = 0;
    // Reals match by their six bytes, not by comparing values.
    for (uint8_t byte : b) key = key << 8 | byte;
    auto [at, added] = real_index_.try_emplace(key, int32_t(p_.reals.size()));
    if (added) p_.reals.push_back(value);
    return at->second;
}

int32_t CodeGen::string_constant(std::string_view text) {
    // The pool holds the length in a uint8_t, so the text is cut before the lookup.
    text = text.substr(0, 255);
    auto [at, added] = string_index_.try_emplace(std::string(text), int32_t(p_.strings.size()));
    if (added) {
        // The offset is taken before the characters go in: "ab" then "cde" give {0, 2} and {2, 3}.
        p_.strings.push_back({uint32_t(p_.string_chars.size()), uint8_t(text.size())});
        p_.string_chars.insert(p_.string_chars.end(), text.begin(), text.end());
    }
    return at->second;
}

const char* op_name(int32_t op) {
    static const char* const names[] = {
#define RUNNER_OP_NAME(name, operands) #name,
        RUNNER_OPS(RUNNER_OP_NAME)
#undef RUNNER_OP_NAME
    };
    return op >= 0 && op < op_count ? names[op] : "?";
}

}  // namespace runner
