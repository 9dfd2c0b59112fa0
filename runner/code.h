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
#include "variables.h"

namespace runner {

// Operations, one a line: X(name, operand words), then the operands and the stack effect.
// Suffixes: _g a global address, _l the current frame (the main program's frame is the
// globals), _d a frame of an enclosing procedure (operands: level, offset). w: a 16-bit integer,
// b: a byte, r: a real, s: a string; _i integers, _r reals, _s strings, _k with a constant
// operand. Effects as ( operand slots before -- after ), strings as [ before -- after ]; a is
// an address, n an integer, x a real, p a truth value (0 or 1). A target is a word index.
// codegen.cpp relies on the order of the comparisons eq ne lt le gt ge in the four blocks _i,
// _k, jf_.._i and jf_.._k (asserted below).
// clang-format off
#define RUNNER_OPS(X)                                                                             \
    X(halt_program, 0)      /* the program's end */                                               \
    X(push_int, 1)          /* value: ( -- n ) */                                                 \
    X(push_real, 1)         /* constant index: ( -- x ) */                                        \
    X(push_str, 1)          /* constant index: [ -- s ] */                                        \
    X(pop, 0)               /* ( v -- ) */                                                        \
    X(pop_str, 0)           /* [ s -- ] */                                                        \
    X(addr_g, 1)            /* offset: ( -- a ) */                                                \
    X(addr_l, 1)            /* offset: ( -- a ) */                                                \
    X(addr_d, 2)            /* level offset: ( -- a ) */                                          \
    X(addr_param_l, 1)      /* offset of a var parameter: ( -- a ) the address it holds */        \
    X(addr_param_d, 2)      /* level offset: ( -- a ) */                                          \
    X(add_offset, 1)        /* bytes: ( a -- a+bytes ) */                                         \
    X(store_address_l, 1)   /* offset: ( a -- ) kept in the frame (the record 'with' names) */    \
    X(load_w_g, 1)          /* offset: ( -- n ) */                                                \
    X(load_w_l, 1)          /* offset: ( -- n ) */                                                \
    X(load_w_d, 2)          /* level offset: ( -- n ) */                                          \
    X(load_r_g, 1)          /* offset: ( -- x ) */                                                \
    X(load_r_l, 1)          /* offset: ( -- x ) */                                                \
    X(load_r_d, 2)          /* level offset: ( -- x ) */                                          \
    X(load_b_g, 1)          /* offset: ( -- n ) */                                                \
    X(load_b_l, 1)          /* offset: ( -- n ) */                                                \
    X(load_b_d, 2)          /* level offset: ( -- n ) */                                          \
    X(store_w_g, 1)         /* offset: ( n -- ) */                                                \
    X(store_w_l, 1)         /* offset: ( n -- ) */                                                \
    X(store_w_d, 2)         /* level offset: ( n -- ) */                                          \
    X(store_r_g, 1)         /* offset: ( x -- ) */                                                \
    X(store_r_l, 1)         /* offset: ( x -- ) */                                                \
    X(store_r_d, 2)         /* level offset: ( x -- ) */                                          \
    X(store_b_g, 1)         /* offset: ( n -- ) */                                                \
    X(store_b_l, 1)         /* offset: ( n -- ) */                                                \
    X(store_b_d, 2)         /* level offset: ( n -- ) */                                          \
    X(load_w, 0)            /* ( a -- n ) */                                                      \
    X(load_b, 0)            /* ( a -- n ) */                                                      \
    X(load_r, 0)            /* ( a -- x ) */                                                      \
    X(load_s, 0)            /* ( a -- ) [ -- s ] */                                               \
    X(store_w, 0)           /* ( a n -- ) */                                                      \
    X(store_b, 0)           /* ( a n -- ) */                                                      \
    X(store_r, 0)           /* ( a x -- ) */                                                      \
    X(store_s, 1)           /* max length: ( a -- ) [ s -- ] cut to the length */                 \
    X(copy_block, 1)        /* bytes: ( destination source -- ) */                                \
    X(index, 3)             /* low high element-size: ( a i -- a' ) 201 outside low..high */      \
    X(index_str, 1)         /* max length: ( a i -- a+i ) 201 outside 1..max */                   \
    X(add_i, 0)             /* ( n m -- n+m ) 16 bits, wrapping */                                \
    X(sub_i, 0)             /* ( n m -- n-m ) */                                                  \
    X(mul_i, 0)             /* ( n m -- n*m ) */                                                  \
    X(div_i, 0)             /* ( n m -- n div m ) 200 for 0 */                                    \
    X(mod_i, 0)             /* ( n m -- n mod m ) 200 for 0 */                                    \
    X(neg_i, 0)             /* ( n -- -n ) */                                                     \
    X(abs_i, 0)             /* ( n -- |n| ) */                                                    \
    X(sqr_i, 0)             /* ( n -- n*n ) */                                                    \
    X(and_i, 0)             /* ( n m -- n and m ) bits, or truth values */                        \
    X(or_i, 0)              /* ( n m -- n or m ) */                                               \
    X(xor_i, 0)             /* ( n m -- n xor m ) */                                              \
    X(not_i, 0)             /* ( n -- not n ) the bits */                                         \
    X(not_b, 0)             /* ( p -- not p ) */                                                  \
    X(shl_i, 0)             /* ( n m -- n shl m ) 0 from 16 places on */                          \
    X(shr_i, 0)             /* ( n m -- n shr m ) unsigned */                                     \
    X(odd_i, 0)             /* ( n -- p ) */                                                      \
    X(add_r, 0)             /* ( x y -- x+y ) 205 beyond the range */                             \
    X(sub_r, 0)             /* ( x y -- x-y ) */                                                  \
    X(mul_r, 0)             /* ( x y -- x*y ) */                                                  \
    X(div_r, 0)             /* ( x y -- x/y ) 200 for 0 */                                        \
    X(neg_r, 0)             /* ( x -- -x ) */                                                     \
    X(abs_r, 0)             /* ( x -- |x| ) */                                                    \
    X(sqr_r, 0)             /* ( x -- x*x ) */                                                    \
    X(int_to_real, 0)       /* ( n -- x ) the top slot */                                         \
    X(int_to_real2, 0)      /* ( n v -- x v ) the slot under the top */                           \
    X(eq_i, 0)              /* ( n m -- p ) */                                                    \
    X(ne_i, 0)              /* ( n m -- p ) */                                                    \
    X(lt_i, 0)              /* ( n m -- p ) */                                                    \
    X(le_i, 0)              /* ( n m -- p ) */                                                    \
    X(gt_i, 0)              /* ( n m -- p ) */                                                    \
    X(ge_i, 0)              /* ( n m -- p ) */                                                    \
    X(eq_r, 0)              /* ( x y -- p ) */                                                    \
    X(ne_r, 0)              /* ( x y -- p ) */                                                    \
    X(lt_r, 0)              /* ( x y -- p ) */                                                    \
    X(le_r, 0)              /* ( x y -- p ) */                                                    \
    X(gt_r, 0)              /* ( x y -- p ) */                                                    \
    X(ge_r, 0)              /* ( x y -- p ) */                                                    \
    X(eq_s, 0)              /* ( -- p ) [ s t -- ] */                                             \
    X(ne_s, 0)              /* ( -- p ) [ s t -- ] */                                             \
    X(lt_s, 0)              /* ( -- p ) [ s t -- ] */                                             \
    X(le_s, 0)              /* ( -- p ) [ s t -- ] */                                             \
    X(gt_s, 0)              /* ( -- p ) [ s t -- ] */                                             \
    X(ge_s, 0)              /* ( -- p ) [ s t -- ] */                                             \
    X(add_k, 1)             /* value: ( n -- n+value ) also a subtraction of one */               \
    X(mul_k, 1)             /* value: ( n -- n*value ) */                                         \
    X(div_k, 1)             /* value, never 0: ( n -- n div value ) */                            \
    X(mod_k, 1)             /* value, never 0: ( n -- n mod value ) */                            \
    X(tee_w_g, 1)           /* offset: ( n -- n ) stored, and kept */                             \
    X(tee_w_l, 1)           /* offset: ( n -- n ) */                                              \
    X(eq_k, 1)              /* value: ( n -- p ) */                                               \
    X(ne_k, 1)              /* value: ( n -- p ) */                                               \
    X(lt_k, 1)              /* value: ( n -- p ) */                                               \
    X(le_k, 1)              /* value: ( n -- p ) */                                               \
    X(gt_k, 1)              /* value: ( n -- p ) */                                               \
    X(ge_k, 1)              /* value: ( n -- p ) */                                               \
    X(jf_eq_i, 1)           /* target: ( n m -- ) jumps unless n = m */                           \
    X(jf_ne_i, 1)           /* target: ( n m -- ) */                                              \
    X(jf_lt_i, 1)           /* target: ( n m -- ) */                                              \
    X(jf_le_i, 1)           /* target: ( n m -- ) */                                              \
    X(jf_gt_i, 1)           /* target: ( n m -- ) */                                              \
    X(jf_ge_i, 1)           /* target: ( n m -- ) */                                              \
    X(jf_eq_k, 2)           /* value target: ( n -- ) jumps unless n = value */                   \
    X(jf_ne_k, 2)           /* value target: ( n -- ) */                                          \
    X(jf_lt_k, 2)           /* value target: ( n -- ) */                                          \
    X(jf_le_k, 2)           /* value target: ( n -- ) */                                          \
    X(jf_gt_k, 2)           /* value target: ( n -- ) */                                          \
    X(jf_ge_k, 2)           /* value target: ( n -- ) */                                          \
    X(dup, 0)               /* ( v -- v v ) */                                                    \
    X(char_to_str, 0)       /* ( c -- ) [ -- s ] */                                               \
    X(char_to_str_under, 0) /* ( c -- ) [ t -- s t ] the character under the top string */        \
    X(chars_to_str2, 0)     /* ( c d -- ) [ -- s t ] two characters, in order */                  \
    X(concat, 0)            /* [ s t -- st ] cut at 255 */                                        \
    X(length_s, 0)          /* ( -- n ) [ s -- ] */                                               \
    X(range_check, 2)       /* low high: ( n -- n ) 201 outside low..high */                      \
    X(jump, 1)              /* target */                                                          \
    X(jump_back, 1)         /* target: a loop's jump, where the break key is looked at */         \
    X(jump_false, 1)        /* target: ( p -- ) */                                                \
    X(jump_true, 1)         /* target: ( p -- ) */                                                \
    X(and_then, 1)          /* target: ( p -- p ) false stays and jumps, true is popped */        \
    X(or_else, 1)           /* target: ( p -- p ) true stays and jumps, false is popped */        \
    X(case_eq_l, 3)         /* offset value target: jumps when the frame's selector = value */    \
    X(case_range_l, 4)      /* offset low high target: jumps when it lies in low..high */         \
    X(for_up_l, 3)          /* var-offset limit-offset target: ends at the limit, else steps */   \
    X(for_up_g, 3)          /* the same, a global variable (the limit in the frame) */            \
    X(for_down_l, 3)        /* the same, stepping down */                                         \
    X(for_down_g, 3)        /* the same */                                                        \
    X(call, 1)              /* procedure number: ( arguments -- ) [ string arguments -- ] */      \
    X(ret, 0)               /* ( -- result ) or [ -- result ] for a function */                   \
    X(builtin, 1)           /* builtin number, then its own operands (builtin_operands) */
// clang-format on

enum Op : int32_t {
#define RUNNER_OP_ENUM(name, operands) op_##name,
    RUNNER_OPS(RUNNER_OP_ENUM)
#undef RUNNER_OP_ENUM
        op_count
};

// The operand words that follow each operation (a builtin's own come after these).
inline constexpr int8_t op_operands[] = {
#define RUNNER_OP_OPERANDS(name, operands) operands,
    RUNNER_OPS(RUNNER_OP_OPERANDS)
#undef RUNNER_OP_OPERANDS
};

// The code generator turns a comparison into its _k or jump form by its distance from eq.
#define RUNNER_COMPARISONS_IN_ORDER(pre, post)                                                \
    static_assert(op_##pre##ne##post == op_##pre##eq##post + 1 &&                             \
                      op_##pre##lt##post == op_##pre##eq##post + 2 &&                         \
                      op_##pre##le##post == op_##pre##eq##post + 3 &&                         \
                      op_##pre##gt##post == op_##pre##eq##post + 4 &&                         \
                      op_##pre##ge##post == op_##pre##eq##post + 5,                           \
                  "comparisons in the order eq ne lt le gt ge")
RUNNER_COMPARISONS_IN_ORDER(, _i);
RUNNER_COMPARISONS_IN_ORDER(, _k);
RUNNER_COMPARISONS_IN_ORDER(jf_, _i);
RUNNER_COMPARISONS_IN_ORDER(jf_, _k);
#undef RUNNER_COMPARISONS_IN_ORDER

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
    at_eof,   // operand: 1, a text variable's address on the stack; 0, the console
    at_eoln,  // the same
    open_for_reading,  // text address, name
    open_for_writing,
    open_for_appending,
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
    // Numbers, characters, strings: from here on the built-ins that never wait (no screen,
    // keyboard, file, clock wait or device), which the dispatch loop runs itself.
    upper_case,
    random_below,
    random_real,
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
    str_int,   // operand: the variable's max length; value width address
    str_real,  // operand: max length; value width decimals (-1: scientific) address
    val_int,   // string; value address, code address
    val_real,
    halt,
};

