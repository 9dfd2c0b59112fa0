// What the parser's files share (private to the runner): the checker's types and symbols, and the
// Parser class, whose member functions are defined by topic in the parser_*.cpp files.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "codegen.h"
#include "lexer.h"
#include "parser.h"
#include "real_constant.h"

namespace runner::checker {

inline constexpr int max_errors = 50;
inline constexpr int max_nesting = 150;  // expressions, statements and types inside each other
inline constexpr int64_t max_memory = 1 << 24;  // bytes of one type, of the globals, of a frame
inline constexpr int max_params = 32;
inline constexpr int max_levels = max_procedure_levels;

// What the language leaves out, said once with what to write instead.
inline constexpr const char* labels_message =
    "labels and 'goto' are not in this language: use a loop (while, repeat or for), with "
    "'break' or 'exit' to leave it";
inline constexpr const char* pointers_message =
    "pointers are not in this language: keep the values in an array and use an index into it";

enum class Kind {
    error,
    integer,
    real,
    character,
    boolean,
    enumeration,
    string,
    array,
    record,
    text
};

struct Type;
struct Field {
    std::string name;
    const Type* type;
    int offset;
};

struct Type {
    Kind kind = Kind::error;
    int size = 0;
    int lo = 0, hi = 0;              // an ordinal's bounds; an array's index bounds
    const Type* base = nullptr;      // an ordinal's base type (itself for a base type)
    const Type* index = nullptr;     // an array's index type
    const Type* element = nullptr;   // an array's element type
    int max_length = 255;            // a string's
    std::vector<Field> fields;       // a record's
    std::vector<std::string> names;  // an enumeration's
    std::string name;                // for messages; empty: described from its parts
};

inline bool is_ordinal(const Type* t) {
    return t->kind == Kind::integer || t->kind == Kind::character || t->kind == Kind::boolean ||
           t->kind == Kind::enumeration;
}
inline bool is_stringish(const Type* t) {
    return t->kind == Kind::string || t->kind == Kind::character;
}
inline bool is_number(const Type* t) {
    return t->kind == Kind::integer || t->kind == Kind::real;
}
inline bool is_byte(const Type* t) {
    return is_ordinal(t) && t->kind != Kind::integer;
}
inline bool is_aggregate(const Type* t) {
    return t->kind == Kind::array || t->kind == Kind::record;
}

std::string type_name(const Type* t);

enum class SymKind { constant, type, variable, procedure, builtin };

// What a built-in lays down of its own: one operation, a Builtin (through op_builtin), or
// nothing (op_count).
struct Emit {
    Op op = op_count;
    Builtin builtin{};
    constexpr Emit() = default;
    constexpr Emit(Op o) : op(o) {}
    constexpr Emit(Builtin b) : op(op_builtin), builtin(b) {}
};

// A built-in's result: the predefined type of that name, or none (a procedure, or a function
// whose form takes the type from its argument).
enum class Result : uint8_t { none, integer, real, character, boolean, string };

class Parser;
struct BuiltinEntry;
using BuiltinForm = const Type* (Parser::*)(const BuiltinEntry&, const Token&);

// One built-in procedure or function (the table is Parser::builtin_table, parser_builtins.cpp).
struct BuiltinEntry {
    const char* name;    // as the listing writes it
    const char* alias;   // a second name for it, or nullptr
    BuiltinForm form;    // the code that reads its call; nullptr: a plain call
    Emit emits;          // what it lays down after its arguments
    const char* params;  // its arguments, a letter each: i integer, b boolean, c character,
                         // s string, t text file (a plain call's; some forms read them too)
    Result result;
    bool screen;  // uses the screen or keyboard (a listing that does not runs on a plain console)
};

// The jumps out of a loop (break) and to its next pass (continue) that wait for their targets.
struct Loop {
    std::vector<int32_t> breaks;
    std::vector<int32_t> continues;
    int32_t continue_target = -1;  // known at once for a while loop: its test
};

struct ConstValue {
    const Type* type = nullptr;
    int64_t i = 0;  // ordinals
    Real r;
    std::string s;
};

struct Param {
    std::string name;
    const Type* type;
    bool by_ref;
};

struct ProcInfo {
    std::vector<Param> params;
    const Type* result = nullptr;  // a function's
    bool forward = false;          // declared, body still to come
    bool has_body = false;
    int decl_line = 0, decl_column = 0;
};

struct Symbol {
    SymKind kind = SymKind::variable;
    const Type* type = nullptr;
    ConstValue value;  // a constant's
    int level = 0;     // a variable's
    int offset = 0;
    bool by_ref = false;   // a var parameter: the frame holds its address
    int field_offset = 0;  // a field that 'with' names: its place beyond that address
    bool writable = true;  // false for a for-loop's limit and the like
    int proc = -1;         // a procedure's number
    const BuiltinEntry* builtin = nullptr;
};

struct Scope {
    std::unordered_map<std::string, Symbol> symbols;
    int level;
};

// Notes a declared variable in the program, for a view of a stopped run (parser_variables.cpp).
void keep_variable(Program& p, const Token& where, const Symbol& sym, int procedure);

// A variable as an expression has reached it so far: its place is known at compile time
// (direct: level and offset) or its address is on the stack.
struct Ref {
    const Type* type;
    bool direct = true;
    int level = 0;
    int offset = 0;
    bool writable = true;
};

class Parser {
  public:
    Parser(std::string_view source, std::string_view file_name, CheckResult& out);
    void run();

