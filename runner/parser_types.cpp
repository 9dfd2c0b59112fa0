// Types: the predefined ones, compatibility, type declarations.
#include <cstring>

#include "parser_internal.h"

namespace runner::checker {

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

const Type* Parser::new_type(Type t) {
    types_.push_back(std::move(t));
    return &types_.back();
}

void Parser::make_predefined() {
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
    Symbol standard = pr;
    standard.offset = input_address;
    s["input"] = standard;
    standard.offset = output_address;
    s["output"] = standard;

    for (const BuiltinEntry& e : builtins()) {
        Symbol sym;
        sym.kind = SymKind::builtin;
        sym.builtin = &e;
        s[e.name] = sym;
        if (e.alias) s[e.alias] = sym;
    }
    // The printer's handle, in the globals' first two bytes; the console's for input and output.
    global_next_ = 6;
    out_.program.globals.resize(6);
    const int16_t handles[] = {printer_handle, console_handle, console_handle};
    std::memcpy(out_.program.globals.data(), handles, sizeof handles);
}

// Compatible for assignment (and value parameters); emits the conversion if one is needed.
bool Parser::assignable(const Type* to, const Type* from) {
    if (to->kind == Kind::error || from->kind == Kind::error) return true;
    if (is_ordinal(to) && is_ordinal(from)) return to->base == from->base;
    if (to->kind == Kind::real && is_number(from)) return true;
    if (to->kind == Kind::string && is_stringish(from)) return true;
    if (is_aggregate(to)) return to == from;
    return false;
}

void Parser::convert(const Type* to, const Type* from) {
    if (to->kind == Kind::real && from->kind == Kind::integer) gen_.emit(op_int_to_real);
    if (to->kind == Kind::string && from->kind == Kind::character) gen_.emit(op_char_to_str);
}

// Checks and converts; reports "what" on a mismatch.
void Parser::coerce(const Type* to, const Type* from, const Token& where, const std::string& what) {
    if (!assignable(to, from)) {
        error_at(where, what + ": " + type_name(to) + " expected, found " + type_name(from));
        return;
    }
    convert(to, from);
}

// type-part = "type" { name "=" type ";" } .
void Parser::parse_type_section() {
    while (!at_misspelt_section_word() && at_declared_name()) {
        Token where = cur();
        std::string name = std::string(cur().text());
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

// type = ... .  (one level deeper; parse_type_inner reads it)
const Type* Parser::parse_type() {
    if (!deeper("type nested too deeply")) return t_error_;
    const Type* t = parse_type_inner();
    --depth_;
    return t;
}

// type = name | "string" [ "[" constant "]" ] | constant ".." constant | "(" names ")"
//      | [ "packed" ] "array" "[" index { "," index } "]" "of" type
//      | "record" { names ":" type ";" } "end" .
const Type* Parser::parse_type_inner() {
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
            std::vector<Token> names = parse_name_list("a field name");
            expect(Tok::colon);
            const Type* ft = panic_ ? t_error_ : parse_type();
            for (const Token& n : names) {
                for (const Field& f : t.fields) {
                    if (f.name == n.text())
                        error_at(n, "field '" + std::string(n.text()) + "' is declared twice");
                }
                t.fields.push_back({std::string(n.text()), ft, int(offset)});
                offset += ft->size;
                if (offset > max_memory) {
                    error_at(n, "record too large");
                    offset = 0;
                }
            }
            if (panic_) skip_to_statement_end();
            if (!accept(Tok::semicolon)) break;
        }
        if (!accept(Tok::kw_end)) {
            // A section or a body after the fields: the record's 'end' is missing before it,
            // and what follows is read as usual.
            std::string message = "expected 'end' (to close the 'record' on line " +
                                  std::to_string(w.line) + "), found " + describe(cur());
            if (prev().kind == Tok::semicolon && starts_declaration_or_body()) {
                error(message);
            } else {
                syntax_error(message);
            }
        }
        t.size = int(offset);
        return new_type(t);
    }
    if (at(Tok::open_paren)) {
        next();
        // A bound in brackets, (n - 1)..(n + 1), rather than an enumeration's names.
        if (!at(Tok::name) || (peek().kind != Tok::comma && peek().kind != Tok::close_paren)) {
            ConstValue inner = parse_const_value();
            expect(Tok::close_paren);
            if (panic_) return t_error_;
            return parse_subrange_rest(w, continue_constant(inner));
        }
        Type t;
        t.kind = Kind::enumeration;
        t.size = 1;
        std::vector<Token> names;
        do {
            if (at(Tok::name)) {
                names.push_back(cur());
                t.names.push_back(std::string(cur().text()));
                next();
            } else {
                syntax_error("expected a name, found " + describe(cur()));
                break;
            }
        } while (accept(Tok::comma));
        expect(Tok::close_paren);
        // (n)..(m): a constant's name in brackets, the low bound of a range.
        if (names.size() == 1 && !panic_ && at_constant_operator()) {
            Symbol* s = find(std::string(names[0].text()));
            if (s && s->kind == SymKind::constant) {
                return parse_subrange_rest(w, continue_constant(s->value));
            }
        }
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
            declare(names[i], std::string(names[i].text()), sym);
        }
        return e;
    }
    if (at(Tok::kw_set)) {
        sets_reported_ = true;
        syntax_error(
            "set variables are not in this language: use an array of boolean, or 'in' with a "
            "list of constants such as ['a', 'e']");
        return t_error_;
    }
    if (at(Tok::caret)) {
        if (!pointers_reported_) syntax_error(pointers_message);
        pointers_reported_ = panic_ = true;
        return t_error_;
    }
    if (at(Tok::kw_file)) {
        syntax_error("typed files are not in this language: use text files");
        return t_error_;
    }
    if (at(Tok::name)) {
        Symbol* s = find(std::string(cur().text()));
        if (s && s->kind == SymKind::type) {
            next();
            return s->type;
        }
        if (!s || s->kind != SymKind::constant) {
            if (!s) {
                error("unknown type '" + std::string(cur().text()) + "'" +
                      nearest_known(std::string(cur().text()), true));
                Symbol sym;
                sym.kind = SymKind::type;
                sym.type = t_error_;
                scopes_.back().symbols[std::string(cur().text())] = sym;
            } else {
                error("'" + std::string(cur().text()) + "' is not a type");
            }
            next();
            return t_error_;
        }
    }
    return parse_subrange();
}

// type = constant ".." constant .
const Type* Parser::parse_subrange() {
    Token w = cur();
    return parse_subrange_rest(w, parse_const_value());
}

// type = constant ".." constant .  (after the first constant)
// A range whose low bound `lo` (starting at w) has been read.
const Type* Parser::parse_subrange_rest(const Token& w, const ConstValue& lo) {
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

// index = constant ".." constant | name-of-an-ordinal-type .
// An array's index type: lo..hi of constants, or an ordinal type's name (not integer itself).
const Type* Parser::parse_index_type() {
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

}  // namespace runner::checker
