// Procedures and functions: headings, frames, calls and their arguments.
#include <algorithm>

#include "parser_internal.h"

namespace runner::checker {

// routine = ( "procedure" name [ params ] | "function" name [ params ] ":" name ) ";"
//           ( "forward" | block ) ";" .
void Parser::parse_procedure() {
    bool is_function = at(Tok::kw_function);
    Token decl = cur();
    next();
    Token name_tok = cur();
    std::string name = expect_name(is_function ? "the function's name" : "the procedure's name");
    if (panic_) {
        skip_to_statement_end();
        accept(Tok::semicolon);
        return;
    }
    Symbol* earlier = forward_declared(name);
    int body_level = level_ + 1;
    if (body_level > max_levels) {
        // Everything after lies inside this procedure, and reading it would nest the checker as
        // deep as the text does: stop here, with the one report.
        error_at(name_tok, "procedures nested too deeply");
        abandoned_ = true;
        skip_to_end();
        return;
    }
    ProcInfo info;
    info.decl_line = name_tok.line;
    info.decl_column = name_tok.column;
    std::vector<Token> param_tokens;
    bool has_params = accept(Tok::open_paren);
    if (has_params) parse_params(info, param_tokens);
    // A forward function's body may leave out its result type, as its parameters.
    bool has_result = is_function && !(earlier && !at(Tok::colon));
    if (has_result) info.result = parse_result_type();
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
        match_forward(info, proc, name_tok, is_function, has_params, has_result);
        param_tokens.assign(info.params.size(), name_tok);
    } else {
        proc = declare_procedure(info, name_tok, is_function, body_level);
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
    if (!earlier) lay_out_frame(proc);
    parse_procedure_body(proc, info, param_tokens, name);
    // The main program read as this body's last statement: its '.' follows, and nothing more.
    if (!main_in_body_) end_declaration();
}

// The symbol of a procedure of this name declared forward in this scope, or nullptr.
Symbol* Parser::forward_declared(const std::string& name) {
    auto f = scopes_.back().symbols.find(name);
    if (f != scopes_.back().symbols.end() && f->second.kind == SymKind::procedure &&
        f->second.proc >= 0 && procs_[size_t(f->second.proc)].forward) {
        return &f->second;
    }
    return nullptr;
}

// params = "(" [ "var" ] names ":" name { ";" [ "var" ] names ":" name } ")" .
// (the "(" read already)
void Parser::parse_params(ProcInfo& info, std::vector<Token>& param_tokens) {
    do {
        bool by_ref = accept(Tok::kw_var);
        std::vector<Token> names;
        do {
            if (at_declared_name()) {  // a reserved word too, said once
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
            error_at(names.empty() ? cur() : names[0], "a text file must be a var parameter");
        }
        for (const Token& n : names) {
            info.params.push_back({std::string(n.text()), t, by_ref});
            param_tokens.push_back(n);
        }
        // (a: integer, b: integer): the ',' taken for the ';' it should be.
        if (!panic_ && at(Tok::comma) && peek().kind == Tok::name && !names.empty()) {
            error("expected ';' after a parameter's type: write '" +
                  std::string(names.back().text()) + " : " + std::string(prev().text()) + "; " +
                  std::string(peek().text()) + " ...'");
            next();
            continue;
        }
        if (!accept(Tok::semicolon)) break;
    } while (!panic_);
    expect(Tok::close_paren);
}

// routine = "function" name [ params ] ":" name ";" ... .  (the ": name")
// A function's ": name": its result type (the error type when it is missing or wrong).
const Type* Parser::parse_result_type() {
    if (!expect(Tok::colon)) return t_error_;
    Token tw = cur();
    const Type* t = parse_type();
    if (t->kind == Kind::array || t->kind == Kind::record || t->kind == Kind::text) {
        error_at(tw, "a function gives an ordinal, a real or a string");
        return t_error_;
    }
    return t;
}

// The body's heading for a forward declaration may leave out the parameters and the result
// type, or repeat them; `info` then takes the declaration's.
void Parser::match_forward(ProcInfo& info, int proc, const Token& name_tok, bool is_function,
                           bool has_params, bool has_result) {
    ProcInfo& old = procs_[size_t(proc)];
    bool same = is_function == (old.result != nullptr) &&
                (!has_params || info.params.size() == old.params.size()) &&
                (!has_result || info.result == old.result);
    for (size_t i = 0; same && has_params && i < info.params.size(); ++i) {
        same = info.params[i].type == old.params[i].type &&
               info.params[i].by_ref == old.params[i].by_ref;
    }
    if (!same) error_at(name_tok, "this heading differs from the forward declaration");
    info.params = old.params;
    info.result = old.result;
    old.forward = false;
}

// A new procedure or function: its number, its entry in the program, its symbol.
int Parser::declare_procedure(const ProcInfo& info, const Token& name_tok, bool is_function,
                              int body_level) {
    std::string name(name_tok.text());
    int proc = int(procs_.size());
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
    called_before_declared(name_tok, is_function);
    return proc;
}

// routine = ... ";" block ";" .  (the block; block = { ... } compound .)
// The body: its own scope and frame, the parameters as its first variables, its declarations
// and its statements, a return at its end.
void Parser::parse_procedure_body(int proc, const ProcInfo& info,
                                  const std::vector<Token>& param_tokens, const std::string& name) {
    int body_level = out_.program.procedures[size_t(proc)].level;
    int saved_level = level_;
    int64_t saved_frame = frame_next_;
    level_ = body_level;
    scopes_.push_back({{}, body_level});
    int saved_proc = body_proc_;
    body_proc_ = proc;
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
    if (!parse_body(&name) && !main_in_body_) {
        syntax_error("expected 'begin' (the body of '" + name + "'), found " + describe(cur()));
        skip_to_statement_end();
    }
    gen_.set_line(prev().line);  // its 'end', where a stepped run stops before it returns
    gen_.emit(op_ret);
    loops_.swap(outer_loops);
    open_functions_.pop_back();
    out_.program.procedures[size_t(proc)].frame_size = int32_t(frame_next_);
    scopes_.pop_back();
    body_proc_ = saved_proc;
    level_ = saved_level;
    frame_next_ = saved_frame;
}

// A procedure or function declared after a call of it (mutual recursion without 'forward'):
// the call's "unknown name" becomes the heading with 'forward' to put above it.
void Parser::called_before_declared(const Token& name_tok, bool is_function) {
    auto it = unknown_names_.find(std::string(name_tok.text()));
    // Only a call from inside a body of this scope could have seen a heading above it.
    if (it == unknown_names_.end() || it->second.level <= level_) return;
    const UnknownName call = it->second;
    unknown_names_.erase(it);
    const ProcInfo& info = procs_.back();
    std::string heading =
        std::string(is_function ? "function " : "procedure ") + std::string(name_tok.text());
    for (size_t i = 0; i < info.params.size(); ++i) {
        heading += (i == 0 ? "(" : "; ");
        if (info.params[i].by_ref) heading += "var ";
        heading += info.params[i].name + " : " + type_name(info.params[i].type);
    }
    if (!info.params.empty()) heading += ")";
    if (info.result) heading += " : " + type_name(info.result);
    for (Diagnostic& d : errors_) {
        if (d.line == call.line && d.column == call.column) {
            d.message = "'" + std::string(name_tok.text()) +
                        "' is declared further down: to call it here, declare it above with '" +
                        heading + "; forward;'";
        }
    }
}

// Parameters from offset 0 in order, then a function's result.
void Parser::lay_out_frame(int proc) {
    const ProcInfo& info = procs_[size_t(proc)];
    Procedure& p = out_.program.procedures[size_t(proc)];
    // A second forward heading lays out the same frame again, so old slots must go first.
    p.params.clear();
    // For a function with (var a: integer; b: real; c: integer), a gets offset 0 and takes 4
    // bytes, b gets 4 and takes 6, c gets 10 and takes 2, and the result lands at 12.
    int64_t offset = 0;
    for (const Param& prm : info.params) {
        ParamSlot slot{};
        slot.offset = int32_t(offset);
        const Type* t = prm.type;
        if (prm.by_ref) {
            slot.kind = SlotKind::address;
            offset += 4;
        } else if (t->kind == Kind::integer || t->kind == Kind::error) {
            // A parameter of the error type is laid out as a word, so that the layout can go on
            // after a faulty heading.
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
            // The slot records the greatest length in characters, while the offset moves on by the
            // type's storage size.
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
        // A result takes at least two bytes: a one-byte result at offset 12 puts the first local
        // at 14.
        offset += std::max(t->size, 2);
    }
    // Kept by procedure number, because a forward procedure's body comes later and starts its
    // locals from this figure.
    frame_used_[proc] = offset;
}

// Searches the stack of bodies being parsed, not just the innermost. A function nested in f may
// therefore assign f's result, as both are on the stack.
bool Parser::is_open(int proc) const {
    return std::find(open_functions_.begin(), open_functions_.end(), proc) != open_functions_.end();
}

// A call of an unknown name: one message, the name known from here on as a procedure without
// a body (its later calls give none), and its arguments passed over unchecked.
void Parser::unknown_call(const Token& w, const std::string& name) {
    if (name == "new" || name == "dispose") {
        if (!pointers_reported_) error_at(w, pointers_message);
        pointers_reported_ = true;
        skip_arguments();
        return;
    }
    error_at(w, "unknown name '" + name + "'" + nearest_known(name));
    unknown_names_.try_emplace(name, UnknownName{w.line, w.column, level_});
    Symbol sym;
    sym.kind = SymKind::procedure;
    sym.proc = -1;
    scopes_.back().symbols[name] = sym;
    skip_arguments();
}

// Counts parentheses to find the matching one: in '(a, (b))' depth goes 1, 2, 1, 0 and the last
// ')' is consumed. An unclosed list ends at ';', 'end' or the end of the text, which is left for
// the caller.
void Parser::skip_arguments() {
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

// statement = name [ "(" arguments ")" ], factor = name [ "(" arguments ")" ] .  (a routine's)
// A call of a procedure or function of the listing; gives the result type or nullptr.
const Type* Parser::parse_call(int proc, const Token& w) {
    const ProcInfo& info = procs_[size_t(proc)];
    // Counts the arguments accepted so far. A call without parentheses leaves it at 0, which is
    // right for a procedure without parameters.
    size_t n = 0;
    if (accept(Tok::open_paren)) {
        do {
            if (panic_) break;
            if (n >= info.params.size()) {
                error("too many arguments for '" + std::string(w.text()) + "' (it takes " +
                      std::to_string(info.params.size()) + ")");
                // Leaves the loop in panic, so that the check for too few arguments stays quiet
                // and the caller skips the rest.
                panic_ = true;
                break;
            }
            parse_argument(info.params[n], n + 1, w);
            ++n;
        } while (accept(Tok::comma));
        end_of_arguments();
    }
    if (n < info.params.size() && !panic_) {
        error_at(w, "'" + std::string(w.text()) + "' takes " + std::to_string(info.params.size()) +
                        " argument" + (info.params.size() == 1 ? "" : "s") + ", found " +
                        std::to_string(n));
    }
    gen_.emit(op_call, {proc});
    return info.result;
}

// argument = expression .  (a variable for a var parameter)
void Parser::parse_argument(const Param& prm, size_t number, const Token& callee) {
    Token aw = cur();
    std::string which =
        "argument " + std::to_string(number) + " of '" + std::string(callee.text()) + "'";
    if (!prm.by_ref) {
        bool was = real_wanted_;
        real_wanted_ = prm.type->kind == Kind::real;
        const Type* t = parse_expression();
        real_wanted_ = was;
        coerce(prm.type, t, aw, which);
        return;
    }
    Ref r;
    if (!parse_variable_argument(r, which + " must be a variable (the parameter is 'var')")) return;
    materialize(r);
    if (r.type->kind == Kind::error || prm.type->kind == Kind::error) return;
    bool same = r.type == prm.type ||
                (r.type->kind == Kind::string && prm.type->kind == Kind::string &&
                 r.type->max_length == prm.type->max_length) ||
                (is_ordinal(r.type) && is_ordinal(prm.type) && r.type->base == prm.type->base &&
                 r.type->size == prm.type->size);
    if (!same) {
        error_at(aw, which + ": a variable of type " + type_name(prm.type) + " expected, found " +
                         type_name(r.type));
    }
    if (!r.writable) error_at(aw, "'" + std::string(aw.text()) + "' cannot be changed here");
}

// variable = name { "[" expression { "," expression } "]" | "." field } .
// A variable where one is needed (a var argument, read, inc); reports the message and
// parses whatever expression it is when it is not one.
bool Parser::parse_variable_argument(Ref& r, const std::string& message) {
    take_reserved_as_name();
    Token aw = cur();
    if (at(Tok::name)) {
        Symbol* s = find(std::string(cur().text()));
        Tok after = peek().kind;
        // A value just after the name has lost its comma (the ')' or ',' after it says so).
        bool simple = after == Tok::comma || after == Tok::close_paren ||
                      after == Tok::open_bracket || after == Tok::dot || after == Tok::colon ||
                      after == Tok::integer || after == Tok::real || after == Tok::string ||
                      after == Tok::name;
        if (!s && simple) s = unknown(aw, std::string(aw.text()));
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

}  // namespace runner::checker