  private:
    // parser.cpp
    void parse_program();
    void parse_declarations();
    bool starts_declaration_or_body() const;
    void end_declaration(bool name_may_follow = false);

    // parser_diagnostics.cpp
    // The tokens are read as the parser comes to them, and only the last few are kept (the one
    // before the current one, the current one and the one after it): they are given as copies.
    Token cur() const { return token_at(pos_); }
    Token prev() const { return token_at(pos_ > 0 ? pos_ - 1 : 0); }
    // The token after the current one (the end of the text, at the end).
    Token peek() const { return token_at(pos_ + 1); }
    // The current token itself, to be read as another kind.
    Token& current_token() { return const_cast<Token&>(token_at(pos_)); }
    const Token& token_at(size_t index) const {
        while (tokens_read_ <= index) read_token();
        return window_[index % window_size];
    }
    void read_token() const;
    // Passes over the rest of the text.
    void skip_to_end();
    // The reserved word `kind` is a name from the current token on.
    void read_as_name(Tok kind);
    bool at(Tok k) const { return cur().kind == k; }
    void next();
    bool accept(Tok k);
    void error_at(int line, int column, std::string message);
    void error_at(const Token& t, std::string message);
    void error(std::string message);
    void syntax_error(std::string message);
    void error_after_prev(std::string message);
    std::string quote_hint_or(std::string message) const;
    bool deeper(const char* too_deep);
    bool expect(Tok k);
    void end_of_arguments();
    void skip_to_statement_end();
    std::string expect_name(const char* what);

    // parser_declarations.cpp
    Symbol* find(const std::string& name);
    void declare(const Token& where, const std::string& name, const Symbol& sym);
    Symbol* unknown(const Token& where, const std::string& name);
    std::string nearest_known(const std::string& name, bool types_only = false) const;
    static std::string nearest_word(const std::string& name, std::span<const char* const> words);
    Tok misspelt_section_word();
    bool at_misspelt_section_word() const;
    int allocate(int size, const Token& where);
    int allocate_global(int size, const Token& where);
    // A hidden 2-byte place in the current frame (for-loop limits, case selectors).
    int temporary(const Token& where) { return allocate(2, where); }
    void parse_const_section();
    void parse_initial_value(const Type* t, int offset);
    void store_const(const Type* t, const ConstValue& v, uint8_t* mem, const Token& w);
    ConstValue parse_const_value();
    ConstValue parse_const_operands(bool term, const ConstValue* first = nullptr);
    ConstValue continue_constant(const ConstValue& first);
    bool at_constant_operator() const;
    ConstValue combine_constants(Tok op, const ConstValue& a, const ConstValue& b,
                                 const Token& where);
    ConstValue parse_const_atom();
    void negate_constant(ConstValue& v, const Token& where);
    std::vector<Token> parse_name_list(const char* what);
    bool take_reserved_as_name();
    void parse_var_section();
    bool type_follows_assign() const;
    void value_in_var_declaration(const Token& name);

    // parser_types.cpp
    const Type* new_type(Type t);
    void make_predefined();
    bool assignable(const Type* to, const Type* from);
    void convert(const Type* to, const Type* from);
    void coerce(const Type* to, const Type* from, const Token& where, const std::string& what);
    void parse_type_section();
    const Type* parse_type();
    const Type* parse_type_inner();
    const Type* parse_subrange();
    const Type* parse_subrange_rest(const Token& w, const ConstValue& lo);
    const Type* parse_index_type();

