// The built-in procedures and functions: their table and the forms it points to.
#include <algorithm>
#include <cstring>

#include "parser_internal.h"

namespace runner::checker {

// arguments = argument { "," argument } .  (in their brackets)
// Arguments in parentheses, each checked by `each`; gives how many there were.
int Parser::parse_args(const std::function<void(int, const Token&)>& each) {
    // The count goes to `each` as a position starting at 0 and rises after the callback whether or
    // not that argument was good, so a wrong type does not also show up as a wrong count.
    int n = 0;
    // Without an opening parenthesis nothing is consumed and the count is 0. Whether that is
    // allowed is left to the caller's want_count: halt may stand alone, chr may not.
    if (!accept(Tok::open_paren)) return 0;
    // A built-in's arguments are not the value a real variable is given.
    bool was = real_wanted_;
    real_wanted_ = false;
    // The test comes last, so after '(' the callback runs at least once: empty brackets are not
    // read as a call with no arguments, and the callback meets the ')' itself.
    do {
        if (panic_) break;
        each(n, cur());
        ++n;
    } while (accept(Tok::comma));
    // Leaving the loop through panic_ also comes past here. The setting belongs to the expression
    // around the call, which would otherwise go on with the value meant for the arguments.
    real_wanted_ = was;
    end_of_arguments();
    return n;
}

// Reports a count outside lo..hi, both ends included, at the name of the built-in. It stays silent
// while panic_ is set, because the arguments were then not read to their end and the count means
// nothing.
void Parser::want_count(const Token& w, int found, int lo, int hi) {
    if (panic_ || (found >= lo && found <= hi)) return;
    std::string wanted =
        lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi);
    // The plural follows the upper bound: with 0 to 1 the message reads "takes 0 to 1 argument,
    // found 2", with 3 to 3 it reads "takes 3 arguments, found 2".
    error_at(w, "'" + std::string(w.text()) + "' takes " + wanted + " argument" +
                    (hi == 1 ? "" : "s") + ", found " + std::to_string(found));
}

// An argument of a fixed type (converted when it may be).
void Parser::arg_of(const Type* t, const Token& aw, const Token& callee, int n) {
    // The argument's code is laid down here, before its type is looked at, so that a conversion
    // emitted below works on the value just computed.
    const Type* a = parse_expression();
    std::string which =
        "argument " + std::to_string(n + 1) + " of '" + std::string(callee.text()) + "'";
    // n starts at 0 and the message at 1: n = 2 in a call of copy gives "argument 3 of 'copy'".
    // Reals are handled here because an integer is accepted and converted in place; other types go
    // through coerce.
    if (t == t_real_) {
        // An expression that already failed has the error kind and passes without a second
        // message.
        if (!is_number(a) && a->kind != Kind::error) {
            error_at(aw, which + ": a number expected, found " + type_name(a));
        } else if (a->kind == Kind::integer) {
            gen_.emit(op_int_to_real);
        }
        return;
    }
    coerce(t, a, aw, which);
}

// The standard text files by name, where the listing declares nothing of that name: input for
// reading, output for writing, both the console.
bool Parser::at_standard_file(bool writing) {
    if (!at(Tok::name)) return false;
    std::string_view n = cur().text();
    if (n != "input" && n != "output") return false;
    // The predefined variable, not one the listing declares of that name.
    const Symbol* s = find(std::string(n));
    // The name alone does not decide. A symbol declared inside a procedure fails the level test,
    // and one of the main program is told apart by its offset, so a listing's own 'output' is
    // treated as an ordinary variable.
    if (!s || s->level != 0 || (s->offset != input_address && s->offset != output_address))
        return false;
    // The two sides are equal exactly when the direction is wrong: write(input, x) gives true ==
    // true, read(output, x) gives false == false. With write(output, x) they differ and nothing is
    // reported.
    if ((n == "input") == writing) {
        error(writing ? "'input' is the keyboard, to read from: write to 'output'"
                      : "'output' is the screen, to write to: read from 'input'");
    }
    // The name is consumed and true returned after the message too, so the caller does not go on
    // to parse the same name as an item.
    next();
    return true;
}

