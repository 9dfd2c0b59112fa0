// The code generator: what the parser calls to lay down operations as it checks them. It owns
// the program being built; jumps go forward as holes patched once their target is known.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "code.h"

namespace runner {

class CodeGen {
  public:
    explicit CodeGen(Program& program) : p_(program) {}

    // The listing line that the following operations come from (for run-time reports).
    void set_line(int line) { line_ = line; }

    // Appends an operation and its operands; gives the word index of the operation.
    int32_t emit(Op op, std::initializer_list<int32_t> operands = {});
    int32_t emit_builtin(Builtin b, std::initializer_list<int32_t> operands = {});
    // A forward jump whose target is filled in by patch_here; gives the hole's index.
    int32_t emit_jump(Op op);
    void patch_here(int32_t hole) { patch(hole, here()); }
    void patch(int32_t hole, int32_t target) { p_.code[size_t(hole)] = target; }
    // The next operation's index. Whatever is asked for may become a jump's target, so the
    // operations before it are never fused with the ones after.
    int32_t here() {
        fence_ = int32_t(p_.code.size());
        return fence_;
    }

    int32_t real_constant(Real value);
    int32_t string_constant(std::string_view text);

    Program& program() { return p_; }

  private:
    // Fuses a constant or a comparison into the operation being emitted, when the one before
    // it allows; gives the fused operation's index or -1.
    int32_t fuse(Op op, std::initializer_list<int32_t> operands);

    Program& p_;
    // Each constant once: its index in the program's pool.
    std::unordered_map<std::string, int32_t> string_index_;
    std::unordered_map<uint64_t, int32_t> real_index_;
    int line_ = 0;
    int32_t last_op_ = -1;  // where the last operation emitted starts
    int32_t fence_ = 0;     // no fusing across this index
};

}  // namespace runner
