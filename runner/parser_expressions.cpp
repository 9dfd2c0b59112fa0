// Places (variables, loads and stores) and expressions.
#include <cctype>

#include "parser_internal.h"

namespace runner::checker {

// Parses expressions by recursive descent and emits stack code while it reads, so operands lie on
// the run-time stack before the instruction that combines them. Precedence runs from
// parse_relation through parse_simple and parse_term_rest down to parse_factor; these return the
// type of the value they left, and t_error_ keeps later type checks quiet. A variable travels as a
// Ref, built by parse_designator and then read by load, or written by calling prepare_store,
// emitting the value and calling store, in that order. A direct Ref has nothing on the stack;
// otherwise its address is there. emit_place picks the instruction form for a direct one.
void Parser::emit_place(Op g, Op l, Op d, int level, int offset) {
    // Level 0 is tested before level_, so when both are 0 the global form is taken, not the local
    // one.
    if (level == 0) {
        gen_.emit(g, {offset});
    } else if (level == level_) {
        gen_.emit(l, {offset});
    } else {
        // An enclosing procedure's frame is neither global nor current, so its level goes along as
        // an operand: the offset alone would not say which frame is meant.
        gen_.emit(d, {level, offset});
    }
}

// Turns a place known at compile time into an address on the stack. The address is pushed at the
// moment of the call, so call this before emitting an index or a value that must lie above it. A
// second call does nothing, as direct is then false.
void Parser::materialize(Ref& r) {
    if (!r.direct) return;
    emit_place(op_addr_g, op_addr_l, op_addr_d, r.level, r.offset);
    r.direct = false;
}

// A variable's value onto the stack; an array or record leaves its address.
void Parser::load(Ref& r) {
    const Type* t = r.type;
    if (t->kind == Kind::integer) {
        if (r.direct) {
            // A direct integer is read by one instruction with its place inside; an indirect one
            // has its address on the stack, which op_load_w takes.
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
    } else if (t->kind == Kind::real && r.direct) {
        emit_place(op_load_r_g, op_load_r_l, op_load_r_d, r.level, r.offset);
    } else {
        // What is left has no direct load: strings, arrays and records need their address first.
        // An indirect real also comes here, and materialize adds nothing for it. For an array or
        // record the address is the result, as op_copy_block in store expects.
        materialize(r);
        if (t->kind == Kind::real) gen_.emit(op_load_r);
        if (t->kind == Kind::string) gen_.emit(op_load_s);
    }
}

// Prepares a variable to be assigned: its address first when it has no fixed place.
void Parser::prepare_store(Ref& r) {
    // Must run before the value's code, so that the address ends up under the value. Direct
    // ordinals and reals need nothing, since their store instruction names the place; strings,
    // arrays and records need an address even when direct, because store has no direct form for
    // them.
    if (!(r.direct && (is_ordinal(r.type) || r.type->kind == Kind::real))) materialize(r);
}

// Expects prepare_store to have been called on the same Ref and the value to be on top of the
// stack, already of the variable's type: nothing is converted here.
void Parser::store(Ref& r) {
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
        if (r.direct) {
            emit_place(op_store_r_g, op_store_r_l, op_store_r_d, r.level, r.offset);
        } else {
            gen_.emit(op_store_r);
        }
    } else if (t->kind == Kind::string) {
        // The destination's own limit goes along, so a variable declared as string[10] passes 10
        // whatever the length of the value.
        gen_.emit(op_store_s, {t->max_length});
    } else if (is_aggregate(t)) {
        // The value here is the source's address, as load leaves it, and size is the number of
        // bytes of the whole array or record.
        gen_.emit(op_copy_block, {t->size});
    }
}

// variable = name { "[" expression { "," expression } "]" | "." field } .
// The variable named by sym, then its [index] and .field selectors.
Ref Parser::parse_designator(Symbol& sym) {
    // The caller has already passed the name, so it is the previous token. It is copied now
    // because the selectors read further tokens and only the last few are kept.
    Token w0 = prev();  // the variable's name
    // Named anywhere, the printer is opened at the start, as the examples that print do.
    if (&sym == printer_symbol_) out_.program.uses_printer = true;
    Ref r;
    // A symbol without a type becomes t_error_, so r.type is never null below and its selectors
    // are read without further messages.
    r.type = sym.type ? sym.type : t_error_;
    r.level = sym.level;
    r.offset = sym.offset;
    r.writable = sym.writable;
    // The frame holds an address here, not the value. It is fetched at once and the Ref starts out
    // indirect, so later field offsets are added at run time and not to r.offset.
    if (sym.by_ref) {
        if (sym.level == level_) {
            gen_.emit(op_addr_param_l, {sym.offset});
        } else {
            gen_.emit(op_addr_param_d, {sym.level, sym.offset});
        }
        r.direct = false;
        if (sym.field_offset) gen_.emit(op_add_offset, {sym.field_offset});
    }
    // Each pass applies one selector and narrows r.type to the part selected, so in a[i].f[2] the
    // type goes from array to record to the field's type to its element. The first token that is
    // no selector ends the designator.
    for (;;) {
        if (at(Tok::open_bracket)) {
            Token w = cur();
            next();
            // A comma goes round again with the element type, which makes a[i, j] the same as
            // a[i][j].
            do {
                // After a syntax error no further index is read.
                if (panic_) break;
                if (r.type->kind == Kind::array) {
                    // The array's address has to be on the stack before the index expression is
                    // emitted, since op_index finds the index above it.
                    materialize(r);
                    Token iw = cur();
                    const Type* it = parse_expression();
                    // The index must be ordinal and fit the array's index type. An operand of
                    // error type has been reported already, so it gives no second message.
                    if (!assignable(r.type->index, it) || !is_ordinal(it)) {
                        if (it->kind != Kind::error) {
                            error_at(iw, "index: " + type_name(r.type->index->base) +
                                             " expected, found " + type_name(it));
                        }
                    }
                    // The index is known only at run time, so the bounds and the element size are
                    // operands: an array [1..10] of 4-byte elements passes 1, 10 and 4. The
                    // element's address is left, so the Ref stays indirect.
                    gen_.emit(op_index, {r.type->lo, r.type->hi, r.type->element->size});
                    r.type = r.type->element;
                } else if (r.type->kind == Kind::string) {
                    // A string is indexed like an array, address first, but gives a character and
                    // passes its declared maximum length in place of bounds.
                    materialize(r);
                    Token iw = cur();
                    const Type* it = parse_expression();
                    if (it->kind != Kind::integer && it->kind != Kind::error) {
                        error_at(iw, "a string's index must be an integer");
                    }
                    if (at(Tok::dot_dot)) {
                        syntax_error("string slices are not in this language: use copy(" +
                                     std::string(w0.text()) + ", first, count)");
                        return r;
                    }
                    gen_.emit(op_index_str, {r.type->max_length});
                    r.type = t_char_;
                } else {
                    if (r.type->kind != Kind::error)
                        error_at(w, "only an array or a string has an index");
                    // The index is still read, so that the closing bracket is found where it is
                    // expected; with t_error_ as the type, further selectors stay silent.
                    parse_expression();
                    r.type = t_error_;
                }
            } while (accept(Tok::comma));
            expect(Tok::close_bracket);
        } else if (at(Tok::dot) && peek().kind == Tok::name) {
            // The dot is passed only because a name follows it; a dot before anything else is left
            // for the caller.
            next();
            Token fw = cur();
            std::string fname = std::string(cur().text());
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
                // The error type lets the loop read the remaining selectors without reporting each
                // of them.
                r.type = t_error_;
                continue;
            }
            // For a direct record the field is found at compile time: a record at offset 20 with a
            // field at 4 becomes offset 24, with no instruction. An address on the stack needs an
            // addition instead, left out when the field's offset is 0.
            if (r.direct) {
                r.offset += found->offset;
            } else if (found->offset) {
                gen_.emit(op_add_offset, {found->offset});
            }
            r.type = found->type;
        } else if (at(Tok::caret)) {
            if (!pointers_reported_ && r.type->kind != Kind::error) syntax_error(pointers_message);
            // Set even when the message was withheld, and panic_ with it, so parsing stops here as
            // it does after a syntax error.
            pointers_reported_ = true;
            panic_ = true;
            return r;
        } else {
            return r;
        }
    }
}