    // parser_procedures.cpp
    void parse_procedure();
    Symbol* forward_declared(const std::string& name);
    void parse_params(ProcInfo& info, std::vector<Token>& param_tokens);
    const Type* parse_result_type();
    void match_forward(ProcInfo& info, int proc, const Token& name_tok, bool is_function,
                       bool has_params, bool has_result);
    int declare_procedure(const ProcInfo& info, const Token& name_tok, bool is_function,
                          int body_level);
    void called_before_declared(const Token& name_tok, bool is_function);
    void parse_procedure_body(int proc, const ProcInfo& info,
                              const std::vector<Token>& param_tokens, const std::string& name);
    void lay_out_frame(int proc);
    bool is_open(int proc) const;
    void unknown_call(const Token& w, const std::string& name);
    void skip_arguments();
    const Type* parse_call(int proc, const Token& w);
    void parse_argument(const Param& prm, size_t number, const Token& callee);
    bool parse_variable_argument(Ref& r, const std::string& message);

    // parser_statements.cpp
    void parse_compound(int owner_column = 0);
    void parse_block_rest(const Token& begin, int owner_column = 0);
    bool parse_body(const std::string* procedure = nullptr);
    bool statements_after_end(bool routine) const;
    void parse_after_early_end();
    void note_body_without_begin();
    bool looks_like_statement() const;
    bool at_declared_name();
    bool starts_statement() const;
    bool starts_statement_at(const Token& t) const;
    bool at_statement_not_label();
    // A statement list whose statements should stand right of the statement it is part of
    // (a compound statement's, a case's 'else' part): the first that stands left of the ones
    // before it and no further right than that statement.
    struct Outdent {
        int owner_column;
        int first_column = 0;  // the list's first statement's
        Token found{};
    };
    // A compound statement or a case just closed whose list had such a statement: the 'end'
    // it took may have been meant for the block around, and its own belongs before that
    // statement (no opener: none).
    struct Unclosed {
        Token at{};
        Token opener{};  // its 'begin' or 'case'
        int line() const { return opener.kind == Tok::end_of_text ? 0 : opener.line; }
        std::string message() const;
    };
    // A body's compound statements, for a body whose 'end' is missing (parse_body), each with
    // what was unclosed just before it.
    struct CompoundSeen {
        int column;       // the body's 'begin''s
        Token outdented;  // the first at or left of that column
        Token last;
        Unclosed unclosed_before_outdented{};
        Unclosed unclosed_before_last{};
    };
    void parse_statement_list(Tok closer, CompoundSeen* seen = nullptr, Outdent* outdent = nullptr);
    void parse_statement();
    bool at_routine_end() const;
    Tok take_misspelt_statement_word();
    void parse_with();
    void parse_condition(const char* what);
    void parse_if();
    void parse_while();
    void end_loop();
    void parse_repeat();
    void parse_for();
    int32_t emit_label_test(int slot, int64_t lo, int64_t hi);
    void parse_case();
    void parse_simple_statement();
    void assign_to(Ref& r, const Token& w);
    void assign_value(Ref& r, const Token& w);

    // parser_expressions.cpp
    void emit_place(Op g, Op l, Op d, int level, int offset);
    void materialize(Ref& r);
    void load(Ref& r);
    void prepare_store(Ref& r);
    void store(Ref& r);
    Ref parse_designator(Symbol& sym);
    const Type* parse_expression();
    const Type* parse_relation();
    const Type* parse_in(const Type* a, const std::string& left);
    bool at_variable_element();
    void variables_after_in(const std::string& left);
    void skip_brackets();
    const Type* parse_simple();
    void parse_short_circuit(Op jump, const char* word, const Token& w,
                             const Type* (Parser::*operand)());
    const Type* parse_simple_rest(const Type* a);
    const Type* parse_term() { return parse_term_rest(parse_factor()); }
    const Type* parse_term_rest(const Type* a);
    const Type* binary(Tok k, const Type* a, const Type* b, const Token& w);
    const Type* parse_factor();
    const Type* parse_factor_inner();
    const Type* parse_name_factor();

