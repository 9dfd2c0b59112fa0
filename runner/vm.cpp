// The virtual machine's dispatch loop: one computed jump per operation, the operation's
// operands read inline, no allocation while running. The registers (pc, the stack tops, the
// frame) live in locals and are written back to the Machine before anything that may end the
// program or that a built-in needs.
//
// The loop itself never waits. Whatever can (a built-in of the screen, the keyboard or the
// files: reads, delays, writes that show the screen; the look at the break key, which lets a
// page draw) is made by its driver, run_machine: the loop hands back with its registers
// written and the operation's pc, the driver makes the call and enters the loop again. The
// built-ins that never wait (numbers, characters, strings) the loop runs itself. In a web page
// that keeps the loop out of the transform that lets a wait suspend the program (which would
// save and restore its locals around every call it makes). The loop may still end the run (a
// run-time error, from the platform's error exit): that writes the report and throws from the
// error hook, and never waits.
#include "vm.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iterator>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "machine.h"
#include "run_time_error.h"
#include "screen.h"
#include "text.h"

namespace runner {

namespace {

inline int16_t get_w(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void put_w(uint8_t* p, int32_t v) {
    int16_t x = int16_t(v);
    std::memcpy(p, &x, 2);
}
inline uint32_t get_u(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
// A real in memory, as its layout's word in a slot (machine.h): four bytes and two, read and
// written the same way every time, so that a load finds the store before it whole.
inline uint64_t get_real_word(const uint8_t* p) {
    uint32_t low;
    uint16_t high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + 4, 2);
    return uint64_t(high) << 32 | low;
}
inline void put_real_word(uint8_t* p, uint64_t w) {
    const auto low = uint32_t(w);
    const auto high = uint16_t(w >> 32);
    std::memcpy(p, &low, 4);
    std::memcpy(p + 4, &high, 2);
}
inline Real get_r(const uint8_t* p) {
    return RealWord::make(get_real_word(p));
}
inline void put_r(uint8_t* p, Real r) {
    put_real_word(p, RealWord::get(r));
}

inline int compare(const Str& a, const Str& b) {
    int n = a.length < b.length ? a.length : b.length;
    int c = std::memcmp(a.text, b.text, size_t(n));
    if (c != 0) return c;
    return int(a.length) - int(b.length);
}

// Every break_interval backward jumps and calls: the break key, and the run's step budget.
void look_outside(Machine& m) {
    check_break();
    if (m.looks_left > 0 && --m.looks_left == 0) throw RunStop{RunEnd::step_limit, 0};
    if (m.has_deadline && std::chrono::steady_clock::now() > m.deadline) {
        throw RunStop{RunEnd::step_limit, 0};
    }
}

}  // namespace

int line_at(const Machine& m) {
    if (!m.pc || !m.program) return 0;
    size_t at = size_t(m.pc - m.program->code.data());
    if (at >= m.program->lines.size()) return 0;
    return m.program->lines[at];
}

void start_machine(Machine& m, const Program& program) {
#ifdef __GLIBC__
    // The C library serves a large calloc from fresh pages, zero already, until a block of that
    // size has been freed; from then on from its heap, which it must clear byte by byte: the 8 MB
    // below at every run after the first in one process (the editor's runs, a course's checks).
    // A fixed threshold keeps large blocks on fresh pages, paid for only where a run uses them.
    static const bool fresh_pages = mallopt(M_MMAP_THRESHOLD, 1 << 20) != 0;
    (void)fresh_pages;
#endif
    m.program = &program;
    m.memory_size = program.globals.size() + size_t(frame_memory);
    m.memory.reset(static_cast<uint8_t*>(std::calloc(m.memory_size, 1)));
    if (!m.memory) error_exit(error_code::stack_overflow);
    std::memcpy(m.memory.get(), program.globals.data(), program.globals.size());
    m.operands.reset(new Slot[operand_stack_size]);
    m.strings.reset(new Str[string_stack_size]);
    m.calls.reset(new CallRecord[max_call_depth]);
    m.sp = m.operands.get();
    m.ssp = m.strings.get();
    m.file = nullptr;
    m.files.clear();
    m.pc = program.code.data() + program.main_entry;
    m.fp = 0;
    m.frame_end = int32_t(program.globals.size());
    m.depth = 0;
    std::fill(std::begin(m.display), std::end(m.display), 0);
    m.break_countdown = break_interval;
    m.looks = 0;
    m.finished = false;
}

// Why the loop handed back to its driver: the run ended (or a stepped run stopped), or the
// operation at m.pc needs a call that may wait.
enum class LoopExit { ended, builtin, look_outside };

// The loop by a name of its own (the web build names it to the transform, web/CMakeLists.txt),
// and never inlined into its driver.
extern "C" __attribute__((noinline)) LoopExit runner_dispatch_loop(Machine& m);

LoopExit runner_dispatch_loop(Machine& m) {
    const Program& program = *m.program;
    uint8_t* const mem = m.memory.get();
    const int32_t* const code = program.code.data();
    const Slot* const operand_limit = m.operands.get() + operand_stack_size - operand_reserve;
    const Str* const string_limit = m.strings.get() + string_stack_size - string_reserve;
    const int32_t memory_size = int32_t(m.memory_size);
    int32_t* const display = m.display;

    const int32_t* pc = m.pc;
    Slot* sp = m.sp;
    Str* ssp = m.ssp;
    int32_t fp = m.fp;

#define SYNC() (m.pc = pc, m.sp = sp, m.ssp = ssp, m.fp = fp)
// Every break_interval backward jumps and calls: back to the driver for the look outside.
#define LOOK_OUTSIDE_WHEN_DUE()            \
    do {                                   \
        if (--m.break_countdown <= 0) {    \
            SYNC();                        \
            return LoopExit::look_outside; \
        }                                  \
    } while (false)

    static void* const labels[] = {
#define RUNNER_OP_LABEL(name, operands) &&L_##name,
        RUNNER_OPS(RUNNER_OP_LABEL)
#undef RUNNER_OP_LABEL
    };
    // A stepped run looks at each operation before it runs (L_step); a plain run never does.
    static void* const step_labels[] = {
#define RUNNER_OP_STEP(name, operands) &&L_step,
        RUNNER_OPS(RUNNER_OP_STEP)
#undef RUNNER_OP_STEP
    };
    void* const* const dispatch = m.step ? step_labels : labels;
#define NEXT() goto* dispatch[*pc]

    NEXT();

L_step : {
    StepControl& st = *m.step;
    uint32_t at = uint32_t(pc - code);
    int32_t line = program.lines[at];
    if (line != 0) {
        bool moved = line != st.line || m.depth != st.depth;
        // A jump back into what this step has run (a loop on one line): the next pass.
        if (moved || (at < st.last_at && at >= st.step_at)) {
            // Back from a call into the rest of the line that made it (a function in an
            // expression): a step, but not a stop; the line was stopped at before the call.
            bool back_mid_line =
                moved && m.depth < st.depth &&
                line == program.lines[size_t(m.calls[size_t(m.depth)].return_pc - code) - 2];
            st.line = line;
            st.depth = m.depth;
            ++st.steps;
            st.step_at = at;
            if (back_mid_line) {
                while (st.step_at > 0 && program.lines[st.step_at - 1] == line) --st.step_at;
            } else {
                st.stoppable_before = st.stoppable;
                st.stoppable = st.steps;
            }
            if (!back_mid_line &&
                (st.steps >= st.stop_at || m.depth <= st.stop_depth ||
                 (size_t(line) < st.breakpoints.size() && st.breakpoints[size_t(line)]))) {
                st.last_at = at;
                SYNC();
                st.stopped = true;
                return LoopExit::ended;
            }
        }
        st.last_at = at;
    }
    // The place a run at full speed was at (its step counted first).
    if (at == st.stop_pc && m.looks == st.stop_looks && m.break_countdown == st.stop_countdown) {
        SYNC();
        st.stopped = true;
        return LoopExit::ended;
    }
    goto* labels[*pc];
}
L_halt_program:
    SYNC();
    m.finished = true;
    return LoopExit::ended;
L_push_int:
    sp->i = pc[1];
    ++sp;
    pc += 2;
    NEXT();
L_push_real:
    set_slot_real(*sp, program.reals[size_t(pc[1])]);
    ++sp;
    pc += 2;
    NEXT();
L_push_str : {
    const StringConstant& s = program.strings[size_t(pc[1])];
    ssp->length = s.length;
    std::memcpy(ssp->text, program.string_chars.data() + s.offset, s.length);
    ++ssp;
    pc += 2;
    NEXT();
}
L_pop:
    --sp;
    ++pc;
    NEXT();
L_pop_str:
    --ssp;
    ++pc;
    NEXT();
L_addr_g:
    sp->i = pc[1];
    ++sp;
    pc += 2;
    NEXT();
L_addr_l:
    sp->i = fp + pc[1];
    ++sp;
    pc += 2;
    NEXT();
L_addr_d:
    sp->i = display[pc[1]] + pc[2];
    ++sp;
    pc += 3;
    NEXT();
L_addr_param_l:
    sp->u = get_u(mem + fp + pc[1]);
    ++sp;
    pc += 2;
    NEXT();
L_addr_param_d:
    sp->u = get_u(mem + display[pc[1]] + pc[2]);
    ++sp;
    pc += 3;
    NEXT();
L_store_address_l:
    --sp;
    std::memcpy(mem + fp + pc[1], &sp->u, 4);
    pc += 2;
    NEXT();
L_add_offset:
    sp[-1].i += pc[1];
    pc += 2;
    NEXT();
L_load_w_g:
    sp->i = get_w(mem + pc[1]);
    ++sp;
    pc += 2;
    NEXT();
L_load_w_l:
    sp->i = get_w(mem + fp + pc[1]);
    ++sp;
    pc += 2;
    NEXT();
L_load_w_d:
    sp->i = get_w(mem + display[pc[1]] + pc[2]);
    ++sp;
    pc += 3;
    NEXT();
L_load_r_g:
    sp->raw = get_real_word(mem + pc[1]);
    ++sp;
    pc += 2;
    NEXT();
L_load_r_l:
    sp->raw = get_real_word(mem + fp + pc[1]);
    ++sp;
    pc += 2;
    NEXT();
L_load_r_d:
    sp->raw = get_real_word(mem + display[pc[1]] + pc[2]);
    ++sp;
    pc += 3;
    NEXT();
L_load_b_g:
    sp->i = mem[pc[1]];
    ++sp;
    pc += 2;
    NEXT();
L_load_b_l:
    sp->i = mem[fp + pc[1]];
    ++sp;
    pc += 2;
    NEXT();
L_load_b_d:
    sp->i = mem[display[pc[1]] + pc[2]];
    ++sp;
    pc += 3;
    NEXT();
L_store_w_g:
    --sp;
    put_w(mem + pc[1], sp->i);
    pc += 2;
    NEXT();
L_store_w_l:
    --sp;
    put_w(mem + fp + pc[1], sp->i);
    pc += 2;
    NEXT();
L_store_w_d:
    --sp;
    put_w(mem + display[pc[1]] + pc[2], sp->i);
    pc += 3;
    NEXT();
L_store_r_g:
    --sp;
    put_real_word(mem + pc[1], sp->raw);
    pc += 2;
    NEXT();
L_store_r_l:
    --sp;
    put_real_word(mem + fp + pc[1], sp->raw);
    pc += 2;
    NEXT();
L_store_r_d:
    --sp;
    put_real_word(mem + display[pc[1]] + pc[2], sp->raw);
    pc += 3;
    NEXT();
L_store_b_g:
    --sp;
    mem[pc[1]] = uint8_t(sp->i);
    pc += 2;
    NEXT();
L_store_b_l:
    --sp;
    mem[fp + pc[1]] = uint8_t(sp->i);
    pc += 2;
    NEXT();
L_store_b_d:
    --sp;
    mem[display[pc[1]] + pc[2]] = uint8_t(sp->i);
    pc += 3;
    NEXT();
L_load_w:
    sp[-1].i = get_w(mem + sp[-1].u);
    ++pc;
    NEXT();
L_load_b:
    sp[-1].i = mem[sp[-1].u];
    ++pc;
    NEXT();
L_load_r:
    set_slot_real(sp[-1], get_r(mem + sp[-1].u));
    ++pc;
    NEXT();
L_load_s : {
    --sp;
    const uint8_t* p = mem + sp->u;
    ssp->length = p[0];
    std::memcpy(ssp->text, p + 1, p[0]);
    ++ssp;
    ++pc;
    NEXT();
}
L_store_w:
    sp -= 2;
    put_w(mem + sp[0].u, sp[1].i);
    ++pc;
    NEXT();
L_store_b:
    sp -= 2;
    mem[sp[0].u] = uint8_t(sp[1].i);
    ++pc;
    NEXT();
L_store_r:
    sp -= 2;
    put_r(mem + sp[0].u, slot_real(sp[1]));
    ++pc;
    NEXT();
L_store_s : {
    --sp;
    --ssp;
    uint8_t* p = mem + sp->u;
    uint8_t n = ssp->length < pc[1] ? ssp->length : uint8_t(pc[1]);
    p[0] = n;
    std::memcpy(p + 1, ssp->text, n);
    pc += 2;
    NEXT();
}
L_copy_block:
    sp -= 2;
    std::memmove(mem + sp[0].u, mem + sp[1].u, size_t(pc[1]));
    pc += 2;
    NEXT();
L_index : {
    --sp;
    int32_t i = sp->i;
    if (i < pc[1] || i > pc[2]) {
        SYNC();
        error_exit(error_code::range_check);
    }
    sp[-1].i += (i - pc[1]) * pc[3];
    pc += 4;
    NEXT();
}
L_index_str : {
    --sp;
    int32_t i = sp->i;
    // From 1: the length in front is not a character to change (a wrong length would let a
    // later copy read or write past the variable).
    if (i < 1 || i > pc[1]) {
        SYNC();
        error_exit(error_code::range_check);
    }
    sp[-1].i += i;
    pc += 2;
    NEXT();
}
L_add_i:
    --sp;
    sp[-1].i = add16(int16_t(sp[-1].i), int16_t(sp[0].i));
    ++pc;
    NEXT();
L_sub_i:
    --sp;
    sp[-1].i = sub16(int16_t(sp[-1].i), int16_t(sp[0].i));
    ++pc;
    NEXT();
L_mul_i:
    --sp;
    sp[-1].i = mul16(int16_t(sp[-1].i), int16_t(sp[0].i));
    ++pc;
    NEXT();
L_div_i:
    --sp;
    if (sp[0].i == 0) {
        SYNC();
        error_exit(error_code::division_by_zero);
    }
    sp[-1].i = int16_t(sp[-1].i / sp[0].i);
    ++pc;
    NEXT();
L_mod_i:
    --sp;
    if (sp[0].i == 0) {
        SYNC();
        error_exit(error_code::division_by_zero);
    }
    sp[-1].i = int16_t(sp[-1].i % sp[0].i);
    ++pc;
    NEXT();
L_neg_i:
    sp[-1].i = int16_t(-sp[-1].i);
    ++pc;
    NEXT();
L_abs_i:
    sp[-1].i = int16_t(sp[-1].i < 0 ? -sp[-1].i : sp[-1].i);
    ++pc;
    NEXT();
L_sqr_i:
    sp[-1].i = mul16(int16_t(sp[-1].i), int16_t(sp[-1].i));
    ++pc;
    NEXT();
L_and_i:
    --sp;
    sp[-1].i &= sp[0].i;
    ++pc;
    NEXT();
L_or_i:
    --sp;
    sp[-1].i |= sp[0].i;
    ++pc;
    NEXT();
L_xor_i:
    --sp;
    sp[-1].i ^= sp[0].i;
    ++pc;
    NEXT();
L_not_i:
    sp[-1].i = int16_t(~sp[-1].i);
    ++pc;
    NEXT();
L_not_b:
    sp[-1].i ^= 1;
    ++pc;
    NEXT();
L_shl_i:
    --sp;
    sp[-1].i = (sp[0].i & 0xFFF0) ? 0 : int16_t(uint16_t(uint16_t(sp[-1].i) << sp[0].i));
    ++pc;
    NEXT();
L_shr_i:
    --sp;
    sp[-1].i = (sp[0].i & 0xFFF0) ? 0 : int16_t(uint16_t(sp[-1].i) >> sp[0].i);
    ++pc;
    NEXT();
L_odd_i:
    sp[-1].i &= 1;
    ++pc;
    NEXT();
// The double decides nearly every result: the machine's state is written back only on the way
// that can end in an error (a tie of the rounding is decided by the exact routine).
#define REAL_OPERATION(quick, slow)                                               \
    {                                                                             \
        const uint64_t a = sp[-2].raw, b = sp[-1].raw;                            \
        uint64_t w = real_fast::quick_word(real_fast::double_of_word(a)           \
                                               quick real_fast::double_of_word(b)); \
        if (w == real_fast::unsure_word) {                                        \
            SYNC();                                                               \
            w = slow;                                                             \
        }                                                                         \
        --sp;                                                                     \
        sp[-1].raw = w;                                                           \
        ++pc;                                                                     \
        NEXT();                                                                   \
    }
L_add_r:
    REAL_OPERATION(+, real_fast::sum_words(a, b))
L_sub_r:
    REAL_OPERATION(-, real_fast::sum_words(a, real_fast::negated_word(b)))
L_mul_r:
    REAL_OPERATION(*, real_fast::product_words(a, b))
L_div_r:
    if ((sp[-1].raw & 0xFF) == 0) {
        SYNC();
        real_fast::division_by_zero();
    }
    REAL_OPERATION(/, real_fast::quotient_words(a, b))
#undef REAL_OPERATION
L_neg_r:
    set_slot_real(sp[-1], -slot_real(sp[-1]));
    ++pc;
    NEXT();
L_abs_r:
    set_slot_real(sp[-1], real_abs(slot_real(sp[-1])));
    ++pc;
    NEXT();
L_sqr_r:
    SYNC();
    sp[-1].raw = real_fast::product_words(sp[-1].raw, sp[-1].raw);
    ++pc;
    NEXT();
L_int_to_real:
    sp[-1].raw = real_fast::word_of_int(sp[-1].i);
    ++pc;
    NEXT();
L_int_to_real2:
    sp[-2].raw = real_fast::word_of_int(sp[-2].i);
    ++pc;
    NEXT();
#define COMPARE_I(label, op)        \
    label:                          \
    --sp;                           \
    sp[-1].i = sp[-1].i op sp[0].i; \
    ++pc;                           \
    NEXT();
    COMPARE_I(L_eq_i, ==)
    COMPARE_I(L_ne_i, !=)
    COMPARE_I(L_lt_i, <)
    COMPARE_I(L_le_i, <=)
    COMPARE_I(L_gt_i, >)
    COMPARE_I(L_ge_i, >=)
#define COMPARE_R(label, op)                          \
    label:                                            \
    --sp;                                             \
    sp[-1].i = slot_real(sp[-1]) op slot_real(sp[0]); \
    ++pc;                                             \
    NEXT();
    COMPARE_R(L_eq_r, ==)
    COMPARE_R(L_ne_r, !=)
    COMPARE_R(L_lt_r, <)
    COMPARE_R(L_le_r, <=)
    COMPARE_R(L_gt_r, >)
    COMPARE_R(L_ge_r, >=)
#define COMPARE_S(label, op)              \
    label:                                \
    ssp -= 2;                             \
    sp->i = compare(ssp[0], ssp[1]) op 0; \
    ++sp;                                 \
    ++pc;                                 \
    NEXT();
    COMPARE_S(L_eq_s, ==)
    COMPARE_S(L_ne_s, !=)
    COMPARE_S(L_lt_s, <)
    COMPARE_S(L_le_s, <=)
    COMPARE_S(L_gt_s, >)
    COMPARE_S(L_ge_s, >=)
L_add_k:
    sp[-1].i = add16(int16_t(sp[-1].i), int16_t(pc[1]));
    pc += 2;
    NEXT();
L_mul_k:
    sp[-1].i = mul16(int16_t(sp[-1].i), int16_t(pc[1]));
    pc += 2;
    NEXT();
L_div_k:
    sp[-1].i = int16_t(sp[-1].i / pc[1]);
    pc += 2;
    NEXT();
L_mod_k:
    sp[-1].i = int16_t(sp[-1].i % pc[1]);
    pc += 2;
    NEXT();
L_tee_w_g:
    put_w(mem + pc[1], sp[-1].i);
    sp[-1].i = int16_t(sp[-1].i);
    pc += 2;
    NEXT();
L_tee_w_l:
    put_w(mem + fp + pc[1], sp[-1].i);
    sp[-1].i = int16_t(sp[-1].i);
    pc += 2;
    NEXT();
#define COMPARE_K(label, op)      \
    label:                        \
    sp[-1].i = sp[-1].i op pc[1]; \
    pc += 2;                      \
    NEXT();
    COMPARE_K(L_eq_k, ==)
    COMPARE_K(L_ne_k, !=)
    COMPARE_K(L_lt_k, <)
    COMPARE_K(L_le_k, <=)
    COMPARE_K(L_gt_k, >)
    COMPARE_K(L_ge_k, >=)
#define JUMP_UNLESS_I(label, op)                     \
    label:                                           \
    sp -= 2;                                         \
    pc = sp[0].i op sp[1].i ? pc + 2 : code + pc[1]; \
    NEXT();
    JUMP_UNLESS_I(L_jf_eq_i, ==)
    JUMP_UNLESS_I(L_jf_ne_i, !=)
    JUMP_UNLESS_I(L_jf_lt_i, <)
    JUMP_UNLESS_I(L_jf_le_i, <=)
    JUMP_UNLESS_I(L_jf_gt_i, >)
    JUMP_UNLESS_I(L_jf_ge_i, >=)
#define JUMP_UNLESS_K(label, op)                   \
    label:                                         \
    --sp;                                          \
    pc = sp[0].i op pc[1] ? pc + 3 : code + pc[2]; \
    NEXT();
    JUMP_UNLESS_K(L_jf_eq_k, ==)
    JUMP_UNLESS_K(L_jf_ne_k, !=)
    JUMP_UNLESS_K(L_jf_lt_k, <)
    JUMP_UNLESS_K(L_jf_le_k, <=)
    JUMP_UNLESS_K(L_jf_gt_k, >)
    JUMP_UNLESS_K(L_jf_ge_k, >=)
L_dup:
    sp[0] = sp[-1];
    ++sp;
    ++pc;
    NEXT();
L_char_to_str:
    --sp;
    ssp->length = 1;
    ssp->text[0] = char(sp->i);
    ++ssp;
    ++pc;
    NEXT();
L_char_to_str_under:
    --sp;
    ssp[0] = ssp[-1];
    ssp[-1].length = 1;
    ssp[-1].text[0] = char(sp->i);
    ++ssp;
    ++pc;
    NEXT();
L_chars_to_str2:
    sp -= 2;
    ssp[0].length = 1;
    ssp[0].text[0] = char(sp[0].i);
    ssp[1].length = 1;
    ssp[1].text[0] = char(sp[1].i);
    ssp += 2;
    ++pc;
    NEXT();
L_concat : {
    --ssp;
    Str& a = ssp[-1];
    int n = ssp->length;
    if (a.length + n > 255) n = 255 - a.length;
    std::memcpy(a.text + a.length, ssp->text, size_t(n));
    a.length = uint8_t(a.length + n);
    ++pc;
    NEXT();
}
L_length_s:
    --ssp;
    sp->i = ssp->length;
    ++sp;
    ++pc;
    NEXT();
L_range_check:
    if (sp[-1].i < pc[1] || sp[-1].i > pc[2]) {
        SYNC();
        error_exit(error_code::range_check);
    }
    pc += 3;
    NEXT();
L_jump:
    pc = code + pc[1];
    NEXT();
L_jump_back:
    LOOK_OUTSIDE_WHEN_DUE();
    pc = code + pc[1];
    NEXT();
L_jump_false:
    --sp;
    pc = sp->i ? pc + 2 : code + pc[1];
    NEXT();
L_jump_true:
    --sp;
    pc = sp->i ? code + pc[1] : pc + 2;
    NEXT();
L_and_then:
    if (!sp[-1].i) {
        pc = code + pc[1];
    } else {
        --sp;
        pc += 2;
    }
    NEXT();
L_or_else:
    if (sp[-1].i) {
        pc = code + pc[1];
    } else {
        --sp;
        pc += 2;
    }
    NEXT();
L_case_eq_l:
    pc = get_w(mem + fp + pc[1]) == pc[2] ? code + pc[3] : pc + 4;
    NEXT();
L_case_range_l : {
    int32_t v = get_w(mem + fp + pc[1]);
    pc = v >= pc[2] && v <= pc[3] ? code + pc[4] : pc + 5;
    NEXT();
}
// A for loop's step: ends at its limit (checked before the step, so it never wraps), else
// steps and goes back to the body. The look outside comes before the step, so that the
// operation, run again after it, steps once.
#define FOR_STEP(label, base, step)          \
    label : {                                \
        uint8_t* var = mem + (base) + pc[1]; \
        int32_t v = get_w(var);              \
        if (v == get_w(mem + fp + pc[2])) {  \
            pc += 4;                         \
            NEXT();                          \
        }                                    \
        LOOK_OUTSIDE_WHEN_DUE();             \
        put_w(var, v step 1);                \
        pc = code + pc[3];                   \
        NEXT();                              \
    }
    FOR_STEP(L_for_up_l, fp, +)
    FOR_STEP(L_for_up_g, 0, +)
    FOR_STEP(L_for_down_l, fp, -)
    FOR_STEP(L_for_down_g, 0, -)
L_call : {
    const Procedure& p = program.procedures[size_t(pc[1])];
    LOOK_OUTSIDE_WHEN_DUE();
    int32_t new_fp = m.frame_end;
    if (m.depth >= max_call_depth || sp > operand_limit || ssp > string_limit ||
        int64_t(new_fp) + p.frame_size > memory_size) {
        SYNC();
        error_exit(error_code::stack_overflow);
    }
    std::memset(mem + new_fp, 0, size_t(p.frame_size));
    uint8_t* frame = mem + new_fp;
    for (size_t k = p.params.size(); k-- > 0;) {
        const ParamSlot& slot = p.params[k];
        uint8_t* at = frame + slot.offset;
        switch (slot.kind) {
            case SlotKind::word:
                --sp;
                put_w(at, sp->i);
                break;
            case SlotKind::byte:
                --sp;
                *at = uint8_t(sp->i);
                break;
            case SlotKind::real:
                --sp;
                put_r(at, slot_real(*sp));
                break;
            case SlotKind::address:
                --sp;
                std::memcpy(at, &sp->u, 4);
                break;
            case SlotKind::block:
                --sp;
                std::memcpy(at, mem + sp->u, size_t(slot.size));
                break;
            case SlotKind::string: {
                --ssp;
                uint8_t n = ssp->length < slot.size ? ssp->length : uint8_t(slot.size);
                at[0] = n;
                std::memcpy(at + 1, ssp->text, n);
                break;
            }
        }
    }
    CallRecord& c = m.calls[m.depth++];
    c.return_pc = pc + 2;
    c.fp = fp;
    c.frame_end = m.frame_end;
    c.saved_display = display[p.level];
    c.proc = pc[1];
    c.file = m.file;
    display[p.level] = new_fp;
    fp = new_fp;
    m.frame_end = new_fp + p.frame_size;
    pc = code + p.entry;
    NEXT();
}
L_ret : {
    CallRecord& c = m.calls[--m.depth];
    const Procedure& p = program.procedures[size_t(c.proc)];
    if (p.is_function) {
        const uint8_t* r = mem + fp + p.result_offset;
        switch (p.result_kind) {
            case SlotKind::word:
                sp->i = get_w(r);
                ++sp;
                break;
            case SlotKind::byte:
                sp->i = *r;
                ++sp;
                break;
            case SlotKind::real:
                set_slot_real(*sp, get_r(r));
                ++sp;
                break;
            case SlotKind::string:
                ssp->length = r[0];
                std::memcpy(ssp->text, r + 1, r[0]);
                ++ssp;
                break;
            default:
                break;
        }
    }
    display[p.level] = c.saved_display;
    m.file = c.file;
    fp = c.fp;
    m.frame_end = c.frame_end;
    pc = c.return_pc;
    NEXT();
}
L_builtin : {
    SYNC();
    if (builtin_may_wait(Builtin(pc[1]))) return LoopExit::builtin;
    const int32_t* operands = pc + 2;
    run_builtin(m, Builtin(pc[1]), operands);
    sp = m.sp;
    ssp = m.ssp;
    pc = operands;
    NEXT();
}
#undef NEXT
#undef SYNC
#undef LOOK_OUTSIDE_WHEN_DUE
}

namespace {
#ifdef __EMSCRIPTEN__
// Reached through a pointer, so that the link's optimiser cannot inline the loop into its
// driver (it inlines a function called once) and the loop keeps the name the transform is told.
LoopExit (*volatile dispatch_loop)(Machine&) = runner_dispatch_loop;
#else
constexpr auto dispatch_loop = runner_dispatch_loop;
#endif
}  // namespace

void run_machine(Machine& m) {
    for (;;) {
        switch (dispatch_loop(m)) {
            case LoopExit::ended:
                return;
            case LoopExit::builtin: {
                m.builtin_sp = m.sp;
                m.builtin_ssp = m.ssp;
                Builtin b = Builtin(m.pc[1]);
                const int32_t* operands = m.pc + 2;
                run_builtin(m, b, operands);
                m.pc = operands;
                // A file opened, closed or read (not the keyboard's reads, which the input log
                // keeps): a stepped run hands back at the next step, for a checkpoint there.
                if (b >= Builtin::read_int && b <= Builtin::close_file &&
                    (b > Builtin::read_line || m.file)) {
                    ++m.file_ops;
                    if (m.step) m.step->stop_at = 0;
                }
                break;
            }
            case LoopExit::look_outside:
                // The operation at m.pc runs again, its countdown begun anew.
                m.break_countdown = break_interval;
                ++m.looks;
                look_outside(m);
                break;
        }
    }
}

}  // namespace runner