// expression = ... .  (one level deeper; parse_relation reads it)
const Type* Parser::parse_expression() {
    // A successful deeper is balanced by the decrement below, so an early return added between
    // them would leave depth_ too high for the rest of the text.
    if (!deeper("expression nested too deeply")) return t_error_;
    const Type* t = parse_relation();
    --depth_;
    return t;
}

// expression = simple [ ( "=" | "<>" | "<" | "<=" | ">" | ">=" ) simple
//            | "in" "[" labels "]" ] .
const Type* Parser::parse_relation() {
    // The start of the left side is kept to tell later whether it was a single token. In 'n in'
    // the token before 'in' stands where the left side began, so n is passed on; in 'n + 1 in' it
    // is the 1, further right, so the name is empty.
    std::string_view first = at(Tok::name) ? cur().text() : std::string_view();
    int first_line = cur().line, first_column = cur().column;
    const Type* a = parse_simple();
    Tok k = cur().kind;
    if (k == Tok::kw_in) {
        // The name on the left, when it is all of the left side.
        bool one_name = prev().line == first_line && prev().column == first_column;
        next();
        return parse_in(a, one_name ? std::string(first) : "");
    }
    if (k != Tok::equal && k != Tok::not_equal && k != Tok::less && k != Tok::less_equal &&
        k != Tok::greater && k != Tok::greater_equal) {
        return a;
    }
    Token w = cur();
    next();
    const Type* b = parse_simple();
    // Without brackets, x > 0 and y > 0 reads as x > (0 and y) > 0, because 'and' belongs to a
    // term. The second comparison sign gives this away, and it is reported before the operand
    // types are looked at.
    Tok then = cur().kind;
    if (then == Tok::equal || then == Tok::not_equal || then == Tok::less ||
        then == Tok::less_equal || then == Tok::greater || then == Tok::greater_equal) {
        syntax_error(
            "a second comparison here: 'and' and 'or' bind before comparisons, so put "
            "each comparison in brackets, as in (x > 0) and (y > 0)");
        return t_boolean_;
    }
    // The offset of the comparison within a group of six operations. The groups starting at
    // op_eq_i, op_eq_r and op_eq_s must keep the order =, <>, <, <=, >, >=: '<=' gives 3, so
    // integers use op_eq_i + 3.
    int rel = k == Tok::equal        ? 0
              : k == Tok::not_equal  ? 1
              : k == Tok::less       ? 2
              : k == Tok::less_equal ? 3
              : k == Tok::greater    ? 4
                                     : 5;
    // The result is boolean even after an error, so a condition made from it is not reported
    // again.
    if (a->kind == Kind::error || b->kind == Kind::error) return t_boolean_;
    if (is_number(a) && is_number(b) && (a->kind == Kind::real || b->kind == Kind::real)) {
        // The left operand lies under the right one, so it needs its own conversion. In 1 < 2.5
        // the 1 is converted beneath the 2.5 already on top.
        if (a->kind == Kind::integer) gen_.emit(op_int_to_real2);
        if (b->kind == Kind::integer) gen_.emit(op_int_to_real);
        gen_.emit(Op(op_eq_r + rel));
    } else if (is_ordinal(a) && is_ordinal(b) && a->base == b->base) {
        // Comparing the base types lets subranges of one type be compared with each other, while
        // two different enumerations are refused.
        gen_.emit(Op(op_eq_i + rel));
    } else if (is_stringish(a) && is_stringish(b)) {
        // Strings and characters compare as strings.
        if (a->kind == Kind::character) gen_.emit(op_char_to_str_under);
        // Two characters share a base type and were compared as ordinals above, so at most one
        // side is converted here.
        if (b->kind == Kind::character) gen_.emit(op_char_to_str);
        gen_.emit(Op(op_eq_s + rel));
    } else {
        error_at(w, "cannot compare " + type_name(a) + " with " + type_name(b));
    }
    return t_boolean_;
}