// A text variable as the first argument: selects it for the reads and writes that follow.
bool Parser::file_first_argument(bool writing) {
    if (at_standard_file(writing)) {
        gen_.emit_builtin(Builtin::select_console);
        return true;
    }
    // Up to the next() below nothing is consumed, so after false the caller can parse the same
    // token as its first item. The test looks at the declared type of the name, before a
    // designator is read.
    if (!at(Tok::name)) return false;
    Symbol* s = find(std::string(cur().text()));
    if (!s || s->kind != SymKind::variable || s->type->kind != Kind::text) return false;
    next();
    Ref r = parse_designator(*s);
    // select_file works on the variable's address, so the code that produces it has to come first.
    materialize(r);
    gen_.emit_builtin(Builtin::select_file);
    return true;
}

// A text variable argument (open, close, eof): its address.
void Parser::text_argument(const Token& aw, const Token& callee) {
    Ref r;
    if (!parse_variable_argument(r,
                                 "'" + std::string(callee.text()) + "' needs a text file variable"))
        return;
    // The address is produced before the type is checked. A wrong type adds an error, and a
    // program with errors is not a complete one, so the code already laid down does no harm.
    materialize(r);
    if (r.type->kind != Kind::text && r.type->kind != Kind::error) {
        error_at(aw, "'" + std::string(callee.text()) + "' needs a text file variable, found " +
                         type_name(r.type));
    }
}

// factor = name [ "(" arguments ")" ] .  (a built-in's name; a statement's too)
// A built-in call: the table's entry says how it is read (a plain call, or a form of its own).
const Type* Parser::parse_builtin(const BuiltinEntry& e, const Token& w) {
    // This comes before the call is read, whichever way it is read, so a form does not have to
    // think of the screen flag itself.
    if (e.screen) screen();
    // A form is a pointer to a member function, called on this parser with the table entry, which
    // lets one form serve several built-ins. The returned type is null where the call gives no
    // value.
    return e.form ? (this->*e.form)(e, w) : plain_call(e, w);
}

