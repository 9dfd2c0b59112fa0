// The runner's instruction set and the checked program the code generator builds.
//
// A listing compiles once into one array of 32-bit words: an operation, then its operands,
// all resolved at compile time (frame offsets, procedure numbers, jump targets as word indexes).
// The machine is a stack machine: ordinals (16-bit integers, chars, booleans, enumerations) and
// reals and addresses sit in operand slots; strings sit on a stack of their own, each entry one
// string of at most 255 characters. Memory is bytes: the globals from address 0, then frames.
// Layout in memory: integer 2 bytes (signed), char, boolean and enumeration 1 byte, real 6
// bytes, string[n] n + 1 bytes (length first), text 2 bytes (a file handle), arrays and records
// their elements in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "real.h"

namespace runner {

// Operations. Suffixes: _G global address, _L the current frame (the main program's frame is
// the globals), _D a frame of an enclosing procedure (operands: level, offset), _IND through an
// address on the stack. W: a 16-bit integer, B: a byte, R: a real, S: a string.
#define RUNNER_OPS(X)                                                                            \
    X(halt_program)                                                                              \
    X(push_int)  /* value */                                                                     \
    X(push_real) /* constant index */                                                            \
    X(push_str)  /* constant index */                                                            \
    X(pop)                                                                                       \
    X(pop_str)                                                                                   \
    X(addr_g)          /* offset */                                                              \
    X(addr_l)          /* offset */                                                              \
    X(addr_d)          /* level offset */                                                        \
    X(addr_param_l)    /* offset: a var parameter's address */                                   \
    X(addr_param_d)    /* level offset */                                                        \
    X(add_offset)      /* bytes */                                                               \
    X(store_address_l) /* offset: an address kept in the frame (a record 'with' names) */        \
    X(load_w_g)                                                                                  \
    X(load_w_l)                                                                                  \
    X(load_w_d)                                                                                  \
    X(load_b_g) X(load_b_l) X(load_b_d) X(store_w_g) X(store_w_l) X(store_w_d) X(store_b_g)      \
        X(store_b_l) X(store_b_d) X(load_w) X(load_b) X(load_r) X(load_s) X(store_w) X(store_b)  \
            X(store_r) X(store_s) /* max length */                                               \
        X(copy_block)             /* bytes: pops source, then destination */                     \
        X(index)                  /* low high element-size */                                    \
        X(index_str)              /* max length */                                               \
        X(add_i) X(sub_i) X(mul_i) X(div_i) X(mod_i) X(neg_i) X(abs_i) X(sqr_i) X(and_i) X(or_i) \
            X(xor_i) X(not_i) X(not_b) X(shl_i) X(shr_i) X(odd_i) X(add_r) X(sub_r) X(mul_r)     \
                X(div_r) X(neg_r) X(abs_r) X(sqr_r) X(int_to_real) /* the top slot */            \
        X(int_to_real2)                                            /* the slot under the top */  \
        X(eq_i) X(ne_i) X(lt_i) X(le_i) X(gt_i) X(ge_i) X(eq_r) X(ne_r) X(lt_r) X(le_r) X(gt_r)  \
            X(ge_r) X(eq_s) X(ne_s) X(lt_s) X(le_s) X(gt_s) X(ge_s)                              \
                X(add_k)           /* value: adds a constant (also a subtraction of one) */      \
        X(mul_k) X(div_k) X(mod_k) /* value: by a constant (never 0) */                          \
        X(tee_w_g) X(tee_w_l)      /* offset: stores the top and keeps it */                     \
        X(eq_k) X(ne_k) X(lt_k) X(le_k) X(gt_k) X(ge_k) /* value: compares with a constant */    \
        X(jf_eq_i) X(jf_ne_i) X(jf_lt_i) X(jf_le_i) X(jf_gt_i) X(jf_ge_i) /* target: compare, */ \
        X(jf_eq_k) X(jf_ne_k) X(jf_lt_k) X(jf_le_k) X(jf_gt_k) X(jf_ge_k) /* jump when false */  \
        X(dup) X(char_to_str)                                                                    \
            X(char_to_str_under) /* the character under the top string: it goes under it */      \
        X(chars_to_str2)         /* two characters: two strings, in order */                     \
        X(concat) X(length_s) X(range_check) /* low high: the top slot must lie in low..high */  \
        X(jump)                              /* target */                                        \
        X(jump_back)    /* target: a loop's jump, where the break key is checked */              \
        X(jump_false)   /* target: pops */                                                       \
        X(jump_true)    /* target: pops */                                                       \
        X(and_then)     /* target: false stays and jumps, else popped */                         \
        X(or_else)      /* target: true stays and jumps, else popped */                          \
        X(case_eq_l)    /* offset value target: the selector in the frame equals value */        \
        X(case_range_l) /* offset low high target */                                             \
        X(for_up_l)     /* var-offset limit-offset target: a 16-bit integer variable */          \
        X(for_up_g) X(for_down_l) X(for_down_g) X(call) /* procedure number */                   \
        X(ret) X(builtin)                               /* builtin number, then its own operands */

enum Op : int32_t {
#define RUNNER_OP_ENUM(name) op_##name,
    RUNNER_OPS(RUNNER_OP_ENUM)
#undef RUNNER_OP_ENUM
        op_count
};

// The built-in procedures and functions that need more than one operation; the code generator
// checks their arguments, the machine (builtins.cpp) runs them.
enum class Builtin : int32_t {
    // Files: the file for the reads and writes that follow (a text variable's address), or
    // the console. From write_int to close_file: the text operations, whose failures the
    // machine checks (builtins.cpp).
    select_file,
    select_console,
    write_int,    // value width
    write_char,   // value width
    write_bool,   // value width
    write_str,    // string; width
    write_fixed,  // real width decimals
    write_sci,    // real width
    write_line,
    read_int,
    read_real,
    read_char,
    read_str,  // operand: max length; pushes a string
    read_line,
    at_eof,
    at_eoln,
    open_for_reading,  // text address, name
    open_for_writing,
    close_file,
    last_io_result,
    set_io_checking,
    // Screen and keyboard.
    clear_screen,
    move_cursor,
    set_text_colour,
    set_background_colour,
    set_window,
    cursor_column,
    cursor_row,
    read_key,
    key_pressed,
    sound_on,
    sound_off,
    delay_ms,
    // Numbers, characters, strings.
    upper_case,
    random_below,
    seed_random_from_clock,
    sqrt_r,
    sin_r,
    cos_r,
    arctan_r,
    ln_r,
    exp_r,
    trunc_r,
    round_r,
    frac_r,
    int_r,
    chr_check,  // chr: the low byte of the integer
    copy_s,
    pos_s,
    insert_s,  // operand: max length of the destination
    delete_s,
    halt,
};

// One parameter as the call stores it into the new frame.
enum class SlotKind : int32_t { word, byte, real, string, block, address };
struct ParamSlot {
    SlotKind kind;
    int32_t offset;
    int32_t size;  // bytes of a block, max length of a string
};

struct Procedure {
    std::string name;
    int32_t entry = -1;  // word index of the first operation; -1 until its body is compiled
    int32_t level = 1;   // lexical level of its body (the globals are level 0)
    int32_t frame_size = 0;
    std::vector<ParamSlot> params;  // in the order the caller pushes them
    bool is_function = false;
    SlotKind result_kind = SlotKind::word;
    int32_t result_offset = 0;
    int32_t result_size = 0;  // max length of a string result
};

struct StringConstant {
    uint8_t length;
    char text[255];
};

struct Program {
    std::string file_name;
    std::vector<int32_t> code;
    std::vector<int32_t> lines;  // the listing line of each word of code
    std::vector<Procedure> procedures;
    std::vector<Real> reals;
    std::vector<StringConstant> strings;
    // Initial global memory: the printer's handle, the variables and typed constants, then the
    // main program's temporaries (its frame is the globals).
    std::vector<uint8_t> globals;
    int32_t main_entry = 0;
    bool uses_screen = false;  // any screen or keyboard service: else standard console
    bool uses_printer = false;
};

// Procedures nest at most this deep (the machine keeps a display of this many frames).
inline constexpr int max_procedure_levels = 30;

// The printer is a predefined text variable at this global address, holding this handle.
inline constexpr int32_t printer_address = 0;
inline constexpr int16_t printer_handle = 1;

// Run-time errors of the runner's own (the platform's are in run_time_error.h).
namespace runner_error {
inline constexpr int range_check = 201;
inline constexpr int stack_overflow = 202;
inline constexpr int invalid_argument = 207;  // sqrt or ln of an invalid value
}  // namespace runner_error

const char* op_name(int32_t op);

}  // namespace runner
