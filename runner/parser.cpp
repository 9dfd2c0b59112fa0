// The parser and checker. One pass over the tokens: declarations give symbols and memory
// places, statements and expressions are checked and handed to the code generator at once,
// with the typed operation chosen here (integer, real or string arithmetic, byte or word loads).
// Levels: the globals are level 0, the body of a procedure declared at level n is level n + 1.
#include "parser.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <span>
#include <unordered_map>

#include "codegen.h"
#include "lexer.h"

namespace runner {

namespace {

constexpr int max_errors = 50;
constexpr int max_nesting = 150;         // expressions, statements and types inside each other
constexpr int64_t max_memory = 1 << 24;  // bytes of one type, of the globals, of a frame
constexpr int max_params = 32;
constexpr int max_levels = max_procedure_levels;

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

bool is_ordinal(const Type* t) {
    return t->kind == Kind::integer || t->kind == Kind::character || t->kind == Kind::boolean ||
           t->kind == Kind::enumeration;
}
bool is_stringish(const Type* t) {
    return t->kind == Kind::string || t->kind == Kind::character;
}
bool is_number(const Type* t) {
    return t->kind == Kind::integer || t->kind == Kind::real;
}
bool is_byte(const Type* t) {
    return is_ordinal(t) && t->kind != Kind::integer;
}
bool is_aggregate(const Type* t) {
    return t->kind == Kind::array || t->kind == Kind::record;
}

std::string type_name(const Type* t) {
    if (!t->name.empty()) return t->name;
    switch (t->kind) {
        case Kind::error:
            return "unknown";
        case Kind::string:
            return "string[" + std::to_string(t->max_length) + "]";
        case Kind::array:
            return "array[" + std::to_string(t->lo) + ".." + std::to_string(t->hi) + "] of " +
                   type_name(t->element);
        case Kind::record:
            return "record";
        default:
            if (t->base && t->base != t) {
                return std::to_string(t->lo) + ".." + std::to_string(t->hi);
            }
            return "ordinal";
    }
}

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

// One built-in procedure or function (the table is builtin_table, after the parser).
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
    Parser(std::string_view source, std::string_view file_name, CheckResult& out)
        : out_(out), gen_(out.program) {
        std::vector<LexProblem> problems;
        toks_ = tokenize(source, problems);
        for (const LexProblem& p : problems) errors_.push_back({p.line, p.column, p.message});
        // An unclosed comment runs to the end: what is missing there is only a consequence.
        unclosed_comment_ = !problems.empty();
        if (toks_[0].kind == Tok::bad) {
            errors_.push_back({toks_[0].line, toks_[0].column, toks_[0].text});
            ++pos_;
        }
        out.program.file_name = std::string(file_name);
        make_predefined();
    }

    void run() {
        parse_program();
        std::stable_sort(errors_.begin(), errors_.end(),
                         [](const Diagnostic& a, const Diagnostic& b) {
                             return a.line != b.line ? a.line < b.line : a.column < b.column;
                         });
        if (errors_.size() > max_errors) errors_.resize(max_errors);
        out_.errors = std::move(errors_);
    }

  private:
    static const BuiltinEntry builtin_table[];
    static std::span<const BuiltinEntry> builtins();

    // ----- Tokens and errors -----
    const Token& cur() const { return toks_[pos_]; }
    const Token& prev() const { return toks_[pos_ > 0 ? pos_ - 1 : 0]; }
    bool at(Tok k) const { return cur().kind == k; }
    void next() {
        if (cur().kind != Tok::end_of_text) ++pos_;
        if (cur().kind == Tok::bad && !in_bad_) {
            in_bad_ = true;
            error_at(cur(), cur().text);
            in_bad_ = false;
            // What follows a broken token is read in panic, so that it gives no second message.
            panic_ = true;
            // A bad token is passed over; what follows is read as usual.
            ++pos_;
        }
    }
    bool accept(Tok k) {
        if (!at(k)) return false;
        next();
        return true;
    }

    void error_at(int line, int column, std::string message) {
        if (panic_) return;
        if (errors_.size() > max_errors + 10) return;
        // A second complaint about the same place is a consequence of the first.
        for (const Diagnostic& d : errors_) {
            if (d.line == line && d.column == column) return;
        }
        errors_.push_back({line, column, std::move(message)});
    }
    void error_at(const Token& t, std::string message) {
        error_at(t.line, t.column, std::move(message));
    }
    // At the end of the file the place is just after the last token, where something is missing.
    void error(std::string message) {
        if (at(Tok::end_of_text) && unclosed_comment_) return;
        if (at(Tok::end_of_text) && pos_ > 0) {
            error_at(prev().end_line, prev().end_column, std::move(message));
        } else {
            error_at(cur(), std::move(message));
        }
    }
    // A syntax error: reported once, then nothing more until the statement or declaration
    // is skipped to its end.
    void syntax_error(std::string message) {
        error(std::move(message));
        panic_ = true;
    }
    // Where a missing ';' belongs: just after the token before.
    void error_after_prev(std::string message) {
        error_at(prev().end_line, prev().end_column, std::move(message));
    }

    bool expect(Tok k) {
        if (accept(k)) return true;
        if (k == Tok::semicolon) {
            error_after_prev("expected ';' before " + describe(cur()));
            panic_ = true;
        } else {
            syntax_error("expected " + describe(k) + ", found " + describe(cur()));
        }
        return false;
    }

    // The ')' after a list of arguments; a value where it should be has lost its comma.
    void end_of_arguments() {
        if (accept(Tok::close_paren) || panic_) return;
        Tok k = cur().kind;
        if (k == Tok::name || k == Tok::integer || k == Tok::real || k == Tok::string) {
            error_after_prev("expected ',' before " + describe(cur()));
            panic_ = true;
            return;
        }
        expect(Tok::close_paren);
    }

    // After an error: on to the next ';' or the end of the enclosing block (not consumed).
    void skip_to_statement_end() {
        int depth = 0;
        while (!at(Tok::end_of_text)) {
            Tok k = cur().kind;
            if (k == Tok::kw_begin || k == Tok::kw_case || k == Tok::kw_record) ++depth;
            if (k == Tok::kw_end) {
                if (depth == 0) break;
                --depth;
            }
            if (depth == 0 && (k == Tok::semicolon || k == Tok::kw_until || k == Tok::kw_else))
                break;
            next();
        }
        panic_ = false;
    }

    std::string expect_name(const char* what) {
        if (at(Tok::name)) {
            std::string n = cur().text;
            next();
            return n;
        }
        syntax_error(std::string("expected ") + what + ", found " + describe(cur()));
        return "";
    }

    // ----- Types -----
    const Type* new_type(Type t) {
        types_.push_back(std::move(t));
        return &types_.back();
    }

    void make_predefined() {
        Type t;
        t = {};
        t.kind = Kind::error;
        t_error_ = new_type(t);
        t = {};
        t.kind = Kind::integer, t.size = 2, t.lo = -32768, t.hi = 32767, t.name = "integer";
        t_integer_ = new_type(t);
        const_cast<Type*>(t_integer_)->base = t_integer_;
        t = {};
        t.kind = Kind::real, t.size = 6, t.name = "real";
        t_real_ = new_type(t);
        t = {};
        t.kind = Kind::character, t.size = 1, t.lo = 0, t.hi = 255, t.name = "char";
        t_char_ = new_type(t);
        const_cast<Type*>(t_char_)->base = t_char_;
        t = {};
        t.kind = Kind::boolean, t.size = 1, t.lo = 0, t.hi = 1, t.name = "boolean";
        t.names = {"false", "true"};
        t_boolean_ = new_type(t);
        const_cast<Type*>(t_boolean_)->base = t_boolean_;
        t = {};
        t.kind = Kind::string, t.size = 256, t.max_length = 255, t.name = "string";
        t_string_ = new_type(t);
        t = {};
        t.kind = Kind::text, t.size = 2, t.name = "text";
        t_text_ = new_type(t);

        scopes_.push_back({{}, 0});
        auto& s = scopes_.back().symbols;
        auto type_sym = [&](const char* n, const Type* ty) {
            Symbol sym;
            sym.kind = SymKind::type;
            sym.type = ty;
            s[n] = sym;
        };
        type_sym("integer", t_integer_);
        type_sym("real", t_real_);
        type_sym("char", t_char_);
        type_sym("boolean", t_boolean_);
        type_sym("text", t_text_);
        auto bool_const = [&](const char* n, int v) {
            Symbol sym;
            sym.kind = SymKind::constant;
            sym.type = t_boolean_;
            sym.value.type = t_boolean_;
            sym.value.i = v;
            s[n] = sym;
        };
        bool_const("false", 0);
        bool_const("true", 1);
        Symbol maxint;
        maxint.kind = SymKind::constant;
        maxint.type = maxint.value.type = t_integer_;
        maxint.value.i = 32767;
        s["maxint"] = maxint;
        Symbol pi;
        pi.kind = SymKind::constant;
        pi.type = pi.value.type = t_real_;
        pi.value.r = Real(3.14159265358979324);
        s["pi"] = pi;
        Symbol pr;
        pr.kind = SymKind::variable;
        pr.type = t_text_;
        pr.level = 0;
        pr.offset = printer_address;
        s["printer"] = pr;
        printer_symbol_ = &s["printer"];  // elements of the map stay where they are

        for (const BuiltinEntry& e : builtins()) {
            Symbol sym;
            sym.kind = SymKind::builtin;
            sym.builtin = &e;
            s[e.name] = sym;
            if (e.alias) s[e.alias] = sym;
        }
        // The printer's handle, in the globals' first two bytes.
        global_next_ = 2;
        int16_t h = printer_handle;
        out_.program.globals.resize(2);
        std::memcpy(out_.program.globals.data(), &h, 2);
    }

    // Compatible for assignment (and value parameters); emits the conversion if one is needed.
    bool assignable(const Type* to, const Type* from) {
        if (to->kind == Kind::error || from->kind == Kind::error) return true;
        if (is_ordinal(to) && is_ordinal(from)) return to->base == from->base;
        if (to->kind == Kind::real && is_number(from)) return true;
        if (to->kind == Kind::string && is_stringish(from)) return true;
        if (is_aggregate(to)) return to == from;
        return false;
    }
    void convert(const Type* to, const Type* from) {
        if (to->kind == Kind::real && from->kind == Kind::integer) gen_.emit(op_int_to_real);
        if (to->kind == Kind::string && from->kind == Kind::character) gen_.emit(op_char_to_str);
    }
    // Checks and converts; reports "what" on a mismatch.
    void coerce(const Type* to, const Type* from, const Token& where, const std::string& what) {
        if (!assignable(to, from)) {
            error_at(where, what + ": " + type_name(to) + " expected, found " + type_name(from));
            return;
        }
        convert(to, from);
    }

    // ----- Symbols -----
    Symbol* find(const std::string& name) {
        for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
            auto f = it->symbols.find(name);
            if (f != it->symbols.end()) return &f->second;
        }
        return nullptr;
    }
    void declare(const Token& where, const std::string& name, const Symbol& sym) {
        if (name.empty()) return;
        auto& table = scopes_.back().symbols;
        if (table.count(name) && scopes_.size() > 1) {
            error_at(where, "'" + name + "' is declared twice here");
            return;
        }
        table[name] = sym;
    }
    // An unknown name, reported once: from here on it is known, of no particular type.
    Symbol* unknown(const Token& where, const std::string& name) {
        error_at(where, "unknown name '" + name + "'");
        Symbol sym;
        sym.kind = SymKind::variable;
        sym.type = t_error_;
        sym.level = level_;
        scopes_.back().symbols[name] = sym;
        return &scopes_.back().symbols[name];
    }

    int allocate(int size, const Token& where) {
        int64_t& next = level_ == 0 ? global_next_ : frame_next_;
        int at = int(next);
        next += size;
        if (next > max_memory) {
            error_at(where, "too much memory for the variables here");
            next = at;
        }
        if (level_ == 0 && int64_t(out_.program.globals.size()) < next) {
            out_.program.globals.resize(size_t(next));
        }
        return at;
    }
    // Typed constants are globals, whatever their level.
    int allocate_global(int size, const Token& where) {
        int at = int(global_next_);
        global_next_ += size;
        if (global_next_ > max_memory) {
            error_at(where, "too much memory for the variables here");
            global_next_ = at;
        }
        if (int64_t(out_.program.globals.size()) < global_next_) {
            out_.program.globals.resize(size_t(global_next_));
        }
        return at;
    }
    // A hidden 2-byte place in the current frame (for-loop limits, case selectors).
    int temporary(const Token& where) { return allocate(2, where); }