// Turns the table's result column into the parser's own type object. A null pointer means that the
// call has no value. For succ, pred, abs and sqr the table says none as well, but their forms work
// out the type from the argument and do not ask here.
const Type* Parser::result_type(Result r) const {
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

// Lays down what the table's emits column names: a run-time routine when the operation is
// op_builtin, otherwise a single instruction. op_count marks an entry with nothing to lay down, so
// calling this for such an entry is harmless.
void Parser::emit_own(const Emit& e) {
    if (e.op == op_builtin) {
        gen_.emit_builtin(e.builtin);
    } else if (e.op != op_count) {
        gen_.emit(e.op);
    }
}

// Arguments of the kinds the table lists, in parentheses (none: no parentheses read); an
// argument beyond the last is checked as the last.
const Type* Parser::plain_call(const BuiltinEntry& e, const Token& w) {
    std::string_view params = e.params;
    // With an empty list a parenthesis after the name is left unread for whoever called.
    if (!params.empty()) {
        int n = parse_args([&](int i, const Token& aw) {
            // With "ii" a third argument has i = 2, and min(2, 1) picks the last 'i' again. The
            // index stays inside the string, the extra argument is still parsed, and the count
            // below reports it. A letter other than 'b' or 's' means an integer.
            char k = params[std::min(size_t(i), params.size() - 1)];
            arg_of(k == 'b' ? t_boolean_ : k == 's' ? t_string_ : t_integer_, aw, w, i);
        });
        want_count(w, n, int(params.size()), int(params.size()));
    }
    // The arguments' code is already laid down at this point, so the operation finds their values
    // computed in the order written.
    emit_own(e.emits);
    return result_type(e.result);
}

// write and writeln: an optional file first, items with widths; writeln ends the line.
const Type* Parser::write_form(const BuiltinEntry& e, const Token& w) {
    // The table gives writeln an operation and write none, and that alone tells the two apart
    // here.
    bool line = e.emits.op != op_count;
    // Catches "write()" before the general path, which would try to parse an expression at the
    // ')'. Both brackets are consumed, so parsing goes on behind the call.
    if (!line && at(Tok::open_paren) && peek().kind == Tok::close_paren) {
        error_at(w, "'write' needs something to write");
        next();
        next();
        return nullptr;
    }
    // For writeln the second accept also swallows the ')' of empty brackets, and the condition is
    // then false: "writeln()" goes to the else branch just like a bare "writeln".
    if (accept(Tok::open_paren) && !(line && accept(Tok::close_paren))) {
        if (!file_first_argument(true)) {
            // The target has to be selected before the first item's code, because the items do not
            // say where they write. file_first_argument consumed nothing, so the same token starts
            // the first item.
            gen_.emit_builtin(Builtin::select_console);
            // With a file and nothing behind it, as in writeln(f), neither branch parses an item
            // and only the line end is written to f.
            parse_write_item(w);
        } else if (!at(Tok::close_paren)) {
            expect(Tok::comma);
            if (!panic_) parse_write_item(w);
        }
        while (!panic_ && accept(Tok::comma)) parse_write_item(w);
        end_of_arguments();
    } else {
        gen_.emit_builtin(Builtin::select_console);
        // Reached by a bare "write"; empty brackets after write were dealt with at the top.
        if (!line) error_at(w, "'write' needs something to write");
    }
    // The line end follows the items. For write the entry holds no operation and nothing is laid
    // down.
    emit_own(e.emits);
    return nullptr;
}

// read and readln: an optional file first, then variables; readln passes the line end.
const Type* Parser::read_form(const BuiltinEntry& e, const Token& w) {
    bool line = e.emits.op != op_count;
    // Tells whether a variable was asked for, which read insists on and readln does not: read(f)
    // leaves it false and is reported below, readln(f) is fine.
    bool any = false;
    if (accept(Tok::open_paren) && !(line && accept(Tok::close_paren))) {
        if (!file_first_argument(false)) {
            gen_.emit_builtin(Builtin::select_console);
            parse_read_item(w);
            any = true;
        } else if (!at(Tok::close_paren)) {
            expect(Tok::comma);
            if (!panic_) parse_read_item(w);
            // Set even when the comma was missing and the item was skipped, so that one mistake
            // does not also give the message that a variable is needed.
            any = true;
        }
        while (!panic_ && accept(Tok::comma)) parse_read_item(w);
        end_of_arguments();
    } else {
        gen_.emit_builtin(Builtin::select_console);
    }
    if (line) {
        // Passing the line end comes after the variables' reads, so readln(a, b) takes both values
        // from the input before it drops the rest of the line.
        emit_own(e.emits);
    } else if (!any) {
        error_at(w, "'read' needs a variable to read into");
    }
    return nullptr;
}

// eof and eoln: of a file in parentheses, or of the console. They leave the file the reads
// and writes use alone: an eof inside a write's item does not change where the write goes.
const Type* Parser::file_test_form(const BuiltinEntry& e, const Token& w) {
    bool of_file = accept(Tok::open_paren);
    if (of_file) {
        Token aw = cur();
        // eof(input) is made the same as a plain eof: the flag goes back to false and no address
        // is produced. The argument false means reading, so eof(output) is reported.
        if (at_standard_file(false)) {
            of_file = false;
        } else {
            text_argument(aw, w);
        }
        expect(Tok::close_paren);
    }
    // The operand says whether a file's address was produced just before: 1 when it was, 0 for the
    // console. The two must agree, or the routine would look for an address that is not there.
    gen_.emit_builtin(e.emits.builtin, {of_file ? 1 : 0});
    return result_type(e.result);
}

// Opening and closing: a text variable, then (to open) the file's name.
const Type* Parser::file_open_form(const BuiltinEntry& e, const Token& w) {
    // Here the letters in params serve for their number alone: "ts" gives 2 for the opening calls,
    // "t" gives 1 for close_file. What the arguments must be is fixed by position below.
    int want = int(std::strlen(e.params));
    int n = parse_args([&](int i, const Token& aw) {
        if (i == 0) {
            text_argument(aw, w);
        } else {
            // Later positions are taken as strings, including ones beyond the wanted count, which
            // want_count then reports.
            arg_of(t_string_, aw, w, i);
        }
    });
    want_count(w, n, want, want);
    emit_own(e.emits);
    return nullptr;
}

// halt with an exit code, or 0.
const Type* Parser::halt_form(const BuiltinEntry& e, const Token& w) {
    int n = parse_args([&](int i, const Token& aw) { arg_of(t_integer_, aw, w, i); });
    want_count(w, n, 0, 1);
    // Keeps the rule that an exit code has been pushed when the halt code runs: halt(3) pushes 3
    // by its argument, a bare halt gets 0 here.
    if (n == 0) gen_.emit(op_push_int, {0});
    emit_own(e.emits);
    return nullptr;
}

// Joins from left to right, with one operation after each argument but the first: concat(a, b, c)
// becomes a, b, join, c, join. So no more than two strings of this call wait at a time, however
// many there are.
const Type* Parser::concat_form(const BuiltinEntry& e, const Token& w) {
    int n = parse_args([&](int i, const Token& aw) {
        arg_of(t_string_, aw, w, i);
        if (i > 0) emit_own(e.emits);
    });
    // A single argument is allowed: no join is laid down, and its value, taken as a string, is the
    // result.
    want_count(w, n, 1, 255);
    return result_type(e.result);
}

// insert(source, destination, index): the destination is a string variable.
const Type* Parser::insert_form(const BuiltinEntry& e, const Token& w) {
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
                // The declared length of the destination travels with the call, so the routine
                // knows how much fits: for a string declared with 20 characters the operand is 20.
                // The 255 above remains only where no good destination was found, which is an
                // error.
                max_length = r.type->max_length;
            }
        } else {
            // Position 0 is the string to insert; position 2 is the index, and positions beyond it
            // are also read as integers until the count is reported.
            arg_of(i == 0 ? t_string_ : t_integer_, aw, w, i);
        }
    });
    want_count(w, n, 3, 3);
    gen_.emit_builtin(e.emits.builtin, {max_length});
    return nullptr;
}