    // parser_builtins.cpp
    static const BuiltinEntry builtin_table[];
    static std::span<const BuiltinEntry> builtins();
    int parse_args(const std::function<void(int, const Token&)>& each);
    void want_count(const Token& w, int found, int lo, int hi);
    void arg_of(const Type* t, const Token& aw, const Token& callee, int n);
    bool file_first_argument(bool writing);
    bool at_standard_file(bool writing);
    void text_argument(const Token& aw, const Token& callee);
    void screen() { out_.program.uses_screen = true; }
    const Type* parse_builtin(const BuiltinEntry& e, const Token& w);
    const Type* result_type(Result r) const;
    void emit_own(const Emit& e);
    const Type* plain_call(const BuiltinEntry& e, const Token& w);
    const Type* write_form(const BuiltinEntry& e, const Token& w);
    const Type* read_form(const BuiltinEntry& e, const Token& w);
    const Type* file_test_form(const BuiltinEntry& e, const Token& w);
    const Type* file_open_form(const BuiltinEntry& e, const Token& w);
    const Type* halt_form(const BuiltinEntry& e, const Token& w);
    const Type* concat_form(const BuiltinEntry& e, const Token& w);
    const Type* insert_form(const BuiltinEntry& e, const Token& w);
    const Type* str_form(const BuiltinEntry& e, const Token& w);
    const Type* val_form(const BuiltinEntry& e, const Token& w);
    const Type* delete_form(const BuiltinEntry& e, const Token& w);
    const Type* inc_dec_form(const BuiltinEntry& e, const Token& w);
    const Type* break_form(const BuiltinEntry&, const Token& w);
    const Type* continue_form(const BuiltinEntry&, const Token& w);
    const Type* exit_form(const BuiltinEntry&, const Token&);
    int one_argument(const Token& w, Token& aw, const Type*& a);
    const Type* wrong_argument(const Token& w, const Token& aw, const char* wanted, const Type* a);
    const Type* ord_form(const BuiltinEntry&, const Token& w);
    const Type* succ_pred_form(const BuiltinEntry& e, const Token& w);
    const Type* typed_function_form(const BuiltinEntry& e, const Token& w);
    const Type* abs_sqr_form(const BuiltinEntry& e, const Token& w);
    const Type* real_function_form(const BuiltinEntry& e, const Token& w);
    const Type* trunc_round_form(const BuiltinEntry& e, const Token& w);
    const Type* length_form(const BuiltinEntry& e, const Token& w);
    void parse_write_item(const Token& w);
    void parse_read_item(const Token& callee);

    CheckResult& out_;
    CodeGen gen_;
    TokenTexts token_texts_;  // what the tokens' texts point into
    // The lexer's problems, and the reading of the tokens, which a look at a token may do: a
    // problem becomes an error when the reading reaches it.
    mutable std::vector<LexProblem> lex_problems_;
    mutable TokenReader reader_;
    static constexpr size_t window_size = 4;
    mutable Token window_[window_size];
    mutable size_t tokens_read_ = 0;
    size_t pos_ = 0;
    // The rest of the text is not read (procedures nested beyond what the machine keeps): the
    // parser stands at the end, and nothing more is reported.
    bool abandoned_ = false;
    mutable std::vector<Diagnostic> errors_;  // the lexer's are added as they are read
    int errors_dropped_ = 0;  // beyond the ones kept
    bool panic_ = false;
    // What the language leaves out, once reported: its other traces give no second error.
    bool labels_reported_ = false;
    bool pointers_reported_ = false;
    bool sets_reported_ = false;
    // The value read is for a real (an integer constant too large says how to write a real).
    bool real_wanted_ = false;
    bool in_bad_ = false;
    mutable bool unclosed_comment_ = false;
    int depth_ = 0;
    std::deque<Type> types_;
    std::vector<Scope> scopes_;
    std::vector<ProcInfo> procs_;
    std::map<int, int64_t> frame_used_;
    std::vector<int> open_functions_;
    std::vector<Loop> loops_;
    // Where each name first reported unknown stands: a procedure declared after its call
    // turns that report into the 'forward' it needs.
    struct UnknownName {
        int line, column, level;
    };
    std::unordered_map<std::string, UnknownName> unknown_names_;
    // The main program was read as the last statement of a body whose 'end' is missing.
    bool main_in_body_ = false;
    // In a body's statements: a 'do', 'then' or 'else' whose one statement, without 'begin',
    // starts a line of its own (the first in the statement being read), and the latest of them
    // that the next statement stood level with: its 'begin' is likely missing.
    struct BareBody {
        int line = 0, column = 0;  // the word's
        int body_column = 0;       // its statement's
        Tok word = Tok::end_of_text;
    };
    BareBody bare_body_{};
    BareBody unbegun_body_{};
    // The column of the statement the current list is reading, and what was left unclosed by
    // the statement just read (until the next one begins).
    int statement_column_ = 0;
    Unclosed unclosed_{};
    const Symbol* printer_symbol_ = nullptr;
    int level_ = 0;
    int body_proc_ = -1;  // the procedure whose declarations are being read, -1: the program's
    int64_t global_next_ = 0;
    int64_t frame_next_ = 0;
    const Type* t_error_ = nullptr;
    const Type* t_integer_ = nullptr;
    const Type* t_real_ = nullptr;
    const Type* t_char_ = nullptr;
    const Type* t_boolean_ = nullptr;
    const Type* t_string_ = nullptr;
    const Type* t_text_ = nullptr;
};

}  // namespace runner::checker