// In the list after 'in': a variable's or a function's name, where a constant belongs.
bool Parser::at_variable_element() {
    if (!at(Tok::name)) return false;
    const Symbol* s = find(std::string(cur().text()));
    // An unknown name is no variable; it is left to parse_const_value.
    if (!s) return false;
    if (s->kind == SymKind::variable || s->kind == SymKind::procedure) return true;
    // Built-ins count as functions, except chr: an element such as chr(65) goes on to be read as a
    // constant.
    return s->kind == SymKind::builtin && std::string_view(s->builtin->name) != "chr";
}

// n in [a, b] with variables: one error, with the comparisons to write; the list passed over.
void Parser::variables_after_in(const std::string& left) {
    Token where = cur();
    std::vector<std::string> names;
    // Counts round and square brackets together, so the comma in a[i, j] or f(x, y) does not split
    // an element.
    int depth = 0;
    // Each element is written again from its tokens for the comparisons shown ('a[1]', 'n + 1');
    // one with a token that cannot be (a real) is left out.
    std::string element;
    bool whole = true;
    // A semicolon or the end of the text also stops the loop, so a list that is never closed costs
    // no more than the rest of its statement.
    for (; !at(Tok::end_of_text) && !at(Tok::semicolon); next()) {
        if ((at(Tok::close_bracket) || at(Tok::comma)) && depth == 0) {
            if (whole && !element.empty()) names.push_back(element);
            element.clear();
            whole = true;
            if (at(Tok::close_bracket)) {
                next();
                break;
            }
            // The loop's own next() passes the comma. At the closing bracket the break skips that
            // step, which is why next() is called there by hand.
            continue;
        }
        if (at(Tok::open_bracket) || at(Tok::open_paren)) ++depth;
        if (at(Tok::close_bracket) || at(Tok::close_paren)) --depth;
        Token t = cur();
        if (t.kind == Tok::name) {
            element += t.text();
        } else if (t.kind == Tok::integer) {
            element += std::to_string(t.integer());
        } else if (t.kind == Tok::string && t.text().find('\'') == std::string_view::npos) {
            element += "'" + std::string(t.text()) + "'";
        } else if (std::string d = describe(t.kind); d.size() > 2 && d.front() == '\'') {
            // A description in quotes holds the token's spelling, and the length test before it
            // ensures at least one character between them. Words and the four arithmetic signs get
            // spaces, brackets do not: n mod 2, but a[1].
            std::string word = d.substr(1, d.size() - 2);
            bool letters = std::isalpha(static_cast<unsigned char>(word.front()));
            bool spaced = letters || word == "+" || word == "-" || word == "*" || word == "/";
            element += spaced ? " " + word + " " : word;
        } else {
            whole = false;
        }
    }
    // When the left side was more than one name, x stands for it in the example.
    std::string v = left.empty() ? "x" : left;
    std::string example;
    // At most three comparisons are shown. For n in [a, b + 1] the message proposes (n = a) or (n
    // = b + 1).
    for (size_t i = 0; i < names.size() && i < 3; ++i) {
        example += (i ? " or (" : "(") + v + " = " + names[i] + ")";
    }
    if (example.empty()) example = "(" + v + " = a) or (" + v + " = b)";
    error_at(where, "the list after 'in' holds constants only: to compare with variables, write " +
                        example);
}