// str(value[:width[:decimals]], string variable): the value as write would write it.
const Type* Parser::str_form(const BuiltinEntry&, const Token& w) {
    // The brackets are read by hand and not through parse_args, because the colons after the value
    // belong to this argument and are not separate ones.
    if (!expect(Tok::open_paren)) return nullptr;
    Token aw = cur();
    const Type* t = parse_expression();
    // A value that already failed counts as a number here, so it gives no second message.
    bool number = is_number(t) || t->kind == Kind::error;
    if (!number) error_at(aw, "argument 1 of 'str' must be a number, found " + type_name(t));
    bool width = false, decimals = false;
    if (accept(Tok::colon)) {
        width = true;
        arg_of(t_integer_, cur(), w, 1);
        if (accept(Tok::colon)) {
            decimals = true;
            Token dw = cur();
            arg_of(t_integer_, dw, w, 2);
            // The decimals are parsed before they are refused, which leaves the parser at the
            // comma and lets it check the string variable as well.
            if (t->kind == Kind::integer) error_at(dw, "only a real is written with decimals");
        }
    }
    bool real = t->kind == Kind::real;
    // The routine expects value, width, decimals for a real, and value, width for an integer,
    // followed by the string's address. What the call leaves out is filled in here, in that order:
    // str(x, s) with a real x pushes 17 and then -1, str(x:8, s) pushes only -1, str(n, s) with an
    // integer n pushes 0.
    if (!width) gen_.emit(op_push_int, {real ? 17 : 0});
    if (real && !decimals) gen_.emit(op_push_int, {-1});
    // Replaced by the variable's declared length below; it stays as it is only after an error.
    int max_length = 255;
    if (!panic_ && expect(Tok::comma)) {
        Token sw = cur();
        Ref r;
        if (parse_variable_argument(r, "argument 2 of 'str' must be a string variable")) {
            materialize(r);
            if (r.type->kind == Kind::string) {
                max_length = r.type->max_length;
            } else if (r.type->kind != Kind::error) {
                error_at(sw, "argument 2 of 'str' must be a string variable");
            }
        }
    }
    end_of_arguments();
    // The choice follows the type of the value, not the presence of decimals, and matches the
    // operands pushed above.
    gen_.emit_builtin(real ? Builtin::str_real : Builtin::str_int, {max_length});
    return nullptr;
}

// val(string, number variable, integer variable): the number the string holds, and 0 or the
// place of its first character that does not belong.
const Type* Parser::val_form(const BuiltinEntry&, const Token& w) {
    // Settled by the type of the second argument while the arguments are read, so the routine can
    // be chosen only after them: val(s, x, code) with a real x takes val_real.
    bool real = false;
    int n = parse_args([&](int i, const Token& aw) {
        if (i == 0) {
            arg_of(t_string_, aw, w, i);
            return;
        }
        Ref r;
        std::string message = i == 1 ? "argument 2 of 'val' must be an integer or real variable"
                                     : "argument 3 of 'val' must be an integer variable";
        if (!parse_variable_argument(r, message)) return;
        materialize(r);
        Kind k = r.type->kind;
        if (k == Kind::error) return;
        if (i == 1 && (k == Kind::integer || k == Kind::real)) {
            real = k == Kind::real;
        } else if (i != 2 || k != Kind::integer) {
            // An integer in position 2 gets past both tests. A character in position 1 ends here
            // because i is not 2, and a fourth argument does so whatever its type.
            error_at(aw, message);
        }
    });
    want_count(w, n, 3, 3);
    gen_.emit_builtin(real ? Builtin::val_real : Builtin::val_int);
    return nullptr;
}