// A built-in that may wait, for a key, a delay or the page: the dispatch loop hands it to its
// driver (vm.cpp).
constexpr bool builtin_may_wait(Builtin b) {
    return b < Builtin::upper_case;
}

// The operand words a builtin has of its own, after its number.
constexpr int builtin_operands(Builtin b) {
    return b == Builtin::read_str || b == Builtin::insert_s || b == Builtin::at_eof ||
                   b == Builtin::at_eoln || b == Builtin::str_int || b == Builtin::str_real
               ? 1
               : 0;
}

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

// A string constant's characters, in the program's string_chars.
struct StringConstant {
    uint32_t offset;
    uint8_t length;
};

struct Program {
    std::string file_name;
    std::vector<int32_t> code;
    std::vector<int32_t> lines;  // the listing line of each word of code
    std::vector<Procedure> procedures;
    std::vector<Real> reals;
    std::vector<StringConstant> strings;
    std::vector<char> string_chars;  // every string constant's characters, one after another
    // Initial global memory: the printer's handle, the variables and typed constants, then the
    // main program's temporaries (its frame is the globals).
    std::vector<uint8_t> globals;
    int32_t main_entry = 0;
    // The variables and their types, for a view of a stopped program (variables.h).
    std::vector<VariableInfo> variables;
    std::vector<ValueType> value_types;
    bool uses_screen = false;  // any screen or keyboard service: else standard console
    bool uses_printer = false;
};

// Procedures nest at most this deep (the machine keeps a display of this many frames).
inline constexpr int max_procedure_levels = 30;

// The printer is a predefined text variable at this global address, holding this handle.
inline constexpr int32_t printer_address = 0;
inline constexpr int16_t printer_handle = 1;
// So are the standard files input and output (unless a listing declares those names), both
// holding the console's handle: a text parameter can be given them.
inline constexpr int32_t input_address = 2;
inline constexpr int32_t output_address = 4;
inline constexpr int16_t console_handle = -1;

const char* op_name(int32_t op);

}  // namespace runner