    // ----- Program and blocks -----
    void parse_program() {
        if (accept(Tok::kw_program)) {
            expect_name("the program's name");
            if (accept(Tok::open_paren)) {
                while (!at(Tok::close_paren) && !at(Tok::end_of_text) && !at(Tok::semicolon))
                    next();
                expect(Tok::close_paren);
            }
            expect(Tok::semicolon);
            if (panic_) skip_to_statement_end(), accept(Tok::semicolon);
        }
        if (at(Tok::kw_uses)) {
            error("units are not available here: the console's operations are built in");
            skip_to_statement_end();
            accept(Tok::semicolon);
        }
        scopes_.push_back({{}, 0});
        level_ = 0;
        parse_declarations();
        out_.program.main_entry = gen_.here();
        gen_.set_line(cur().line);
        if (!at(Tok::kw_begin)) {
            syntax_error("expected 'begin' (the main program), found " + describe(cur()));
            // Pass over whatever it is, to find the main program all the same.
            while (!at(Tok::kw_begin) && !at(Tok::end_of_text)) next();
            panic_ = false;
        }
        if (at(Tok::kw_begin)) parse_compound();
        gen_.emit(op_halt_program);
        if (!at(Tok::dot)) {
            if (!at(Tok::end_of_text) || errors_.empty()) {
                error_after_prev("expected '.' after the program's final 'end'");
            }
        }
        out_.program.globals.resize(size_t(global_next_));
    }

    void parse_declarations() {
        for (;;) {
            if (accept(Tok::kw_const)) {
                parse_const_section();
            } else if (accept(Tok::kw_type)) {
                parse_type_section();
            } else if (accept(Tok::kw_var)) {
                parse_var_section();
            } else if (at(Tok::kw_procedure) || at(Tok::kw_function)) {
                parse_procedure();
            } else if (at(Tok::kw_label)) {
                error("labels and 'goto' are not available: use a loop instead");
                skip_to_statement_end();
                accept(Tok::semicolon);
            } else {
                break;
            }
        }
        for (auto& [name, sym] : scopes_.back().symbols) {
            if (sym.kind == SymKind::procedure && procs_[size_t(sym.proc)].forward) {
                const ProcInfo& pi = procs_[size_t(sym.proc)];
                error_at(pi.decl_line, pi.decl_column,
                         "'" + name + "' is declared forward but its body never follows");
                procs_[size_t(sym.proc)].forward = false;
            }
        }
    }

    bool starts_declaration_or_body() const {
        Tok k = cur().kind;
        return k == Tok::kw_const || k == Tok::kw_type || k == Tok::kw_var ||
               k == Tok::kw_procedure || k == Tok::kw_function || k == Tok::kw_begin ||
               k == Tok::end_of_text;
    }

    // The ';' after a declaration. When it is missing but what follows plainly starts the next
    // declaration or a body, reading goes on from there: nothing is skipped.
    void end_declaration(bool name_may_follow = false) {
        if (!panic_) {
            if (accept(Tok::semicolon)) return;
            // After a body whose 'end' is missing, its last ';' stands for this one too.
            if (prev().kind == Tok::semicolon && starts_declaration_or_body()) return;
            error_after_prev("expected ';' before " + describe(cur()));
            if (starts_declaration_or_body() || (name_may_follow && at(Tok::name))) return;
            panic_ = true;
        }
        skip_to_statement_end();
        accept(Tok::semicolon);
    }

    void parse_const_section() {
        while (at(Tok::name)) {
            Token where = cur();
            std::string name = cur().text;
            next();
            if (accept(Tok::colon)) {
                // A typed constant: an initialised variable.
                const Type* t = parse_type();
                expect(Tok::equal);
                int offset = allocate_global(t->size, where);
                if (!panic_) parse_initial_value(t, offset);
                Symbol sym;
                sym.kind = SymKind::variable;
                sym.type = t;
                sym.level = 0;
                sym.offset = offset;
                declare(where, name, sym);
            } else {
                expect(Tok::equal);
                ConstValue v;
                if (!panic_) v = parse_const_value();
                Symbol sym;
                sym.kind = SymKind::constant;
                sym.type = v.type ? v.type : t_error_;
                sym.value = v;
                if (!sym.value.type) sym.value.type = t_error_;
                declare(where, name, sym);
            }
            end_declaration(true);
        }
    }

    void parse_initial_value(const Type* t, int offset) {
        if (++depth_ > max_nesting) {
            --depth_;
            syntax_error("constant nested too deeply");
            return;
        }
        uint8_t* mem = out_.program.globals.data() + offset;
        if (t->kind == Kind::array) {
            expect(Tok::open_paren);
            int count = t->hi - t->lo + 1;
            for (int i = 0; i < count && !panic_; ++i) {
                if (i > 0 && !expect(Tok::comma)) break;
                parse_initial_value(t->element, offset + i * t->element->size);
                mem = out_.program.globals.data() + offset;
            }
            if (!panic_ && at(Tok::comma)) {
                syntax_error("too many values: the array has " + std::to_string(count));
            }
            if (!panic_ && !at(Tok::close_paren)) {
                syntax_error("too few values: the array has " + std::to_string(count));
            }
            if (!panic_) expect(Tok::close_paren);
        } else if (t->kind == Kind::record) {
            expect(Tok::open_paren);
            for (size_t i = 0; i < t->fields.size() && !panic_; ++i) {
                if (i > 0 && !expect(Tok::semicolon)) break;
                const Field& f = t->fields[i];
                Token w = cur();
                std::string n = expect_name("a field name");
                if (!panic_ && n != f.name) {
                    error_at(w, "expected the field '" + f.name + "' here");
                }
                expect(Tok::colon);
                if (!panic_) parse_initial_value(f.type, offset + f.offset);
            }
            accept(Tok::semicolon);
            expect(Tok::close_paren);
        } else {
            Token w = cur();
            ConstValue v = parse_const_value();
            mem = out_.program.globals.data() + offset;
            if (v.type && !panic_) store_const(t, v, mem, w);
        }
        --depth_;
    }

    void store_const(const Type* t, const ConstValue& v, uint8_t* mem, const Token& w) {
        if (!assignable(t, v.type)) {
            error_at(w, "constant: " + type_name(t) + " expected, found " + type_name(v.type));
            return;
        }
        if (t->kind == Kind::integer) {
            int16_t x = int16_t(v.i);
            std::memcpy(mem, &x, 2);
        } else if (is_byte(t)) {
            mem[0] = uint8_t(v.i);
        } else if (t->kind == Kind::real) {
            Real r = v.type->kind == Kind::integer ? Real(int(v.i)) : v.r;
            std::memcpy(mem, &r, sizeof r);
        } else if (t->kind == Kind::string) {
            std::string s = v.type->kind == Kind::character ? std::string(1, char(v.i)) : v.s;
            size_t n = std::min<size_t>(s.size(), size_t(t->max_length));
            mem[0] = uint8_t(n);
            std::memcpy(mem + 1, s.data(), n);
        }
    }

    // A constant: [sign] number, a string, a constant's name, chr(n), with + - * div mod
    // between them (no precedence: left to right is enough for declarations).
    ConstValue parse_const_value() {
        if (++depth_ > max_nesting) {
            --depth_;
            syntax_error("constant nested too deeply");
            return {};
        }
        ConstValue v = parse_const_value_inner();
        --depth_;
        return v;
    }

    ConstValue parse_const_value_inner() {
        ConstValue v = parse_const_atom();
        while (!panic_ && (at(Tok::plus) || at(Tok::minus) || at(Tok::star) || at(Tok::kw_div) ||
                           at(Tok::kw_mod))) {
            Tok op = cur().kind;
            Token w = cur();
            next();
            ConstValue b = parse_const_atom();
            if (!v.type || !b.type || panic_) return {};
            if (v.type->kind == Kind::integer && b.type->kind == Kind::integer) {
                int64_t r = 0;
                if ((op == Tok::kw_div || op == Tok::kw_mod) && b.i == 0) {
                    error_at(w, "division by zero in a constant");
                    return {};
                }
                switch (op) {
                    case Tok::plus:
                        r = v.i + b.i;
                        break;
                    case Tok::minus:
                        r = v.i - b.i;
                        break;
                    case Tok::star:
                        r = v.i * b.i;
                        break;
                    case Tok::kw_div:
                        r = v.i / b.i;
                        break;
                    default:
                        r = v.i % b.i;
                        break;
                }
                v.i = int16_t(r);
            } else if (is_number(v.type) && is_number(b.type) && op != Tok::kw_div &&
                       op != Tok::kw_mod) {
                Real x = v.type->kind == Kind::real ? v.r : Real(int(v.i));
                Real y = b.type->kind == Kind::real ? b.r : Real(int(b.i));
                double dx = x.to_double(), dy = y.to_double();
                double d = op == Tok::plus ? dx + dy : op == Tok::minus ? dx - dy : dx * dy;
                if (!(d < 1.7e38 && d > -1.7e38)) {
                    error_at(w, "constant too large for a real");
                    return {};
                }
                v.r = op == Tok::plus ? x + y : op == Tok::minus ? x - y : x * y;
                v.type = t_real_;
            } else if (op == Tok::plus && is_stringish(v.type) && is_stringish(b.type)) {
                std::string a = v.type->kind == Kind::character ? std::string(1, char(v.i)) : v.s;
                std::string c = b.type->kind == Kind::character ? std::string(1, char(b.i)) : b.s;
                v.s = (a + c).substr(0, 255);
                v.type = t_string_;
            } else {
                error_at(w, "these constants cannot be combined");
                return {};
            }
        }
        return v;
    }

    ConstValue parse_const_atom() {
        ConstValue v;
        bool negative = false;
        Token w = cur();
        if (accept(Tok::minus)) {
            negative = true;
        } else {
            accept(Tok::plus);
        }
        if (at(Tok::integer)) {
            int64_t x = cur().integer;
            if (x > (negative ? 32768 : 32767)) {
                error("integer constant out of range (-32768 to 32767)");
                x = 0;
            }
            v.type = t_integer_;
            v.i = negative ? -x : x;
            next();
            return v;
        }
        if (at(Tok::real)) {
            Real r;
            if (real_from_text(cur().text, r) != RealParse::ok) {
                error("real constant out of range");
            }
            v.type = t_real_;
            v.r = negative ? -r : r;
            next();
            return v;
        }
        if (at(Tok::string) && !negative) {
            if (cur().text.size() == 1) {
                v.type = t_char_;
                v.i = uint8_t(cur().text[0]);
            } else {
                v.type = t_string_;
                v.s = cur().text.substr(0, 255);
            }
            next();
            return v;
        }
        if (at(Tok::name)) {
            std::string n = cur().text;
            Token nw = cur();
            next();
            Symbol* s = find(n);
            if (s && s->kind == SymKind::builtin && std::string_view(s->builtin->name) == "chr" &&
                at(Tok::open_paren)) {
                next();
                ConstValue c = parse_const_value();
                expect(Tok::close_paren);
                if (c.type && c.type->kind != Kind::integer) error_at(nw, "chr needs an integer");
                v.type = t_char_;
                v.i = uint8_t(c.i);
                return v;
            }
            if (!s) {
                unknown(nw, n);
                return v;
            }
            if (s->kind != SymKind::constant) {
                error_at(nw, "'" + n + "' is not a constant");
                return v;
            }
            v = s->value;
            if (negative) {
                if (v.type->kind == Kind::integer) {
                    v.i = int16_t(-v.i);
                } else if (v.type->kind == Kind::real) {
                    v.r = -v.r;
                } else {
                    error_at(w, "only a number can be negative");
                }
            }
            return v;
        }
        syntax_error("expected a constant, found " + describe(cur()));
        return v;
    }

    void parse_type_section() {
        while (at(Tok::name)) {
            Token where = cur();
            std::string name = cur().text;
            next();
            expect(Tok::equal);
            const Type* t = t_error_;
            if (!panic_) t = parse_type();
            if (t->name.empty() && t != t_error_) const_cast<Type*>(t)->name = name;
            Symbol sym;
            sym.kind = SymKind::type;
            sym.type = t;
            declare(where, name, sym);
            end_declaration(true);
        }
    }

    void parse_var_section() {
        while (at(Tok::name)) {
            std::vector<Token> names;
            names.push_back(cur());
            next();
            while (accept(Tok::comma)) {
                if (at(Tok::name)) {
                    names.push_back(cur());
                    next();
                } else {
                    syntax_error("expected a variable name, found " + describe(cur()));
                }
            }
            const Type* t = t_error_;
            if (!panic_ && expect(Tok::colon)) t = parse_type();
            for (const Token& n : names) {
                Symbol sym;
                sym.kind = SymKind::variable;
                sym.type = t;
                sym.level = level_;
                sym.offset = allocate(t->size, n);
                declare(n, n.text, sym);
            }
            end_declaration(true);
        }
    }

    // An ordinal bound or index type: lo..hi of constants, or an ordinal type's name.
    const Type* parse_type() {
        if (++depth_ > max_nesting) {
            --depth_;
            syntax_error("type nested too deeply");
            return t_error_;
        }
        const Type* t = parse_type_inner();
        --depth_;
        return t;
    }