// Over a bracket [...] and what it holds, unchecked.
void Parser::skip_brackets() {
    // Expects to start at the opening bracket. In [a[1], 2] the depth goes 1, 2, 1, 0, and the
    // bracket that brings it to 0 is passed as well.
    int depth = 0;
    while (!at(Tok::end_of_text) && !at(Tok::semicolon)) {
        if (at(Tok::open_bracket)) ++depth;
        if (at(Tok::close_bracket) && --depth <= 0) {
            next();
            return;
        }
        next();
    }
}

// "in" "[" labels "]", labels = constant [ ".." constant ] { "," constant [ ".." constant ] } .
// x in [a, b..c]: the elements are constants. `left` is the name on the left, if it is one.
const Type* Parser::parse_in(const Type* a, const std::string& left) {
    Token w = cur();
    if (!is_ordinal(a) && a->kind != Kind::error)
        error_at(w, "'in' needs an ordinal value on its left");
    // The value is compared once for each element, so it is moved from the stack to a hidden place
    // in the current frame, where emit_label_test finds it by its slot.
    int t = temporary(w);
    gen_.emit(op_store_w_l, {t});
    if (sets_reported_ && !at(Tok::open_bracket)) {
        parse_simple();  // a set variable's, reported where it is declared
        return t_boolean_;
    }
    if (!expect(Tok::open_bracket)) return t_boolean_;
    // The jumps taken when an element matches. They wait here until the place that pushes true is
    // known.
    std::vector<int32_t> to_true;
    if (!at(Tok::close_bracket)) {
        do {
            Token ew = cur();
            if (at_variable_element()) {
                variables_after_in(left);
                return t_boolean_;
            }
            // A single constant is treated as a range of one, so 5 is tested as 5..5.
            ConstValue lo = parse_const_value();
            ConstValue hi = lo;
            if (accept(Tok::dot_dot)) hi = parse_const_value();
            if (panic_) return t_boolean_;
            // A constant without a type is passed over. In this loop 'continue' goes to the test
            // at the end, so the comma is still accepted and the next element is read.
            if (!lo.type || !hi.type) continue;
            if (!is_ordinal(lo.type) || !assignable(a, lo.type) || !assignable(a, hi.type)) {
                error_at(ew, "set element: " + type_name(a) + " constant expected");
                continue;
            }
            to_true.push_back(emit_label_test(t, lo.i, hi.i));
        } while (accept(Tok::comma));
    }
    expect(Tok::close_bracket);
    // Reached when no test has jumped, and at once for an empty list: pushes 0 and jumps over the
    // 1. For n in [1, 3..5] with n = 4, the first test falls through and the second jumps to the
    // 1. Either way one value is left.
    gen_.emit(op_push_int, {0});
    int32_t end = gen_.emit_jump(op_jump);
    for (int32_t h : to_true) gen_.patch_here(h);
    gen_.emit(op_push_int, {1});
    gen_.patch_here(end);
    return t_boolean_;
}