// delete(string variable, index, count).
const Type* Parser::delete_form(const BuiltinEntry& e, const Token& w) {
    int n = parse_args([&](int i, const Token& aw) {
        if (i == 0) {
            Ref r;
            if (!parse_variable_argument(r, "argument 1 of 'delete' must be a string variable"))
                return;
            materialize(r);
            // The error kind is let through silently, since its cause has been reported.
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
const Type* Parser::inc_dec_form(const BuiltinEntry& e, const Token& w) {
    // Like str, this reads its own brackets: the code that loads the old value has to go between
    // the first argument and the second.
    if (!expect(Tok::open_paren)) return nullptr;
    Ref target;
    Token aw = cur();
    bool ok = parse_variable_argument(target, "'" + std::string(w.text()) + "' needs a variable");
    if (ok && !is_ordinal(target.type)) {
        if (target.type->kind != Kind::error)
            error_at(aw, "'" + std::string(w.text()) + "' needs an ordinal variable");
        // With ok false no load or store is laid down, but the second argument and the closing
        // bracket are still read, so mistakes in them show too.
        ok = false;
    }
    if (ok && !target.writable)
        error_at(aw, "'" + std::string(aw.text()) + "' cannot be changed here");
    if (ok) {
        prepare_store(target);
        // A target that is not direct is reached through an address, needed twice: once to load
        // the old value and once to store the new one. Duplicating it means that an index such as
        // the one in inc(a[f(i)]) is worked out once, along with its side effects.
        if (!target.direct) gen_.emit(op_dup);
        // load works on a copy, so that target still describes the place when store comes to use
        // it.
        Ref copy = target;
        load(copy);
    }
    if (accept(Tok::comma)) {
        Token nw = cur();
        arg_of(t_integer_, nw, w, 1);
    } else {
        // A missing amount is 1, pushed in the same position as a written one, so the operation
        // below is the same for both.
        gen_.emit(op_push_int, {1});
    }
    end_of_arguments();
    if (ok) {
        emit_own(e.emits);
        // Keeps the result within one byte by wrapping round: 255 + 1 = 256 becomes 0, and 0 - 1 =
        // -1 becomes 255. It has to come between the operation and the store.
        if (is_byte(target.type)) gen_.emit(op_push_int, {255}), gen_.emit(op_and_i);
        store(target);
    }
    return nullptr;
}

// The end of the loop is not known yet, so the jump goes out without a target and is kept in the
// innermost loop's list, to be filled in when that loop is finished. Outside a loop there is no
// such list, hence the check first.
const Type* Parser::break_form(const BuiltinEntry&, const Token& w) {
    if (loops_.empty()) {
        error_at(w, "'" + std::string(w.text()) + "' is only allowed inside a loop");
    } else {
        loops_.back().breaks.push_back(gen_.emit_jump(op_jump));
    }
    return nullptr;
}

// Has two cases, by whether the place to continue at is already laid down. A target of 0 or more
// is known and is jumped back to directly; a negative one still lies ahead, and the jump is kept
// with the loop like one of break.
const Type* Parser::continue_form(const BuiltinEntry&, const Token& w) {
    if (loops_.empty()) {
        error_at(w, "'" + std::string(w.text()) + "' is only allowed inside a loop");
    } else if (loops_.back().continue_target >= 0) {
        gen_.emit(op_jump_back, {loops_.back().continue_target});
    } else {
        loops_.back().continues.push_back(gen_.emit_jump(op_jump));
    }
    return nullptr;
}

// Leaves the procedure (a function gives the result assigned so far), or ends the program
// from its main block.
const Type* Parser::exit_form(const BuiltinEntry&, const Token&) {
    gen_.emit(level_ == 0 ? op_halt_program : op_ret);
    return nullptr;
}

// Reads the one argument into `a` (the error type when it is missing); gives the count.
int Parser::one_argument(const Token& w, Token& aw, const Type*& a) {
    // Set before parsing, so a call without brackets still leaves the caller a type it can look
    // at.
    a = t_error_;
    aw = cur();
    int n = parse_args([&](int i, const Token&) {
        const Type* t = parse_expression();
        // Extra arguments are parsed, and their own errors reported, but only the first one's type
        // is kept. Callers compare the count with 1 and give up on the result otherwise.
        if (i == 0) a = t;
    });
    want_count(w, n, 1, 1);
    return n;
}

// Reports the argument's type and returns the error type, so a form can return this call directly
// and the expression around it adds no further message.
const Type* Parser::wrong_argument(const Token& w, const Token& aw, const char* wanted,
                                   const Type* a) {
    error_at(aw, "'" + std::string(w.text()) + "' needs " + wanted + ", found " + type_name(a));
    return t_error_;
}

// Lays down no code of its own: the value computed for the argument is used as the integer, and
// only the type seen by the checker changes.
const Type* Parser::ord_form(const BuiltinEntry&, const Token& w) {
    Token aw;
    const Type* a;
    if (one_argument(w, aw, a) != 1 || a->kind == Kind::error) return t_error_;
    if (!is_ordinal(a)) return wrong_argument(w, aw, "an ordinal value", a);
    return t_integer_;
}

// succ and pred: a byte ordinal stays within its base type.
const Type* Parser::succ_pred_form(const BuiltinEntry& e, const Token& w) {
    Token aw;
    const Type* a;
    if (one_argument(w, aw, a) != 1 || a->kind == Kind::error) return t_error_;
    if (!is_ordinal(a)) return wrong_argument(w, aw, "an ordinal value", a);
    gen_.emit(op_push_int, {1});
    emit_own(e.emits);
    // The limits are those of the base type, not of a narrower type the argument may have, and the
    // result has the base type too. The check follows the operation, so it sees the new value:
    // stepping past hi, or below lo, is caught at run time.
    if (is_byte(a)) {
        gen_.emit(op_range_check, {a->base->lo, a->base->hi});
    }
    return a->base;
}

// chr, odd, upper_case: one argument of the kind the table names ('i' an integer, 'c' a
// character), the table's result.
const Type* Parser::typed_function_form(const BuiltinEntry& e, const Token& w) {
    Token aw;
    const Type* a;
    // A boolean function stays boolean after a wrong count: a condition gives no second
    // message.
    if (one_argument(w, aw, a) != 1) {
        return e.result == Result::boolean ? t_boolean_ : t_error_;
    }
    if (a->kind == Kind::error) return t_error_;
    // In this form the first letter of params selects the wanted kind. The comparison below is
    // exact and converts nothing.
    bool integer = e.params[0] == 'i';
    if (a->kind != (integer ? Kind::integer : Kind::character)) {
        return wrong_argument(w, aw, integer ? "an integer" : "a character", a);
    }
    emit_own(e.emits);
    return result_type(e.result);
}

// abs and sqr: of an integer an integer, of a real a real.
const Type* Parser::abs_sqr_form(const BuiltinEntry& e, const Token& w) {
    Token aw;
    const Type* a;
    if (one_argument(w, aw, a) != 1 || a->kind == Kind::error) return t_error_;
    if (a->kind == Kind::integer) {
        gen_.emit(e.emits.op);
        return t_integer_;
    }
    if (a->kind == Kind::real) {
        // The table holds the integer operation, and its real partner is chosen here. Any
        // operation other than op_abs_i is taken as a square, so another entry using this form
        // would need its own case.
        gen_.emit(e.emits.op == op_abs_i ? op_abs_r : op_sqr_r);
        return t_real_;
    }
    return wrong_argument(w, aw, "a number", a);
}

// sqrt, sin, ... : a number, taken as a real.
const Type* Parser::real_function_form(const BuiltinEntry& e, const Token& w) {
    Token aw;
    const Type* a;
    if (one_argument(w, aw, a) != 1 || a->kind == Kind::error) return t_error_;
    if (!is_number(a)) return wrong_argument(w, aw, "a number", a);
    // The routines of this form take a real, so sqrt(4) converts the 4 before the call. This also
    // holds for int, whose result is a real in spite of its name.
    if (a->kind == Kind::integer) gen_.emit(op_int_to_real);
    emit_own(e.emits);
    return t_real_;
}

// trunc and round: an integer stays as it is.
const Type* Parser::trunc_round_form(const BuiltinEntry& e, const Token& w) {
    Token aw;
    const Type* a;
    if (one_argument(w, aw, a) != 1 || a->kind == Kind::error) return t_error_;
    // No code is laid down: the argument's value is already the result.
    if (a->kind == Kind::integer) return t_integer_;
    if (a->kind != Kind::real) return wrong_argument(w, aw, "a number", a);
    emit_own(e.emits);
    return t_integer_;
}

// length: of a character 1, of a string its length.
const Type* Parser::length_form(const BuiltinEntry& e, const Token& w) {
    Token aw;
    const Type* a;
    if (one_argument(w, aw, a) != 1 || a->kind == Kind::error) return t_error_;
    if (a->kind == Kind::character) {
        // The character's own value is dropped and 1 put in its place. The argument's code stays
        // in front of it, so a function called there still runs.
        gen_.emit(op_pop);
        gen_.emit(op_push_int, {1});
        return t_integer_;
    }
    if (a->kind != Kind::string) return wrong_argument(w, aw, "a string", a);
    emit_own(e.emits);
    return t_integer_;
}

// argument = expression [ ":" expression [ ":" expression ] ] .  (of write and writeln)
void Parser::parse_write_item(const Token& w) {
    // Copied before the expression moves the parser on, so that the message for a type that cannot
    // be written points at the start of the item.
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
        // write_fixed takes value, width, decimals and write_sci takes value, width. Decimals
        // cannot be given without a width, so filling in the width is enough: write(x) pushes 17
        // and uses write_sci, write(x:8:2) pushes nothing here and uses write_fixed.
        if (!width) gen_.emit(op_push_int, {17});
        gen_.emit_builtin(decimals ? Builtin::write_fixed : Builtin::write_sci);
        return;
    }
    // The other kinds take value and width, with 0 standing for a width not given.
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
        // The expression has been reported already, so nothing is written and nothing said.
        case Kind::error:
            break;
        default:
            error_at(aw, "'" + std::string(w.text()) + "' cannot write " + type_name(t));
    }
}

// argument = variable .  (of read and readln)
void Parser::parse_read_item(const Token& callee) {
    Ref r;
    Token aw = cur();
    std::string name(callee.text());
    std::string message = "'" + name + "' reads into a variable";
    // A string literal here is usually a prompt put into the read, so the message shows the call
    // to write instead. Quotes inside the text are doubled, which makes the suggestion valid as it
    // stands: the text don't is shown as write('don''t').
    if (at(Tok::string)) {
        std::string quoted = "'";
        for (char c : aw.text()) quoted += c == '\'' ? "''" : std::string(1, c);
        message = "'" + name + "' reads into variables: write the prompt first, with write(" +
                  quoted + "')";
    }
    if (!parse_variable_argument(r, message)) return;
    if (!r.writable) error_at(aw, "'" + std::string(aw.text()) + "' cannot be changed here");
    // What the store needs, such as an address, has to be prepared before the read lays down its
    // value, because store at the end expects the value on top of it.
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
            // The declared length goes along as the operand, so the routine knows how many
            // characters the variable can hold.
            gen_.emit_builtin(Builtin::read_str, {r.type->max_length});
            break;
        case Kind::error:
            return;
        default:
            // Kinds not listed above end here, boolean among them: it can be written but not read.
            // Returning skips the store, as no value was produced.
            error_at(aw, "cannot read a value of type " + type_name(r.type));
            return;
    }
    store(r);
}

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
    {"open_for_appending",      nullptr,      &Parser::file_open_form,      Builtin::open_for_appending,      "ts",   Result::none,      false},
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
    {"random_real",             nullptr,      nullptr,                      Builtin::random_real,             "",     Result::real,      false},
    {"str",                     nullptr,      &Parser::str_form,            {},                               "",     Result::none,      false},
    {"val",                     nullptr,      &Parser::val_form,            {},                               "",     Result::none,      false},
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
    // The span takes its length from the table, so a new line there is seen without a change here.
    // The table is static, so the span and pointers to its entries stay valid as long as the
    // program runs.
    return builtin_table;
}

}  // namespace runner::checker