    const Type* parse_type_inner() {
        Token w = cur();
        accept(Tok::kw_packed);
        if (accept(Tok::kw_string)) {
            if (!accept(Tok::open_bracket)) return t_string_;
            ConstValue n = parse_const_value();
            expect(Tok::close_bracket);
            if (!n.type) return t_error_;
            if (n.type->kind != Kind::integer || n.i < 1 || n.i > 255) {
                error_at(w, "a string's length must be 1 to 255");
                return t_string_;
            }
            Type t;
            t.kind = Kind::string;
            t.max_length = int(n.i);
            t.size = int(n.i) + 1;
            return new_type(t);
        }
        if (accept(Tok::kw_array)) {
            expect(Tok::open_bracket);
            std::vector<const Type*> indexes;
            do {
                if (panic_) break;
                indexes.push_back(parse_index_type());
            } while (accept(Tok::comma));
            expect(Tok::close_bracket);
            expect(Tok::kw_of);
            const Type* element = panic_ ? t_error_ : parse_type();
            for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
                const Type* ix = *it;
                if (ix->kind == Kind::error || element->kind == Kind::error) return t_error_;
                Type t;
                t.kind = Kind::array;
                t.lo = ix->lo;
                t.hi = ix->hi;
                t.index = ix;
                t.element = element;
                int64_t size = (int64_t(ix->hi) - ix->lo + 1) * element->size;
                if (size > max_memory) {
                    error_at(w, "array too large");
                    return t_error_;
                }
                t.size = int(size);
                element = new_type(t);
            }
            return element;
        }
        if (accept(Tok::kw_record)) {
            Type t;
            t.kind = Kind::record;
            int64_t offset = 0;
            while (at(Tok::name)) {
                std::vector<Token> names;
                names.push_back(cur());
                next();
                while (accept(Tok::comma)) {
                    if (at(Tok::name)) {
                        names.push_back(cur());
                        next();
                    } else {
                        syntax_error("expected a field name, found " + describe(cur()));
                    }
                }
                expect(Tok::colon);
                const Type* ft = panic_ ? t_error_ : parse_type();
                for (const Token& n : names) {
                    for (const Field& f : t.fields) {
                        if (f.name == n.text)
                            error_at(n, "field '" + n.text + "' is declared twice");
                    }
                    t.fields.push_back({n.text, ft, int(offset)});
                    offset += ft->size;
                    if (offset > max_memory) {
                        error_at(n, "record too large");
                        offset = 0;
                    }
                }
                if (panic_) skip_to_statement_end();
                if (!accept(Tok::semicolon)) break;
            }
            expect(Tok::kw_end);
            t.size = int(offset);
            return new_type(t);
        }
        if (at(Tok::open_paren)) {
            next();
            Type t;
            t.kind = Kind::enumeration;
            t.size = 1;
            std::vector<Token> names;
            do {
                if (at(Tok::name)) {
                    names.push_back(cur());
                    t.names.push_back(cur().text);
                    next();
                } else {
                    syntax_error("expected a name, found " + describe(cur()));
                    break;
                }
            } while (accept(Tok::comma));
            expect(Tok::close_paren);
            if (names.size() > 256) error_at(w, "at most 256 names");
            t.lo = 0;
            t.hi = int(names.size()) - 1;
            Type* e = const_cast<Type*>(new_type(t));
            e->base = e;
            for (size_t i = 0; i < names.size(); ++i) {
                Symbol sym;
                sym.kind = SymKind::constant;
                sym.type = e;
                sym.value.type = e;
                sym.value.i = int64_t(i);
                declare(names[i], names[i].text, sym);
            }
            return e;
        }
        if (at(Tok::kw_file) || at(Tok::kw_set) || at(Tok::caret)) {
            syntax_error(describe(cur()) +
                         " types are not available: use text, arrays and records");
            return t_error_;
        }
        if (at(Tok::name)) {
            Symbol* s = find(cur().text);
            if (s && s->kind == SymKind::type) {
                next();
                return s->type;
            }
            if (!s || s->kind != SymKind::constant) {
                if (!s) {
                    error("unknown type '" + cur().text + "'");
                    Symbol sym;
                    sym.kind = SymKind::type;
                    sym.type = t_error_;
                    scopes_.back().symbols[cur().text] = sym;
                } else {
                    error("'" + cur().text + "' is not a type");
                }
                next();
                return t_error_;
            }
        }
        return parse_subrange();
    }

    const Type* parse_subrange() {
        Token w = cur();
        ConstValue lo = parse_const_value();
        if (panic_) return t_error_;
        if (!expect(Tok::dot_dot)) return t_error_;
        ConstValue hi = parse_const_value();
        if (!lo.type || !hi.type) return t_error_;
        if (!is_ordinal(lo.type) || !is_ordinal(hi.type) || lo.type->base != hi.type->base) {
            error_at(w, "a range needs two ordinal constants of one type");
            return t_error_;
        }
        if (lo.i > hi.i) {
            error_at(w, "a range's low bound is above its high bound");
            return t_error_;
        }
        Type t = *lo.type->base;
        t.name.clear();
        t.lo = int(lo.i);
        t.hi = int(hi.i);
        t.base = lo.type->base;
        return new_type(t);
    }

    const Type* parse_index_type() {
        Token w = cur();
        const Type* t = parse_type();
        if (t->kind == Kind::error) return t;
        if (!is_ordinal(t)) {
            error_at(w, "an array index must be an ordinal range");
            return t_error_;
        }
        if (t->kind == Kind::integer && t->base == t) {
            error_at(w, "an integer index needs a range such as 1..10");
            return t_error_;
        }
        return t;
    }

    // procedure NAME [(params)]; [forward;] block;
    void parse_procedure() {
        bool is_function = at(Tok::kw_function);
        Token decl = cur();
        next();
        Token name_tok = cur();
        std::string name =
            expect_name(is_function ? "the function's name" : "the procedure's name");
        if (panic_) {
            skip_to_statement_end();
            accept(Tok::semicolon);
            return;
        }
        // A body for an earlier forward declaration?
        Symbol* earlier = nullptr;
        {
            auto f = scopes_.back().symbols.find(name);
            if (f != scopes_.back().symbols.end() && f->second.kind == SymKind::procedure &&
                procs_[size_t(f->second.proc)].forward) {
                earlier = &f->second;
            }
        }
        int body_level = level_ + 1;
        if (body_level > max_levels) {
            error_at(name_tok, "procedures nested too deeply");
            body_level = max_levels;
        }
        ProcInfo info;
        info.decl_line = name_tok.line;
        info.decl_column = name_tok.column;
        std::vector<Token> param_tokens;
        if (accept(Tok::open_paren)) {
            do {
                bool by_ref = accept(Tok::kw_var);
                std::vector<Token> names;
                do {
                    if (at(Tok::name)) {
                        names.push_back(cur());
                        next();
                    } else {
                        syntax_error("expected a parameter name, found " + describe(cur()));
                    }
                } while (!panic_ && accept(Tok::comma));
                expect(Tok::colon);
                const Type* t = t_error_;
                if (!panic_) {
                    if (at(Tok::name)) {
                        t = parse_type();
                    } else if (at(Tok::kw_string)) {
                        next();
                        t = t_string_;
                        if (at(Tok::open_bracket)) {
                            syntax_error(
                                "a parameter's type must be a type's name: declare "
                                "the string type under 'type'");
                        }
                    } else {
                        syntax_error("a parameter's type must be a type's name");
                    }
                }
                if (t->kind == Kind::text && !by_ref) {
                    error_at(names.empty() ? cur() : names[0],
                             "a text file must be a var parameter");
                }
                for (const Token& n : names) {
                    info.params.push_back({n.text, t, by_ref});
                    param_tokens.push_back(n);
                }
            } while (!panic_ && accept(Tok::semicolon));
            expect(Tok::close_paren);
        }
        if (is_function) {
            if (expect(Tok::colon)) {
                Token tw = cur();
                const Type* t = parse_type();
                if (t->kind == Kind::array || t->kind == Kind::record || t->kind == Kind::text) {
                    error_at(tw, "a function gives an ordinal, a real or a string");
                    t = t_error_;
                }
                info.result = t;
            } else {
                info.result = t_error_;
            }
        }
        if (panic_) {
            skip_to_statement_end();
            panic_ = false;
        }
        end_declaration();
        if (info.params.size() > max_params) {
            error_at(name_tok, "at most " + std::to_string(max_params) + " parameters");
            info.params.resize(max_params);
            param_tokens.resize(max_params);
        }

        int proc;
        if (earlier) {
            proc = earlier->proc;
            ProcInfo& old = procs_[size_t(proc)];
            // The body's heading may leave out the parameters or repeat them.
            if (!info.params.empty() || info.result) {
                bool same = info.params.size() == old.params.size() &&
                            (!is_function || info.result == old.result);
                for (size_t i = 0; same && i < info.params.size(); ++i) {
                    same = info.params[i].type == old.params[i].type &&
                           info.params[i].by_ref == old.params[i].by_ref;
                }
                if (!same) error_at(name_tok, "this heading differs from the forward declaration");
            }
            info.params = old.params;
            info.result = old.result;
            old.forward = false;
            param_tokens.assign(info.params.size(), name_tok);
        } else {
            proc = int(procs_.size());
            procs_.push_back(info);
            Procedure p;
            p.name = name;
            p.level = body_level;
            p.is_function = is_function;
            out_.program.procedures.push_back(p);
            Symbol sym;
            sym.kind = SymKind::procedure;
            sym.proc = proc;
            sym.type = info.result;
            declare(name_tok, name, sym);
        }

        if (at(Tok::kw_forward)) {
            next();
            expect(Tok::semicolon);
            if (panic_) skip_to_statement_end(), accept(Tok::semicolon);
            if (earlier) {
                error_at(decl, "'" + name + "' is declared forward twice");
            } else {
                procs_[size_t(proc)].forward = true;
            }
            // The frame layout is fixed now: params first.
            lay_out_frame(proc);
            return;
        }

        // The body.
        int saved_level = level_;
        int64_t saved_frame = frame_next_;
        level_ = body_level;
        frame_next_ = 0;
        scopes_.push_back({{}, body_level});
        if (!earlier) lay_out_frame(proc);
        frame_next_ = frame_used_[proc];
        for (size_t i = 0; i < info.params.size(); ++i) {
            Symbol sym;
            sym.kind = SymKind::variable;
            sym.type = info.params[i].type;
            sym.level = body_level;
            sym.offset = out_.program.procedures[size_t(proc)].params[i].offset;
            sym.by_ref = info.params[i].by_ref;
            declare(param_tokens[i], info.params[i].name, sym);
        }
        procs_[size_t(proc)].has_body = true;
        open_functions_.push_back(proc);
        std::vector<Loop> outer_loops;
        outer_loops.swap(loops_);
        parse_declarations();
        out_.program.procedures[size_t(proc)].entry = gen_.here();
        gen_.set_line(cur().line);
        if (at(Tok::kw_begin)) {
            parse_compound();
        } else {
            syntax_error("expected 'begin' (the body of '" + name + "'), found " + describe(cur()));
            skip_to_statement_end();
        }
        gen_.emit(op_ret);
        loops_.swap(outer_loops);
        open_functions_.pop_back();
        out_.program.procedures[size_t(proc)].frame_size = int32_t(frame_next_);
        scopes_.pop_back();
        level_ = saved_level;
        frame_next_ = saved_frame;
        end_declaration();
    }

    // Parameters from offset 0 in order, then a function's result.
    void lay_out_frame(int proc) {
        const ProcInfo& info = procs_[size_t(proc)];
        Procedure& p = out_.program.procedures[size_t(proc)];
        p.params.clear();
        int64_t offset = 0;
        for (const Param& prm : info.params) {
            ParamSlot slot{};
            slot.offset = int32_t(offset);
            const Type* t = prm.type;
            if (prm.by_ref) {
                slot.kind = SlotKind::address;
                offset += 4;
            } else if (t->kind == Kind::integer || t->kind == Kind::error) {
                slot.kind = SlotKind::word;
                offset += 2;
            } else if (is_byte(t)) {
                slot.kind = SlotKind::byte;
                offset += 1;
            } else if (t->kind == Kind::real) {
                slot.kind = SlotKind::real;
                offset += 6;
            } else if (t->kind == Kind::string) {
                slot.kind = SlotKind::string;
                slot.size = t->max_length;
                offset += t->size;
            } else {
                slot.kind = SlotKind::block;
                slot.size = t->size;
                offset += t->size;
            }
            p.params.push_back(slot);
        }
        if (info.result) {
            const Type* t = info.result;
            p.result_offset = int32_t(offset);
            if (t->kind == Kind::real) {
                p.result_kind = SlotKind::real;
            } else if (t->kind == Kind::string) {
                p.result_kind = SlotKind::string;
                p.result_size = t->max_length;
            } else if (is_byte(t)) {
                p.result_kind = SlotKind::byte;
            } else {
                p.result_kind = SlotKind::word;
            }
            offset += std::max(t->size, 2);
        }
        frame_used_[proc] = offset;
    }

    // ----- Places -----
    void emit_place(Op g, Op l, Op d, int level, int offset) {
        if (level == 0) {
            gen_.emit(g, {offset});
        } else if (level == level_) {
            gen_.emit(l, {offset});
        } else {
            gen_.emit(d, {level, offset});
        }
    }
    void materialize(Ref& r) {
        if (!r.direct) return;
        emit_place(op_addr_g, op_addr_l, op_addr_d, r.level, r.offset);
        r.direct = false;
    }
    // A variable's value onto the stack; an array or record leaves its address.
    void load(Ref& r) {
        const Type* t = r.type;
        if (t->kind == Kind::integer) {
            if (r.direct) {
                emit_place(op_load_w_g, op_load_w_l, op_load_w_d, r.level, r.offset);
            } else {
                gen_.emit(op_load_w);
            }
        } else if (is_byte(t)) {
            if (r.direct) {
                emit_place(op_load_b_g, op_load_b_l, op_load_b_d, r.level, r.offset);
            } else {
                gen_.emit(op_load_b);
            }
        } else {
            materialize(r);
            if (t->kind == Kind::real) gen_.emit(op_load_r);
            if (t->kind == Kind::string) gen_.emit(op_load_s);
        }
    }
    // Prepares a variable to be assigned: its address first when it has no fixed place.
    void prepare_store(Ref& r) {
        if (!(r.direct && is_ordinal(r.type))) materialize(r);
    }
    void store(Ref& r) {
        const Type* t = r.type;
        if (t->kind == Kind::integer) {
            if (r.direct) {
                emit_place(op_store_w_g, op_store_w_l, op_store_w_d, r.level, r.offset);
            } else {
                gen_.emit(op_store_w);
            }
        } else if (is_byte(t)) {
            if (r.direct) {
                emit_place(op_store_b_g, op_store_b_l, op_store_b_d, r.level, r.offset);
            } else {
                gen_.emit(op_store_b);
            }
        } else if (t->kind == Kind::real) {
            gen_.emit(op_store_r);
        } else if (t->kind == Kind::string) {
            gen_.emit(op_store_s, {t->max_length});
        } else if (is_aggregate(t)) {
            gen_.emit(op_copy_block, {t->size});
        }
    }

    // The variable named by sym, then its [index] and .field selectors.
    Ref parse_designator(Symbol& sym) {
        // Named anywhere, the printer is opened at the start, as the examples that print do.
        if (&sym == printer_symbol_) out_.program.uses_printer = true;
        Ref r;
        r.type = sym.type ? sym.type : t_error_;
        r.level = sym.level;
        r.offset = sym.offset;
        r.writable = sym.writable;
        if (sym.by_ref) {
            if (sym.level == level_) {
                gen_.emit(op_addr_param_l, {sym.offset});
            } else {
                gen_.emit(op_addr_param_d, {sym.level, sym.offset});
            }
            r.direct = false;
            if (sym.field_offset) gen_.emit(op_add_offset, {sym.field_offset});
        }
        for (;;) {
            if (at(Tok::open_bracket)) {
                Token w = cur();
                next();
                do {
                    if (panic_) break;
                    if (r.type->kind == Kind::array) {
                        materialize(r);
                        Token iw = cur();
                        const Type* it = parse_expression();
                        if (!assignable(r.type->index, it) || !is_ordinal(it)) {
                            if (it->kind != Kind::error) {
                                error_at(iw, "index: " + type_name(r.type->index->base) +
                                                 " expected, found " + type_name(it));
                            }
                        }
                        gen_.emit(op_index, {r.type->lo, r.type->hi, r.type->element->size});
                        r.type = r.type->element;
                    } else if (r.type->kind == Kind::string) {
                        materialize(r);
                        Token iw = cur();
                        const Type* it = parse_expression();
                        if (it->kind != Kind::integer && it->kind != Kind::error) {
                            error_at(iw, "a string's index must be an integer");
                        }
                        gen_.emit(op_index_str, {r.type->max_length});
                        r.type = t_char_;
                    } else {
                        if (r.type->kind != Kind::error)
                            error_at(w, "only an array or a string has an index");
                        parse_expression();
                        r.type = t_error_;
                    }
                } while (accept(Tok::comma));
                expect(Tok::close_bracket);
            } else if (at(Tok::dot) && toks_[pos_ + 1].kind == Tok::name) {
                next();
                Token fw = cur();
                std::string fname = cur().text;
                next();
                if (r.type->kind != Kind::record) {
                    if (r.type->kind != Kind::error) error_at(fw, "only a record has fields");
                    r.type = t_error_;
                    continue;
                }
                const Field* found = nullptr;
                for (const Field& f : r.type->fields) {
                    if (f.name == fname) found = &f;
                }
                if (!found) {
                    error_at(fw, "no field '" + fname + "' in " + type_name(r.type));
                    r.type = t_error_;
                    continue;
                }
                if (r.direct) {
                    r.offset += found->offset;
                } else if (found->offset) {
                    gen_.emit(op_add_offset, {found->offset});
                }
                r.type = found->type;
            } else if (at(Tok::caret)) {
                syntax_error("pointers are not available");
                return r;
            } else {
                return r;
            }
        }
    }

    // ----- Statements -----
    void parse_compound() {
        Token begin = cur();
        expect(Tok::kw_begin);
        parse_statement_list(Tok::kw_end);
        if (!accept(Tok::kw_end)) {
            error("expected 'end' (to close the 'begin' on line " + std::to_string(begin.line) +
                  "), found " + describe(cur()));
        }
    }

    bool starts_statement() const {
        switch (cur().kind) {
            case Tok::name:
            case Tok::kw_begin:
            case Tok::kw_if:
            case Tok::kw_while:
            case Tok::kw_repeat:
            case Tok::kw_for:
            case Tok::kw_case:
            case Tok::kw_with:
                return true;
            default:
                return false;
        }
    }

    void parse_statement_list(Tok closer) {
        for (;;) {
            if (at(closer)) return;
            // A declaration here means the body's 'end' is missing: the caller says so.
            if (at(Tok::kw_procedure) || at(Tok::kw_function) || at(Tok::kw_var) ||
                at(Tok::kw_const) || at(Tok::kw_type)) {
                return;
            }
            parse_statement();
            if (panic_) skip_to_statement_end();
            if (accept(Tok::semicolon)) continue;
            if (at(closer)) return;
            if (at(Tok::end_of_text) || at(Tok::dot) || at(Tok::kw_end) || at(Tok::kw_until))
                return;
            if (starts_statement()) {
                error_after_prev("expected ';' before " + describe(cur()));
                continue;
            }
            if (at(Tok::kw_else) && prev().kind == Tok::semicolon) {
                error_at(
                    prev(),
                    "this ';' ends the 'if', so the 'else' after it has no 'if': remove the ';'");
                panic_ = true;
            } else {
                syntax_error("unexpected " + describe(cur()));
            }
            next();
            skip_to_statement_end();
            accept(Tok::semicolon);
        }
    }

    void parse_statement() {
        if (++depth_ > max_nesting) {
            --depth_;
            syntax_error("statements nested too deeply");
            return;
        }
        gen_.set_line(cur().line);
        switch (cur().kind) {
            case Tok::kw_begin:
                parse_compound();
                break;
            case Tok::kw_if:
                parse_if();
                break;
            case Tok::kw_while:
                parse_while();
                break;
            case Tok::kw_repeat:
                parse_repeat();
                break;
            case Tok::kw_for:
                parse_for();
                break;
            case Tok::kw_case:
                parse_case();
                break;
            case Tok::name:
                parse_simple_statement();
                break;
            case Tok::kw_with:
                parse_with();
                break;
            case Tok::kw_goto:
                syntax_error("'goto' is not available: use a loop instead");
                break;
            default:
                break;  // the empty statement
        }
        --depth_;
    }

    // with r1, r2 do statement: the fields of each record are names in the statement. A record
    // at a fixed place gives its fields fixed places; any other has its address kept in the
    // frame, as a var parameter's is.
    void parse_with() {
        next();
        size_t scopes = scopes_.size();
        do {
            Token w = cur();
            if (!at(Tok::name)) {
                syntax_error("expected a record variable, found " + describe(cur()));
                break;
            }
            Symbol* s = find(cur().text);
            if (!s) {
                next();
                s = unknown(w, w.text);
                continue;
            }
            if (s->kind != SymKind::variable) {
                error_at(w, "'" + w.text + "' is not a record variable");
                next();
                continue;
            }
            next();
            Ref r = parse_designator(*s);
            if (r.type->kind != Kind::record) {
                if (r.type->kind != Kind::error)
                    error_at(w, "'with' needs a record, found " + type_name(r.type));
                if (!r.direct) gen_.emit(op_pop);
                continue;
            }
            Scope scope{{}, level_};
            int slot = 0;
            if (!r.direct) {
                slot = allocate(4, w);
                gen_.emit(op_store_address_l, {slot});
            }
            for (const Field& f : r.type->fields) {
                Symbol sym;
                sym.kind = SymKind::variable;
                sym.type = f.type;
                sym.writable = r.writable;
                if (r.direct) {
                    sym.level = r.level;
                    sym.offset = r.offset + f.offset;
                } else {
                    sym.level = level_;
                    sym.offset = slot;
                    sym.by_ref = true;
                    sym.field_offset = f.offset;
                }
                scope.symbols[f.name] = sym;
            }
            scopes_.push_back(std::move(scope));
        } while (!panic_ && accept(Tok::comma));
        if (!panic_) expect(Tok::kw_do);
        if (!panic_) parse_statement();
        scopes_.resize(scopes);
    }

    void parse_condition(const char* what) {
        Token w = cur();
        const Type* t = parse_expression();
        if (at(Tok::assign)) {
            syntax_error("':=' assigns: to compare, write '='");
            return;
        }
        if (t->kind != Kind::boolean && t->kind != Kind::error) {
            error_at(w, std::string("the condition of '") + what + "' must be boolean, found " +
                            type_name(t));
        }
    }

    void parse_if() {
        next();
        parse_condition("if");
        if (panic_) return;
        expect(Tok::kw_then);
        if (panic_) return;
        int32_t skip = gen_.emit_jump(op_jump_false);
        parse_statement();
        if (at(Tok::kw_else)) {
            next();
            int32_t over = gen_.emit_jump(op_jump);
            gen_.patch_here(skip);
            parse_statement();
            gen_.patch_here(over);
        } else {
            gen_.patch_here(skip);
        }
    }

    void parse_while() {
        next();
        int32_t top = gen_.here();
        parse_condition("while");
        if (panic_) return;
        expect(Tok::kw_do);
        if (panic_) return;
        int32_t exit = gen_.emit_jump(op_jump_false);
        loops_.push_back({});
        loops_.back().continue_target = top;
        parse_statement();
        gen_.emit(op_jump_back, {top});
        gen_.patch_here(exit);
        end_loop();
    }

    void end_loop() {
        for (int32_t hole : loops_.back().breaks) gen_.patch_here(hole);
        loops_.pop_back();
    }

    void parse_repeat() {
        Token begin = cur();
        next();
        int32_t top = gen_.here();
        loops_.push_back({});
        parse_statement_list(Tok::kw_until);
        if (!accept(Tok::kw_until)) {
            syntax_error("expected 'until' (to close the 'repeat' on line " +
                         std::to_string(begin.line) + "), found " + describe(cur()));
            loops_.pop_back();
            return;
        }
        gen_.set_line(prev().line);
        for (int32_t hole : loops_.back().continues) gen_.patch_here(hole);
        parse_condition("until");
        // The backward jump is the break check: until false goes back to the top.
        int32_t done = gen_.emit_jump(op_jump_true);
        gen_.emit(op_jump_back, {top});
        gen_.patch_here(done);
        end_loop();
    }

    void parse_for() {
        next();
        Token vw = cur();
        std::string name = expect_name("the loop's variable");
        if (panic_) return;
        Symbol* s = find(name);
        if (!s) s = unknown(vw, name);
        Ref var;
        var.type = t_error_;
        if (s->kind == SymKind::variable) {
            if (s->by_ref || !is_ordinal(s->type)) {
                if (s->type->kind != Kind::error) {
                    error_at(vw, "a for loop's variable must be a plain ordinal variable");
                }
            }
            var.type = s->type;
            var.level = s->level;
            var.offset = s->offset;
            var.direct = !s->by_ref;
            if (!s->writable) error_at(vw, "'" + name + "' cannot be changed here");
        } else {
            error_at(vw, "'" + name + "' is not a variable");
        }
        expect(Tok::assign);
        if (panic_) return;
        Token sw = cur();
        const Type* st = parse_expression();
        if (var.direct && is_ordinal(var.type)) coerce(var.type, st, sw, "start value");
        bool down = false;
        if (accept(Tok::kw_downto)) {
            down = true;
        } else {
            expect(Tok::kw_to);
        }
        if (panic_) return;
        int limit = temporary(vw);
        bool fast = var.direct && var.type->kind == Kind::integer &&
                    (var.level == 0 || var.level == level_);
        bool plain = var.direct && is_ordinal(var.type);
        if (plain) store(var);
        Token ew = cur();
        const Type* et = parse_expression();
        if (plain) coerce(var.type, et, ew, "end value");
        gen_.emit(op_store_w_l, {limit});
        expect(Tok::kw_do);
        if (panic_) return;
        if (!plain) {
            loops_.push_back({});
            parse_statement();
            loops_.pop_back();
            return;
        }
        // Skipped when the start is already past the limit.
        Ref lim;
        lim.type = t_integer_;
        lim.level = level_;
        lim.offset = limit;
        load(var);
        load(lim);
        gen_.emit(down ? op_lt_i : op_gt_i);
        int32_t skip = gen_.emit_jump(op_jump_true);
        int32_t body = gen_.here();
        Symbol* again = find(name);
        bool was_writable = again->writable;
        again->writable = false;  // the loop's variable is not assigned in its body
        loops_.push_back({});
        parse_statement();
        again = find(name);
        if (again) again->writable = was_writable;
        for (int32_t hole : loops_.back().continues) gen_.patch_here(hole);
        if (fast) {
            Op op = var.level == 0 ? (down ? op_for_down_g : op_for_up_g)
                                   : (down ? op_for_down_l : op_for_up_l);
            gen_.emit(op, {var.offset, limit, body});
        } else {
            load(var);
            load(lim);
            gen_.emit(op_eq_i);
            int32_t done = gen_.emit_jump(op_jump_true);
            load(var);
            gen_.emit(op_push_int, {1});
            gen_.emit(down ? op_sub_i : op_add_i);
            store(var);
            gen_.emit(op_jump_back, {body});
            gen_.patch_here(done);
        }
        gen_.patch_here(skip);
        end_loop();
    }

    void parse_case() {
        Token cw = cur();
        next();
        Token sw = cur();
        const Type* st = parse_expression();
        if (!is_ordinal(st) && st->kind != Kind::error) {
            error_at(sw, "a case selector must be an ordinal value, found " + type_name(st));
        }
        expect(Tok::kw_of);
        if (panic_) return;
        int sel = temporary(sw);
        gen_.emit(op_store_w_l, {sel});
        std::vector<int32_t> to_end;
        std::vector<std::pair<int64_t, int64_t>> seen;
        while (!at(Tok::kw_end) && !at(Tok::kw_else) && !at(Tok::end_of_text)) {
            std::vector<int32_t> to_arm;
            do {
                Token lw = cur();
                ConstValue lo = parse_const_value();
                ConstValue hi = lo;
                if (accept(Tok::dot_dot)) hi = parse_const_value();
                if (panic_) break;
                if (!lo.type || !hi.type) continue;
                if (!assignable(st, lo.type) || !assignable(st, hi.type) || !is_ordinal(lo.type)) {
                    error_at(lw, "case label: " + type_name(st) + " expected, found " +
                                     type_name(lo.type));
                    continue;
                }
                for (auto& [a, b] : seen) {
                    if (lo.i <= b && hi.i >= a) error_at(lw, "this case label is already used");
                }
                seen.push_back({lo.i, hi.i});
                if (lo.i == hi.i) {
                    gen_.emit(op_case_eq_l, {sel, int32_t(lo.i), -1});
                } else {
                    gen_.emit(op_case_range_l, {sel, int32_t(lo.i), int32_t(hi.i), -1});
                }
                to_arm.push_back(gen_.here() - 1);
            } while (accept(Tok::comma));
            if (panic_) {
                skip_to_statement_end();
                // On at the next arm, or out at whatever else stopped the skip.
                if (!accept(Tok::semicolon)) break;
                continue;
            }
            expect(Tok::colon);
            int32_t next_arm = gen_.emit_jump(op_jump);
            for (int32_t h : to_arm) gen_.patch_here(h);
            parse_statement();
            to_end.push_back(gen_.emit_jump(op_jump));
            gen_.patch_here(next_arm);
            if (panic_) skip_to_statement_end();
            if (!accept(Tok::semicolon)) break;
        }
        if (accept(Tok::kw_else)) {
            parse_statement_list(Tok::kw_end);
        }
        if (!accept(Tok::kw_end)) {
            syntax_error("expected 'end' (to close the 'case' on line " + std::to_string(cw.line) +
                         "), found " + describe(cur()));
        }
        for (int32_t h : to_end) gen_.patch_here(h);
    }

    // An assignment or a procedure call.
    void parse_simple_statement() {
        Token w = cur();
        std::string name = cur().text;
        next();
        Symbol* s = find(name);
        if (!s) {
            if (at(Tok::assign) || at(Tok::open_bracket) || at(Tok::dot)) {
                s = unknown(w, name);
            } else {
                error_at(w, "unknown name '" + name + "'");
                Symbol sym;
                sym.kind = SymKind::procedure;
                sym.proc = -1;
                scopes_.back().symbols[name] = sym;
                skip_arguments();
                return;
            }
        }
        switch (s->kind) {
            case SymKind::variable: {
                Ref r = parse_designator(*s);
                if (panic_) return;
                if (!accept(Tok::assign)) {
                    if (at(Tok::equal)) {
                        syntax_error("expected ':=' to assign (a single '=' compares)");
                    } else {
                        syntax_error("expected ':=' after '" + name + "', found " +
                                     describe(cur()));
                    }
                    return;
                }
                assign_to(r, w);
                return;
            }
            case SymKind::procedure: {
                if (s->proc < 0) {
                    skip_arguments();
                    return;
                }
                // Inside a function, its name on the left of := is its result.
                if (at(Tok::assign) && is_open(s->proc) && procs_[size_t(s->proc)].result) {
                    next();
                    const Procedure& p = out_.program.procedures[size_t(s->proc)];
                    Ref r;
                    r.type = procs_[size_t(s->proc)].result;
                    r.level = p.level;
                    r.offset = p.result_offset;
                    prepare_store(r);
                    assign_value(r, w);
                    return;
                }
                if (at(Tok::assign)) {
                    syntax_error("'" + name + "' is a procedure or function, not a variable");
                    return;
                }
                const Type* rt = parse_call(s->proc, w);
                if (rt) {
                    // A function's result not used: dropped.
                    gen_.emit(rt->kind == Kind::string ? op_pop_str : op_pop);
                }
                return;
            }
            case SymKind::builtin: {
                const Type* rt = parse_builtin(*s->builtin, w);
                if (rt && rt->kind != Kind::error) {
                    error_at(w, "'" + name + "' gives a value: use it in an expression");
                }
                return;
            }
            case SymKind::constant:
                error_at(w, "'" + name + "' is a constant and cannot be assigned");
                skip_to_statement_end();
                return;
            case SymKind::type:
                error_at(w, "'" + name + "' is a type, not a statement");
                skip_to_statement_end();
                return;
        }
    }

    bool is_open(int proc) const {
        return std::find(open_functions_.begin(), open_functions_.end(), proc) !=
               open_functions_.end();
    }

    void skip_arguments() {
        if (at(Tok::open_paren)) {
            int depth = 0;
            while (!at(Tok::end_of_text) && !at(Tok::semicolon) && !at(Tok::kw_end)) {
                if (at(Tok::open_paren)) ++depth;
                if (at(Tok::close_paren) && --depth == 0) {
                    next();
                    break;
                }
                next();
            }
        }
    }

    void assign_to(Ref& r, const Token& w) {
        if (!r.writable) error_at(w, "'" + w.text + "' cannot be changed here");
        if (r.type->kind == Kind::text) error_at(w, "a text file cannot be assigned");
        prepare_store(r);
        assign_value(r, w);
    }

    void assign_value(Ref& r, const Token& w) {
        Token vw = cur();
        const Type* vt = parse_expression();
        if (panic_) return;
        if (!assignable(r.type, vt)) {
            error_at(vw, "cannot assign " + type_name(vt) + " to '" + w.text + "' (" +
                             type_name(r.type) + ")");
            return;
        }
        convert(r.type, vt);
        store(r);
    }

    // A call of a procedure or function of the listing; gives the result type or nullptr.
    const Type* parse_call(int proc, const Token& w) {
        const ProcInfo& info = procs_[size_t(proc)];
        size_t n = 0;
        if (accept(Tok::open_paren)) {
            do {
                if (panic_) break;
                if (n >= info.params.size()) {
                    error("too many arguments for '" + w.text + "' (it takes " +
                          std::to_string(info.params.size()) + ")");
                    panic_ = true;
                    break;
                }
                parse_argument(info.params[n], n + 1, w);
                ++n;
            } while (accept(Tok::comma));
            end_of_arguments();
        }
        if (n < info.params.size() && !panic_) {
            error_at(w, "'" + w.text + "' takes " + std::to_string(info.params.size()) +
                            " argument" + (info.params.size() == 1 ? "" : "s") + ", found " +
                            std::to_string(n));
        }
        gen_.emit(op_call, {proc});
        return info.result;
    }

    void parse_argument(const Param& prm, size_t number, const Token& callee) {
        Token aw = cur();
        std::string which = "argument " + std::to_string(number) + " of '" + callee.text + "'";
        if (!prm.by_ref) {
            const Type* t = parse_expression();
            coerce(prm.type, t, aw, which);
            return;
        }
        Ref r;
        if (!parse_variable_argument(r, which + " must be a variable (the parameter is 'var')"))
            return;
        materialize(r);
        if (r.type->kind == Kind::error || prm.type->kind == Kind::error) return;
        bool same = r.type == prm.type ||
                    (r.type->kind == Kind::string && prm.type->kind == Kind::string &&
                     r.type->max_length == prm.type->max_length) ||
                    (is_ordinal(r.type) && is_ordinal(prm.type) && r.type->base == prm.type->base &&
                     r.type->size == prm.type->size);
        if (!same) {
            error_at(aw, which + ": a variable of type " + type_name(prm.type) +
                             " expected, found " + type_name(r.type));
        }
        if (!r.writable) error_at(aw, "'" + aw.text + "' cannot be changed here");
    }

    // A variable where one is needed (a var argument, read, inc); reports the message and
    // parses whatever expression it is when it is not one.
    bool parse_variable_argument(Ref& r, const std::string& message) {
        Token aw = cur();
        if (at(Tok::name)) {
            Symbol* s = find(cur().text);
            Tok after = toks_[pos_ + 1].kind;
            bool simple = after == Tok::comma || after == Tok::close_paren ||
                          after == Tok::open_bracket || after == Tok::dot || after == Tok::colon;
            if (!s && simple) {
                next();
                s = unknown(aw, aw.text);
            }
            if (s && s->kind == SymKind::variable && simple) {
                next();
                r = parse_designator(*s);
                return true;
            }
        }
        error_at(aw, message);
        parse_expression();
        return false;
    }

    // ----- Expressions -----
    const Type* parse_expression() {
        if (++depth_ > max_nesting) {
            --depth_;
            syntax_error("expression nested too deeply");
            return t_error_;
        }
        const Type* t = parse_relation();
        --depth_;
        return t;
    }

    const Type* parse_relation() {
        const Type* a = parse_simple();
        Tok k = cur().kind;
        if (k == Tok::kw_in) {
            next();
            return parse_in(a);
        }
        if (k != Tok::equal && k != Tok::not_equal && k != Tok::less && k != Tok::less_equal &&
            k != Tok::greater && k != Tok::greater_equal) {
            return a;
        }
        Token w = cur();
        next();
        const Type* b = parse_simple();
        int rel = k == Tok::equal        ? 0
                  : k == Tok::not_equal  ? 1
                  : k == Tok::less       ? 2
                  : k == Tok::less_equal ? 3
                  : k == Tok::greater    ? 4
                                         : 5;
        if (a->kind == Kind::error || b->kind == Kind::error) return t_boolean_;
        if (is_number(a) && is_number(b) && (a->kind == Kind::real || b->kind == Kind::real)) {
            if (a->kind == Kind::integer) gen_.emit(op_int_to_real2);
            if (b->kind == Kind::integer) gen_.emit(op_int_to_real);
            gen_.emit(Op(op_eq_r + rel));
        } else if (is_ordinal(a) && is_ordinal(b) && a->base == b->base) {
            gen_.emit(Op(op_eq_i + rel));
        } else if (is_stringish(a) && is_stringish(b)) {
            // Strings and characters compare as strings.
            if (a->kind == Kind::character) gen_.emit(op_char_to_str_under);
            if (b->kind == Kind::character) gen_.emit(op_char_to_str);
            gen_.emit(Op(op_eq_s + rel));
        } else {
            error_at(w, "cannot compare " + type_name(a) + " with " + type_name(b));
        }
        return t_boolean_;
    }

    // x in [a, b..c]: the elements are constants.
    const Type* parse_in(const Type* a) {
        Token w = cur();
        if (!is_ordinal(a) && a->kind != Kind::error)
            error_at(w, "'in' needs an ordinal value on its left");
        int t = temporary(w);
        gen_.emit(op_store_w_l, {t});
        if (!expect(Tok::open_bracket)) return t_boolean_;
        std::vector<int32_t> to_true;
        if (!at(Tok::close_bracket)) {
            do {
                Token ew = cur();
                ConstValue lo = parse_const_value();
                ConstValue hi = lo;
                if (accept(Tok::dot_dot)) hi = parse_const_value();
                if (panic_) return t_boolean_;
                if (!lo.type || !hi.type) continue;
                if (!is_ordinal(lo.type) || !assignable(a, lo.type) || !assignable(a, hi.type)) {
                    error_at(ew, "set element: " + type_name(a) + " constant expected");
                    continue;
                }
                if (lo.i == hi.i) {
                    gen_.emit(op_case_eq_l, {t, int32_t(lo.i), -1});
                } else {
                    gen_.emit(op_case_range_l, {t, int32_t(lo.i), int32_t(hi.i), -1});
                }
                to_true.push_back(gen_.here() - 1);
            } while (accept(Tok::comma));
        }
        expect(Tok::close_bracket);
        gen_.emit(op_push_int, {0});
        int32_t end = gen_.emit_jump(op_jump);
        for (int32_t h : to_true) gen_.patch_here(h);
        gen_.emit(op_push_int, {1});
        gen_.patch_here(end);
        return t_boolean_;
    }

    const Type* parse_simple() {
        bool negate = false;
        Token sw = cur();
        if (at(Tok::minus) || at(Tok::plus)) {
            negate = at(Tok::minus);
            next();
            // -32768 is a constant of its own.
            if (negate && at(Tok::integer) && cur().integer == 32768) {
                next();
                gen_.emit(op_push_int, {-32768});
                negate = false;
                return parse_simple_rest(parse_term_rest(t_integer_));
            }
        }
        const Type* a = parse_term();
        if (negate || sw.kind == Tok::plus) {
            if (a->kind == Kind::integer) {
                if (negate) gen_.emit(op_neg_i);
            } else if (a->kind == Kind::real) {
                if (negate) gen_.emit(op_neg_r);
            } else if (a->kind != Kind::error) {
                error_at(sw, "a sign needs a number, found " + type_name(a));
            }
        }
        return parse_simple_rest(a);
    }

    const Type* parse_simple_rest(const Type* a) {
        for (;;) {
            Tok k = cur().kind;
            if (k != Tok::plus && k != Tok::minus && k != Tok::kw_or && k != Tok::kw_xor) return a;
            Token w = cur();
            next();
            if (k == Tok::kw_or && a->kind == Kind::boolean) {
                int32_t hole = gen_.emit_jump(op_or_else);
                const Type* b = parse_term();
                if (b->kind != Kind::boolean && b->kind != Kind::error) {
                    error_at(w, "'or' needs two booleans or two integers, found boolean and " +
                                    type_name(b));
                }
                gen_.patch_here(hole);
                continue;
            }
            const Type* b = parse_term();
            a = binary(k, a, b, w);
        }
    }

    const Type* parse_term() { return parse_term_rest(parse_factor()); }

    const Type* parse_term_rest(const Type* a) {
        for (;;) {
            Tok k = cur().kind;
            if (k != Tok::star && k != Tok::slash && k != Tok::kw_div && k != Tok::kw_mod &&
                k != Tok::kw_and && k != Tok::kw_shl && k != Tok::kw_shr) {
                return a;
            }
            Token w = cur();
            next();
            if (k == Tok::kw_and && a->kind == Kind::boolean) {
                int32_t hole = gen_.emit_jump(op_and_then);
                const Type* b = parse_factor();
                if (b->kind != Kind::boolean && b->kind != Kind::error) {
                    error_at(w, "'and' needs two booleans or two integers, found boolean and " +
                                    type_name(b));
                }
                gen_.patch_here(hole);
                continue;
            }
            const Type* b = parse_factor();
            a = binary(k, a, b, w);
        }
    }

    const Type* binary(Tok k, const Type* a, const Type* b, const Token& w) {
        if (a->kind == Kind::error || b->kind == Kind::error) return t_error_;
        std::string op = describe(k);
        auto mismatch = [&]() {
            error_at(w, op + " cannot combine " + type_name(a) + " and " + type_name(b));
            return t_error_;
        };
        bool ints = a->kind == Kind::integer && b->kind == Kind::integer;
        switch (k) {
            case Tok::plus:
                if (is_stringish(a) && is_stringish(b)) {
                    if (a->kind == Kind::character && b->kind == Kind::character) {
                        gen_.emit(op_chars_to_str2);
                    } else if (a->kind == Kind::character) {
                        gen_.emit(op_char_to_str_under);
                    } else if (b->kind == Kind::character) {
                        gen_.emit(op_char_to_str);
                    }
                    gen_.emit(op_concat);
                    return t_string_;
                }
                [[fallthrough]];
            case Tok::minus:
            case Tok::star:
                if (ints) {
                    gen_.emit(k == Tok::plus ? op_add_i : k == Tok::minus ? op_sub_i : op_mul_i);
                    return t_integer_;
                }
                if (is_number(a) && is_number(b)) {
                    if (a->kind == Kind::integer) gen_.emit(op_int_to_real2);
                    if (b->kind == Kind::integer) gen_.emit(op_int_to_real);
                    gen_.emit(k == Tok::plus ? op_add_r : k == Tok::minus ? op_sub_r : op_mul_r);
                    return t_real_;
                }
                return mismatch();
            case Tok::slash:
                if (is_number(a) && is_number(b)) {
                    if (a->kind == Kind::integer) gen_.emit(op_int_to_real2);
                    if (b->kind == Kind::integer) gen_.emit(op_int_to_real);
                    gen_.emit(op_div_r);
                    return t_real_;
                }
                return mismatch();
            case Tok::kw_div:
            case Tok::kw_mod:
            case Tok::kw_shl:
            case Tok::kw_shr:
                if (ints) {
                    gen_.emit(k == Tok::kw_div   ? op_div_i
                              : k == Tok::kw_mod ? op_mod_i
                              : k == Tok::kw_shl ? op_shl_i
                                                 : op_shr_i);
                    return t_integer_;
                }
                if (k == Tok::kw_div && is_number(a) && is_number(b)) {
                    error_at(w, "'div' is for integers: use '/' for reals");
                    return t_error_;
                }
                return mismatch();
            case Tok::kw_and:
            case Tok::kw_or:
            case Tok::kw_xor:
                if (ints) {
                    gen_.emit(k == Tok::kw_and ? op_and_i : k == Tok::kw_or ? op_or_i : op_xor_i);
                    return t_integer_;
                }
                if (a->kind == Kind::boolean && b->kind == Kind::boolean && k == Tok::kw_xor) {
                    gen_.emit(op_xor_i);
                    return t_boolean_;
                }
                return mismatch();
            default:
                return mismatch();
        }
    }

    const Type* parse_factor() {
        if (++depth_ > max_nesting) {
            --depth_;
            syntax_error("expression nested too deeply");
            return t_error_;
        }
        const Type* t = parse_factor_inner();
        --depth_;
        return t;
    }

    const Type* parse_factor_inner() {
        Token w = cur();
        switch (cur().kind) {
            case Tok::integer: {
                int64_t v = cur().integer;
                if (v > 32767) {
                    error("integer constant out of range (-32768 to 32767)");
                    v = 0;
                }
                next();
                gen_.emit(op_push_int, {int32_t(v)});
                return t_integer_;
            }
            case Tok::real: {
                Real r;
                if (real_from_text(cur().text, r) != RealParse::ok)
                    error("real constant out of range");
                next();
                gen_.emit(op_push_real, {gen_.real_constant(r)});
                return t_real_;
            }
            case Tok::string: {
                std::string s = cur().text;
                next();
                if (s.size() == 1) {
                    gen_.emit(op_push_int, {uint8_t(s[0])});
                    return t_char_;
                }
                if (s.size() > 255) error_at(w, "a string has at most 255 characters");
                gen_.emit(op_push_str, {gen_.string_constant(s)});
                return t_string_;
            }
            case Tok::open_paren: {
                next();
                const Type* t = parse_expression();
                expect(Tok::close_paren);
                return t;
            }
            case Tok::minus:
            case Tok::plus: {
                // A sign after an operator, as in a * -1: taken as the sign of this factor.
                bool negate = at(Tok::minus);
                next();
                if (negate && at(Tok::integer) && cur().integer == 32768) {
                    next();
                    gen_.emit(op_push_int, {-32768});
                    return t_integer_;
                }
                const Type* t = parse_factor();
                if (t->kind == Kind::integer) {
                    if (negate) gen_.emit(op_neg_i);
                } else if (t->kind == Kind::real) {
                    if (negate) gen_.emit(op_neg_r);
                } else if (t->kind != Kind::error) {
                    error_at(w, "a sign needs a number, found " + type_name(t));
                    return t_error_;
                }
                return t;
            }
            case Tok::kw_not: {
                next();
                const Type* t = parse_factor();
                if (t->kind == Kind::boolean) {
                    gen_.emit(op_not_b);
                } else if (t->kind == Kind::integer) {
                    gen_.emit(op_not_i);
                } else if (t->kind != Kind::error) {
                    error_at(w, "'not' needs a boolean or an integer, found " + type_name(t));
                    return t_error_;
                }
                return t;
            }
            case Tok::name:
                return parse_name_factor();
            case Tok::open_bracket:
                syntax_error("a set [...] can only follow 'in'");
                return t_error_;
            default:
                syntax_error("expected a value, found " + describe(cur()));
                return t_error_;
        }
    }

    const Type* parse_name_factor() {
        Token w = cur();
        std::string name = cur().text;
        next();
        Symbol* s = find(name);
        if (!s && at(Tok::open_paren)) {
            // An unknown function: its arguments go with it, unchecked.
            error_at(w, "unknown name '" + name + "'");
            Symbol sym;
            sym.kind = SymKind::procedure;
            sym.proc = -1;
            scopes_.back().symbols[name] = sym;
            skip_arguments();
            return t_error_;
        }
        if (!s) s = unknown(w, name);
        switch (s->kind) {
            case SymKind::constant: {
                const ConstValue& v = s->value;
                const Type* t = v.type ? v.type : t_error_;
                if (t->kind == Kind::real) {
                    gen_.emit(op_push_real, {gen_.real_constant(v.r)});
                } else if (t->kind == Kind::string) {
                    gen_.emit(op_push_str, {gen_.string_constant(v.s)});
                } else {
                    gen_.emit(op_push_int, {int32_t(v.i)});
                }
                return t;
            }
            case SymKind::variable: {
                Ref r = parse_designator(*s);
                if (r.type->kind == Kind::text) {
                    error_at(w, "a text file is not a value");
                    return t_error_;
                }
                load(r);
                return r.type;
            }
            case SymKind::procedure: {
                if (s->proc < 0) {
                    skip_arguments();
                    return t_error_;
                }
                const Type* rt = parse_call(s->proc, w);
                if (!rt) {
                    error_at(w, "'" + name + "' is a procedure: it gives no value");
                    return t_error_;
                }
                return rt;
            }
            case SymKind::builtin: {
                const Type* rt = parse_builtin(*s->builtin, w);
                if (!rt) {
                    error_at(w, "'" + name + "' is a procedure: it gives no value");
                    return t_error_;
                }
                return rt;
            }
            case SymKind::type: {
                // A cast between ordinal types: char(65), integer('A').
                const Type* to = s->type;
                if (!is_ordinal(to) || !at(Tok::open_paren)) {
                    error_at(w, "'" + name + "' is a type, not a value");
                    skip_arguments();
                    return t_error_;
                }
                next();
                Token aw = cur();
                const Type* from = parse_expression();
                expect(Tok::close_paren);
                if (!is_ordinal(from) && from->kind != Kind::error) {
                    error_at(aw, "only an ordinal value can be turned into " + type_name(to));
                }
                if (is_byte(to) && from->kind == Kind::integer) {
                    gen_.emit(op_push_int, {255});
                    gen_.emit(op_and_i);
                }
                return to;
            }
        }
        return t_error_;
    }

    // ----- Built-ins -----
    // Arguments in parentheses, each checked by `each`; gives how many there were.
    int parse_args(const std::function<void(int, const Token&)>& each) {
        int n = 0;
        if (!accept(Tok::open_paren)) return 0;
        do {
            if (panic_) break;
            each(n, cur());
            ++n;
        } while (accept(Tok::comma));
        end_of_arguments();
        return n;
    }

    void want_count(const Token& w, int found, int lo, int hi) {
        if (panic_ || (found >= lo && found <= hi)) return;
        std::string wanted =
            lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi);
        error_at(w, "'" + w.text + "' takes " + wanted + " argument" + (hi == 1 ? "" : "s") +
                        ", found " + std::to_string(found));
    }

    // An argument of a fixed type (converted when it may be).
    void arg_of(const Type* t, const Token& aw, const Token& callee, int n) {
        const Type* a = parse_expression();
        std::string which = "argument " + std::to_string(n + 1) + " of '" + callee.text + "'";
        if (t == t_real_) {
            if (!is_number(a) && a->kind != Kind::error) {
                error_at(aw, which + ": a number expected, found " + type_name(a));
            } else if (a->kind == Kind::integer) {
                gen_.emit(op_int_to_real);
            }
            return;
        }
        coerce(t, a, aw, which);
    }

    // A text variable as the first argument: selects it for the reads and writes that follow.
    bool file_first_argument() {
        if (!at(Tok::name)) return false;
        Symbol* s = find(cur().text);
        if (!s || s->kind != SymKind::variable || s->type->kind != Kind::text) return false;
        next();
        Ref r = parse_designator(*s);
        materialize(r);
        gen_.emit_builtin(Builtin::select_file);
        return true;
    }

    // A text variable argument (open, close, eof): its address.
    void text_argument(const Token& aw, const Token& callee) {
        Ref r;
        if (!parse_variable_argument(r, "'" + callee.text + "' needs a text file variable")) return;
        materialize(r);
        if (r.type->kind != Kind::text && r.type->kind != Kind::error) {
            error_at(
                aw, "'" + callee.text + "' needs a text file variable, found " + type_name(r.type));
        }
    }

    void screen() { out_.program.uses_screen = true; }

    // A built-in call: the table's entry says how it is read (a plain call, or a form of its own).
    const Type* parse_builtin(const BuiltinEntry& e, const Token& w) {
        if (e.screen) screen();
        return e.form ? (this->*e.form)(e, w) : plain_call(e, w);
    }

    const Type* result_type(Result r) const {
        switch (r) {
            case Result::none:
                return nullptr;
            case Result::integer:
                return t_integer_;
            case Result::real:
                return t_real_;
            case Result::character:
                return t_char_;
            case Result::boolean:
                return t_boolean_;
            case Result::string:
                return t_string_;
        }
        return nullptr;
    }

    void emit_own(const Emit& e) {
        if (e.op == op_builtin) {
            gen_.emit_builtin(e.builtin);
        } else if (e.op != op_count) {
            gen_.emit(e.op);
        }
    }

    // Arguments of the kinds the table lists, in parentheses (none: no parentheses read); an
    // argument beyond the last is checked as the last.
    const Type* plain_call(const BuiltinEntry& e, const Token& w) {
        std::string_view params = e.params;
        if (!params.empty()) {
            int n = parse_args([&](int i, const Token& aw) {
                char k = params[std::min(size_t(i), params.size() - 1)];
                arg_of(k == 'b' ? t_boolean_ : k == 's' ? t_string_ : t_integer_, aw, w, i);
            });
            want_count(w, n, int(params.size()), int(params.size()));
        }
        emit_own(e.emits);
        return result_type(e.result);
    }

    // ----- The special forms -----
    // write and writeln: an optional file first, items with widths; writeln ends the line.
    const Type* write_form(const BuiltinEntry& e, const Token& w) {
        bool line = e.emits.op != op_count;
        if (accept(Tok::open_paren)) {
            if (!file_first_argument()) {
                gen_.emit_builtin(Builtin::select_console);
                parse_write_item(w);
            } else if (!at(Tok::close_paren)) {
                expect(Tok::comma);
                if (!panic_) parse_write_item(w);
            }
            while (!panic_ && accept(Tok::comma)) parse_write_item(w);
            end_of_arguments();
        } else {
            gen_.emit_builtin(Builtin::select_console);
            if (!line) error_at(w, "'write' needs something to write");
        }
        emit_own(e.emits);
        return nullptr;
    }

    // read and readln: an optional file first, then variables; readln passes the line end.
    const Type* read_form(const BuiltinEntry& e, const Token& w) {
        bool line = e.emits.op != op_count;
        bool any = false;
        if (accept(Tok::open_paren)) {
            if (!file_first_argument()) {
                gen_.emit_builtin(Builtin::select_console);
                parse_read_item();
                any = true;
            } else if (!at(Tok::close_paren)) {
                expect(Tok::comma);
                if (!panic_) parse_read_item();
                any = true;
            }
            while (!panic_ && accept(Tok::comma)) parse_read_item();
            end_of_arguments();
        } else {
            gen_.emit_builtin(Builtin::select_console);
        }
        if (line) {
            emit_own(e.emits);
        } else if (!any) {
            error_at(w, "'read' needs a variable to read into");
        }
        return nullptr;
    }

    // eof and eoln: of a file in parentheses, or of the console.
    const Type* file_test_form(const BuiltinEntry& e, const Token& w) {
        if (accept(Tok::open_paren)) {
            Token aw = cur();
            text_argument(aw, w);
            gen_.emit_builtin(Builtin::select_file);
            expect(Tok::close_paren);
        } else {
            gen_.emit_builtin(Builtin::select_console);
        }
        emit_own(e.emits);
        return result_type(e.result);
    }

    // Opening and closing: a text variable, then (to open) the file's name.
    const Type* file_open_form(const BuiltinEntry& e, const Token& w) {
        int want = int(std::strlen(e.params));
        int n = parse_args([&](int i, const Token& aw) {
            if (i == 0) {
                text_argument(aw, w);
            } else {
                arg_of(t_string_, aw, w, i);
            }
        });
        want_count(w, n, want, want);
        emit_own(e.emits);
        return nullptr;
    }

    // halt with an exit code, or 0.
    const Type* halt_form(const BuiltinEntry& e, const Token& w) {
        int n = parse_args([&](int i, const Token& aw) { arg_of(t_integer_, aw, w, i); });
        want_count(w, n, 0, 1);
        if (n == 0) gen_.emit(op_push_int, {0});
        emit_own(e.emits);
        return nullptr;
    }

    const Type* concat_form(const BuiltinEntry& e, const Token& w) {
        int n = parse_args([&](int i, const Token& aw) {
            arg_of(t_string_, aw, w, i);
            if (i > 0) emit_own(e.emits);
        });
        want_count(w, n, 1, 255);
        return result_type(e.result);
    }

    // insert(source, destination, index): the destination is a string variable.
    const Type* insert_form(const BuiltinEntry& e, const Token& w) {
        int max_length = 255;
        int n = parse_args([&](int i, const Token& aw) {
            if (i == 1) {
                Ref r;
                if (!parse_variable_argument(r, "argument 2 of 'insert' must be a string variable"))
                    return;
                materialize(r);
                if (r.type->kind != Kind::string) {
                    if (r.type->kind != Kind::error)
                        error_at(aw, "argument 2 of 'insert' must be a string variable");
                } else {
                    max_length = r.type->max_length;
                }
            } else {
                arg_of(i == 0 ? t_string_ : t_integer_, aw, w, i);
            }
        });
        want_count(w, n, 3, 3);
        gen_.emit_builtin(e.emits.builtin, {max_length});
        return nullptr;
    }

    // delete(string variable, index, count).
    const Type* delete_form(const BuiltinEntry& e, const Token& w) {
        int n = parse_args([&](int i, const Token& aw) {
            if (i == 0) {
                Ref r;
                if (!parse_variable_argument(r, "argument 1 of 'delete' must be a string variable"))
                    return;
                materialize(r);
                if (r.type->kind != Kind::string && r.type->kind != Kind::error) {
                    error_at(aw, "argument 1 of 'delete' must be a string variable");
                }
            } else {
                arg_of(t_integer_, aw, w, i);
            }
        });
        want_count(w, n, 3, 3);
        emit_own(e.emits);
        return nullptr;
    }

    // inc(x, n) is x := x + n, the place of x taken once; dec subtracts.
    const Type* inc_dec_form(const BuiltinEntry& e, const Token& w) {
        if (!expect(Tok::open_paren)) return nullptr;
        Ref target;
        Token aw = cur();
        bool ok = parse_variable_argument(target, "'" + w.text + "' needs a variable");
        if (ok && !is_ordinal(target.type)) {
            if (target.type->kind != Kind::error)
                error_at(aw, "'" + w.text + "' needs an ordinal variable");
            ok = false;
        }
        if (ok && !target.writable) error_at(aw, "'" + aw.text + "' cannot be changed here");
        if (ok) {
            prepare_store(target);
            if (!target.direct) gen_.emit(op_dup);
            Ref copy = target;
            load(copy);
        }
        if (accept(Tok::comma)) {
            Token nw = cur();
            arg_of(t_integer_, nw, w, 1);
        } else {
            gen_.emit(op_push_int, {1});
        }
        end_of_arguments();
        if (ok) {
            emit_own(e.emits);
            if (is_byte(target.type)) gen_.emit(op_push_int, {255}), gen_.emit(op_and_i);
            store(target);
        }
        return nullptr;
    }

    const Type* break_form(const BuiltinEntry&, const Token& w) {
        if (loops_.empty()) {
            error_at(w, "'" + w.text + "' is only allowed inside a loop");
        } else {
            loops_.back().breaks.push_back(gen_.emit_jump(op_jump));
        }
        return nullptr;
    }

    const Type* continue_form(const BuiltinEntry&, const Token& w) {
        if (loops_.empty()) {
            error_at(w, "'" + w.text + "' is only allowed inside a loop");
        } else if (loops_.back().continue_target >= 0) {
            gen_.emit(op_jump_back, {loops_.back().continue_target});
        } else {
            loops_.back().continues.push_back(gen_.emit_jump(op_jump));
        }
        return nullptr;
    }

    // Leaves the procedure (a function gives the result assigned so far), or ends the program
    // from its main block.
    const Type* exit_form(const BuiltinEntry&, const Token&) {
        gen_.emit(level_ == 0 ? op_halt_program : op_ret);
        return nullptr;
    }

    // ----- Functions of one argument whose type decides the code -----
    // Reads the one argument into `a` (the error type when it is missing); gives the count.
    int one_argument(const Token& w, Token& aw, const Type*& a) {
        a = t_error_;
        aw = cur();
        int n = parse_args([&](int i, const Token&) {
            const Type* t = parse_expression();
            if (i == 0) a = t;
        });
        want_count(w, n, 1, 1);
        return n;
    }

    const Type* wrong_argument(const Token& w, const Token& aw, const char* wanted, const Type* a) {
        error_at(aw, "'" + w.text + "' needs " + wanted + ", found " + type_name(a));
        return t_error_;
    }

    const Type* ord_form(const BuiltinEntry&, const Token& w) {
        Token aw;
        const Type* a;
        if (one_argument(w, aw, a) != 1 || a->kind == Kind::error) return t_error_;
        if (!is_ordinal(a)) return wrong_argument(w, aw, "an ordinal value", a);
        return t_integer_;
    }

    // succ and pred: a byte ordinal stays within its base type.
    const Type* succ_pred_form(const BuiltinEntry& e, const Token& w) {
        Token aw;
        const Type* a;
        if (one_argument(w, aw, a) != 1 || a->kind == Kind::error) return t_error_;
        if (!is_ordinal(a)) return wrong_argument(w, aw, "an ordinal value", a);
        gen_.emit(op_push_int, {1});
        emit_own(e.emits);
        if (is_byte(a)) {
            gen_.emit(op_range_check, {a->base->lo, a->base->hi});
        }
        return a->base;
    }

    // chr, odd, upper_case: one argument of the kind the table names ('i' an integer, 'c' a
    // character), the table's result.
    const Type* typed_function_form(const BuiltinEntry& e, const Token& w) {
        Token aw;
        const Type* a;
        // A boolean function stays boolean after a wrong count: a condition gives no second
        // message.
        if (one_argument(w, aw, a) != 1) {
            return e.result == Result::boolean ? t_boolean_ : t_error_;
        }
        if (a->kind == Kind::error) return t_error_;
        bool integer = e.params[0] == 'i';
        if (a->kind != (integer ? Kind::integer : Kind::character)) {
            return wrong_argument(w, aw, integer ? "an integer" : "a character", a);
        }
        emit_own(e.emits);
        return result_type(e.result);
    }

    // abs and sqr: of an integer an integer, of a real a real.
    const Type* abs_sqr_form(const BuiltinEntry& e, const Token& w) {
        Token aw;
        const Type* a;
        if (one_argument(w, aw, a) != 1 || a->kind == Kind::error) return t_error_;
        if (a->kind == Kind::integer) {
            gen_.emit(e.emits.op);
            return t_integer_;
        }
        if (a->kind == Kind::real) {
            gen_.emit(e.emits.op == op_abs_i ? op_abs_r : op_sqr_r);
            return t_real_;
        }
        return wrong_argument(w, aw, "a number", a);
    }

    // sqrt, sin, ... : a number, taken as a real.
    const Type* real_function_form(const BuiltinEntry& e, const Token& w) {
        Token aw;
        const Type* a;
        if (one_argument(w, aw, a) != 1 || a->kind == Kind::error) return t_error_;
        if (!is_number(a)) return wrong_argument(w, aw, "a number", a);
        if (a->kind == Kind::integer) gen_.emit(op_int_to_real);
        emit_own(e.emits);
        return t_real_;
    }

    // trunc and round: an integer stays as it is.
    const Type* trunc_round_form(const BuiltinEntry& e, const Token& w) {
        Token aw;
        const Type* a;
        if (one_argument(w, aw, a) != 1 || a->kind == Kind::error) return t_error_;
        if (a->kind == Kind::integer) return t_integer_;
        if (a->kind != Kind::real) return wrong_argument(w, aw, "a number", a);
        emit_own(e.emits);
        return t_integer_;
    }

    // length: of a character 1, of a string its length.
    const Type* length_form(const BuiltinEntry& e, const Token& w) {
        Token aw;
        const Type* a;
        if (one_argument(w, aw, a) != 1 || a->kind == Kind::error) return t_error_;
        if (a->kind == Kind::character) {
            gen_.emit(op_pop);
            gen_.emit(op_push_int, {1});
            return t_integer_;
        }
        if (a->kind != Kind::string) return wrong_argument(w, aw, "a string", a);
        emit_own(e.emits);
        return t_integer_;
    }

    void parse_write_item(const Token& w) {
        Token aw = cur();
        const Type* t = parse_expression();
        bool width = false, decimals = false;
        if (accept(Tok::colon)) {
            width = true;
            Token ww = cur();
            const Type* wt = parse_expression();
            if (wt->kind != Kind::integer && wt->kind != Kind::error)
                error_at(ww, "a field width must be an integer");
            if (accept(Tok::colon)) {
                decimals = true;
                Token dw = cur();
                const Type* dt = parse_expression();
                if (dt->kind != Kind::integer && dt->kind != Kind::error) {
                    error_at(dw, "the number of decimals must be an integer");
                }
                if (t->kind != Kind::real && t->kind != Kind::error) {
                    error_at(dw, "only a real is written with decimals");
                }
            }
        }
        if (t->kind == Kind::real) {
            if (!width) gen_.emit(op_push_int, {17});
            gen_.emit_builtin(decimals ? Builtin::write_fixed : Builtin::write_sci);
            return;
        }
        if (!width) gen_.emit(op_push_int, {0});
        switch (t->kind) {
            case Kind::integer:
                gen_.emit_builtin(Builtin::write_int);
                break;
            case Kind::character:
                gen_.emit_builtin(Builtin::write_char);
                break;
            case Kind::boolean:
                gen_.emit_builtin(Builtin::write_bool);
                break;
            case Kind::string:
                gen_.emit_builtin(Builtin::write_str);
                break;
            case Kind::error:
                break;
            default:
                error_at(aw, "'" + w.text + "' cannot write " + type_name(t));
        }
    }

    void parse_read_item() {
        Ref r;
        Token aw = cur();
        if (!parse_variable_argument(r, "'read' reads into a variable")) return;
        if (!r.writable) error_at(aw, "'" + aw.text + "' cannot be changed here");
        prepare_store(r);
        switch (r.type->kind) {
            case Kind::integer:
                gen_.emit_builtin(Builtin::read_int);
                break;
            case Kind::real:
                gen_.emit_builtin(Builtin::read_real);
                break;
            case Kind::character:
                gen_.emit_builtin(Builtin::read_char);
                break;
            case Kind::string:
                gen_.emit_builtin(Builtin::read_str, {r.type->max_length});
                break;
            case Kind::error:
                return;
            default:
                error_at(aw, "cannot read a value of type " + type_name(r.type));
                return;
        }
        store(r);
    }

    CheckResult& out_;
    CodeGen gen_;
    std::vector<Token> toks_;
    size_t pos_ = 0;
    std::vector<Diagnostic> errors_;
    bool panic_ = false;
    bool in_bad_ = false;
    bool unclosed_comment_ = false;
    int depth_ = 0;
    std::deque<Type> types_;
    std::vector<Scope> scopes_;
    std::vector<ProcInfo> procs_;
    std::map<int, int64_t> frame_used_;
    std::vector<int> open_functions_;
    std::vector<Loop> loops_;
    const Symbol* printer_symbol_ = nullptr;
    int level_ = 0;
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