// simple = [ "+" | "-" ] term { ( "+" | "-" | "or" | "xor" ) term } .
const Type* Parser::parse_simple() {
    bool negate = false;
    Token sw = cur();
    if (at(Tok::minus) || at(Tok::plus)) {
        negate = at(Tok::minus);
        next();
        // -32768 is a constant of its own.
        if (negate && at(Tok::integer) && cur().integer() == 32768) {
            // Handled before the number is read as a factor, because parse_factor_inner refuses
            // anything above 32767.
            next();
            gen_.emit(op_push_int, {-32768});
            negate = false;
            // The literal is already on the stack as a finished factor, so parsing goes on inside
            // the term: -32768 div 2 still finds its 'div'.
            return parse_simple_rest(parse_term_rest(t_integer_));
        }
    }
    // The sign covers the whole first term: -a * b multiplies first and negates the product. A
    // plus emits nothing but still demands a number.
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

// "or" term (of simple), "and" factor (of term): the right side of a boolean one.
// The right side of a boolean 'or' or 'and', skipped at run time when the left decides.
void Parser::parse_short_circuit(Op jump, const char* word, const Token& w,
                                 const Type* (Parser::*operand)()) {
    // The jump goes between the operands, so the left value decides before the right side's code
    // runs. No combining instruction follows: at the hole's target the value is the left one if
    // the jump was taken, otherwise the right one.
    int32_t hole = gen_.emit_jump(jump);
    // The caller chooses the operand's parser to keep precedence: a term after 'or', a factor
    // after 'and'.
    const Type* b = (this->*operand)();
    if (b->kind != Kind::boolean && b->kind != Kind::error) {
        error_at(w, std::string("'") + word +
                        "' needs two booleans or two integers, found boolean and " + type_name(b));
    }
    gen_.patch_here(hole);
}

// simple = [ "+" | "-" ] term { ( "+" | "-" | "or" | "xor" ) term } .  (the braces)
const Type* Parser::parse_simple_rest(const Type* a) {
    for (;;) {
        Tok k = cur().kind;
        if (k != Tok::plus && k != Tok::minus && k != Tok::kw_or && k != Tok::kw_xor) return a;
        Token w = cur();
        next();
        // Only a boolean left side is short-circuited; between integers 'or' works on bits and
        // needs both values, so it goes through binary, as does 'xor'. The result stays boolean,
        // so a is left unchanged for the next operator.
        if (k == Tok::kw_or && a->kind == Kind::boolean) {
            parse_short_circuit(op_or_else, "or", w, &Parser::parse_term);
            continue;
        }
        const Type* b = parse_term();
        // The result becomes the next left operand, which groups from the left: 10 - 4 - 3 is 6 -
        // 3.
        a = binary(k, a, b, w);
    }
}

// term = factor { ( "*" | "/" | "div" | "mod" | "and" | "shl" | "shr" ) factor } .  (the braces)
const Type* Parser::parse_term_rest(const Type* a) {
    for (;;) {
        Tok k = cur().kind;
        if (k != Tok::star && k != Tok::slash && k != Tok::kw_div && k != Tok::kw_mod &&
            k != Tok::kw_and && k != Tok::kw_shl && k != Tok::kw_shr) {
            return a;
        }
        Token w = cur();
        next();
        if (k == Tok::kw_and && a->kind == Kind::boolean) {
            parse_short_circuit(op_and_then, "and", w, &Parser::parse_factor);
            continue;
        }
        const Type* b = parse_factor();
        // Groups from the left as well: 100 div 10 mod 3 is 10 mod 3, which gives 1.
        a = binary(k, a, b, w);
    }
}

// Both operands are already emitted, a under b. Picks the conversions and the operation for their
// types and returns the result's type; when the types do not fit it reports once and emits
// nothing.
const Type* Parser::binary(Tok k, const Type* a, const Type* b, const Token& w) {
    if (a->kind == Kind::error || b->kind == Kind::error) return t_error_;
    std::string op = describe(k);
    auto mismatch = [&]() {
        std::string hint;
        if (k == Tok::plus &&
            ((is_stringish(a) && is_number(b)) || (is_number(a) && is_stringish(b)))) {
            hint =
                ": to write both, give them as two items with a comma between (str turns a "
                "number into a string)";
        }
        error_at(w, op + " cannot combine " + type_name(a) + " and " + type_name(b) + hint);
        return t_error_;
    };
    bool ints = a->kind == Kind::integer && b->kind == Kind::integer;
    switch (k) {
        case Tok::plus:
            if (is_stringish(a) && is_stringish(b)) {
                // A character has to become a string before op_concat. Which operation does that
                // depends on where it lies: both operands, the lower one or the top one.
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
            // A plus that does not join strings is arithmetic and shares the tests of minus and
            // star.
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
                // Unlike the cases above, both operands may be integers here: 7 / 2 converts both
                // and gives a real.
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
            // Boolean 'and' and 'or' with a boolean on the left have gone to parse_short_circuit,
            // so just 'xor' is left. Booleans are pushed as 0 and 1, so the integer operation
            // serves: 1 xor 1 is 0.
            if (a->kind == Kind::boolean && b->kind == Kind::boolean && k == Tok::kw_xor) {
                gen_.emit(op_xor_i);
                return t_boolean_;
            }
            return mismatch();
        default:
            return mismatch();
    }
}

// factor = ... .  (one level deeper, but for a bracket; parse_factor_inner reads it)
const Type* Parser::parse_factor() {
    // A bracket is one level: its expression counts it. Signs and 'not' count here.
    if (at(Tok::open_paren)) return parse_factor_inner();
    if (!deeper("expression nested too deeply")) return t_error_;
    const Type* t = parse_factor_inner();
    --depth_;
    return t;
}

// factor = number | string | variable | name [ "(" arguments ")" ] | "(" expression ")"
//        | "not" factor | ( "+" | "-" ) factor | ordinal-type-name "(" expression ")" .
const Type* Parser::parse_factor_inner() {
    Token w = cur();
    switch (cur().kind) {
        case Tok::integer: {
            int64_t v = cur().integer();
            if (v > 32767) {
                error("integer constant out of range (-32768 to 32767)" +
                      (real_wanted_
                           ? ": a real is written with a point, " + std::to_string(v) + ".0"
                           : std::string()));
                // After the error a valid constant is still pushed, so the expression goes on as
                // an integer.
                v = 0;
            }
            next();
            gen_.emit(op_push_int, {int32_t(v)});
            return t_integer_;
        }
        case Tok::real: {
            Real r;
            if (real_constant_from_text(cur().text(), r) != RealParse::ok)
                error("real constant out of range");
            next();
            gen_.emit(op_push_real, {gen_.real_constant(r)});
            return t_real_;
        }
        case Tok::string: {
            std::string s = std::string(cur().text());
            next();
            // A literal of one character has type char and is pushed as its code; assignments and
            // joins turn it into a string where one is needed. An empty literal stays a string.
            if (s.size() == 1) {
                // The cast to an unsigned byte keeps codes above 127 positive: byte 0xE9 pushes
                // 233, not -23.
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
            if (negate && at(Tok::integer) && cur().integer() == 32768) {
                next();
                gen_.emit(op_push_int, {-32768});
                return t_integer_;
            }
            // This sign covers one factor, unlike the leading sign in parse_simple: a * -b * c
            // negates b alone. The recursion also reads repeated signs, with parse_factor counting
            // the depth.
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
                // Booleans need an operation of their own: turning over the bits of 1 gives -2,
                // which is not false.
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
            // After a set variable's error, its values give none of their own.
            if (sets_reported_) {
                skip_brackets();
                return t_error_;
            }
            syntax_error("a set [...] can only follow 'in'");
            return t_error_;
        default:
            if (take_reserved_as_name()) return parse_name_factor();
            syntax_error("expected a value, found " + describe(cur()));
            return t_error_;
    }
}

// factor = variable | name [ "(" arguments ")" ] | ordinal-type-name "(" expression ")" .
const Type* Parser::parse_name_factor() {
    Token w = cur();
    std::string name = std::string(cur().text());
    next();
    Symbol* s = find(name);
    // An unknown name before a bracket is treated as a call, so unknown_call handles it together
    // with its arguments.
    if (!s && at(Tok::open_paren)) {
        unknown_call(w, name);
        return t_error_;
    }
    if (!s) s = unknown(w, name);
    switch (s->kind) {
        case SymKind::constant: {
            const ConstValue& v = s->value;
            const Type* t = v.type ? v.type : t_error_;
            // Constants are pushed as values and take no place in memory. The last branch serves
            // the ordinals, and also a constant without a valid type.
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
            // Tested before load, which has no way to put a file on the stack as a value.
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
            // A null result type marks a procedure. It is known only after the call has been read,
            // so its arguments are already passed when the error is given.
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
            // Only an ordinal type's name with a bracket after it is a cast; otherwise arguments,
            // if there are some, are skipped with the error.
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
            // Ordinals lie on the stack as plain numbers, so integer('A') emits nothing. From an
            // integer to a one-byte type the low eight bits are kept: char(321) is 321 and 255,
            // which is 65, 'A'.
            if (is_byte(to) && from->kind == Kind::integer) {
                gen_.emit(op_push_int, {255});
                gen_.emit(op_and_i);
            }
            return to;
        }
    }
    return t_error_;
}

}  // namespace runner::checker