// Every built-in, once. A plain call (no form) takes exactly the arguments `params` lists, in
// parentheses when there are any, and lays down `emits`; the forms are the calls a list of
// argument kinds cannot say. Adding a built-in: a line here, and its run-time code (a Builtin in
// code.h, its case in builtins.cpp).
// clang-format off
const BuiltinEntry Parser::builtin_table[] = {
    // name                     alias         form                          emits                             params  result             screen
    {"write",                   nullptr,      &Parser::write_form,          {},                               "",     Result::none,      false},
    {"writeln",                 nullptr,      &Parser::write_form,          Builtin::write_line,              "",     Result::none,      false},
    {"read",                    nullptr,      &Parser::read_form,           {},                               "",     Result::none,      false},
    {"readln",                  nullptr,      &Parser::read_form,           Builtin::read_line,               "",     Result::none,      false},
    {"eof",                     nullptr,      &Parser::file_test_form,      Builtin::at_eof,                  "t",    Result::boolean,   false},
    {"eoln",                    nullptr,      &Parser::file_test_form,      Builtin::at_eoln,                 "t",    Result::boolean,   false},
    {"open_for_reading",        nullptr,      &Parser::file_open_form,      Builtin::open_for_reading,        "ts",   Result::none,      false},
    {"open_for_writing",        nullptr,      &Parser::file_open_form,      Builtin::open_for_writing,        "ts",   Result::none,      false},
    {"close_file",              nullptr,      &Parser::file_open_form,      Builtin::close_file,              "t",    Result::none,      false},
    {"last_io_result",          nullptr,      nullptr,                      Builtin::last_io_result,          "",     Result::integer,   false},
    {"set_io_checking",         nullptr,      nullptr,                      Builtin::set_io_checking,         "b",    Result::none,      false},
    {"ord",                     nullptr,      &Parser::ord_form,            {},                               "",     Result::integer,   false},
    {"chr",                     nullptr,      &Parser::typed_function_form, Builtin::chr_check,               "i",    Result::character, false},
    {"succ",                    nullptr,      &Parser::succ_pred_form,      op_add_i,                         "",     Result::none,      false},
    {"pred",                    nullptr,      &Parser::succ_pred_form,      op_sub_i,                         "",     Result::none,      false},
    {"odd",                     nullptr,      &Parser::typed_function_form, op_odd_i,                         "i",    Result::boolean,   false},
    {"abs",                     nullptr,      &Parser::abs_sqr_form,        op_abs_i,                         "",     Result::none,      false},
    {"sqr",                     nullptr,      &Parser::abs_sqr_form,        op_sqr_i,                         "",     Result::none,      false},
    {"sqrt",                    nullptr,      &Parser::real_function_form,  Builtin::sqrt_r,                  "",     Result::real,      false},
    {"sin",                     nullptr,      &Parser::real_function_form,  Builtin::sin_r,                   "",     Result::real,      false},
    {"cos",                     nullptr,      &Parser::real_function_form,  Builtin::cos_r,                   "",     Result::real,      false},
    {"arctan",                  nullptr,      &Parser::real_function_form,  Builtin::arctan_r,                "",     Result::real,      false},
    {"ln",                      nullptr,      &Parser::real_function_form,  Builtin::ln_r,                    "",     Result::real,      false},
    {"exp",                     nullptr,      &Parser::real_function_form,  Builtin::exp_r,                   "",     Result::real,      false},
    {"frac",                    nullptr,      &Parser::real_function_form,  Builtin::frac_r,                  "",     Result::real,      false},
    {"int",                     nullptr,      &Parser::real_function_form,  Builtin::int_r,                   "",     Result::real,      false},
    {"trunc",                   nullptr,      &Parser::trunc_round_form,    Builtin::trunc_r,                 "",     Result::integer,   false},
    {"round",                   nullptr,      &Parser::trunc_round_form,    Builtin::round_r,                 "",     Result::integer,   false},
    {"length",                  nullptr,      &Parser::length_form,         op_length_s,                      "",     Result::integer,   false},
    {"copy",                    nullptr,      nullptr,                      Builtin::copy_s,                  "sii",  Result::string,    false},
    {"concat",                  nullptr,      &Parser::concat_form,         op_concat,                        "",     Result::string,    false},
    {"pos",                     nullptr,      nullptr,                      Builtin::pos_s,                   "ss",   Result::integer,   false},
    {"insert",                  nullptr,      &Parser::insert_form,         Builtin::insert_s,                "",     Result::none,      false},
    {"delete",                  nullptr,      &Parser::delete_form,         Builtin::delete_s,                "",     Result::none,      false},
    {"upper_case",              "upcase",     &Parser::typed_function_form, Builtin::upper_case,              "c",    Result::character, false},
    {"random_below",            "random",     nullptr,                      Builtin::random_below,            "i",    Result::integer,   false},
    {"seed_random_from_clock",  "randomize",  nullptr,                      Builtin::seed_random_from_clock,  "",     Result::none,      false},
    {"clear_screen",            nullptr,      nullptr,                      Builtin::clear_screen,            "",     Result::none,      true},
    {"move_cursor",             nullptr,      nullptr,                      Builtin::move_cursor,             "ii",   Result::none,      true},
    {"set_text_colour",         nullptr,      nullptr,                      Builtin::set_text_colour,         "i",    Result::none,      true},
    {"set_background_colour",   nullptr,      nullptr,                      Builtin::set_background_colour,   "i",    Result::none,      true},
    {"set_window",              nullptr,      nullptr,                      Builtin::set_window,              "iiii", Result::none,      true},
    {"cursor_column",           nullptr,      nullptr,                      Builtin::cursor_column,           "",     Result::integer,   true},
    {"cursor_row",              nullptr,      nullptr,                      Builtin::cursor_row,              "",     Result::integer,   true},
    {"read_key",                nullptr,      nullptr,                      Builtin::read_key,                "",     Result::character, true},
    {"key_pressed",             nullptr,      nullptr,                      Builtin::key_pressed,             "",     Result::boolean,   true},
    {"sound_on",                nullptr,      nullptr,                      Builtin::sound_on,                "i",    Result::none,      true},
    {"sound_off",               nullptr,      nullptr,                      Builtin::sound_off,               "",     Result::none,      true},
    {"delay_ms",                nullptr,      nullptr,                      Builtin::delay_ms,                "i",    Result::none,      true},
    {"halt",                    nullptr,      &Parser::halt_form,           Builtin::halt,                    "i",    Result::none,      false},
    {"inc",                     nullptr,      &Parser::inc_dec_form,        op_add_i,                         "",     Result::none,      false},
    {"dec",                     nullptr,      &Parser::inc_dec_form,        op_sub_i,                         "",     Result::none,      false},
    {"break",                   nullptr,      &Parser::break_form,          {},                               "",     Result::none,      false},
    {"continue",                nullptr,      &Parser::continue_form,       {},                               "",     Result::none,      false},
    {"exit",                    nullptr,      &Parser::exit_form,           {},                               "",     Result::none,      false},
};
// clang-format on

std::span<const BuiltinEntry> Parser::builtins() {
    return builtin_table;
}

}  // namespace

CheckResult check_program(std::string_view source, std::string_view file_name) {
    CheckResult result;
    Parser parser(source, file_name, result);
    parser.run();
    return result;
}

std::string format_diagnostics(const std::vector<Diagnostic>& errors, std::string_view source,
                               std::string_view file_name) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i <= source.size(); ++i) {
        if (i == source.size() || source[i] == '\n') {
            std::string_view l = source.substr(start, i - start);
            if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
            lines.push_back(l);
            start = i + 1;
        }
    }
    std::string out;
    for (const Diagnostic& d : errors) {
        out += std::string(file_name) + ":" + std::to_string(d.line) + ":" +
               std::to_string(d.column) + ": error: " + d.message + "\n";
        if (d.line >= 1 && size_t(d.line) <= lines.size()) {
            std::string_view l = lines[size_t(d.line - 1)];
            out += "  " + std::string(l) + "\n  ";
            for (int c = 1; c < d.column; ++c) {
                out += size_t(c - 1) < l.size() && l[size_t(c - 1)] == '\t' ? '\t' : ' ';
            }
            out += "^\n";
        }
    }
    return out;
}

}  // namespace runner
