// Statements.
#include "parser_internal.h"

namespace runner::checker {

// compound = "begin" statement { ";" statement } "end" .
// `owner_column`: the column of the statement it is part of (0 for a body's), which its own
// statements are expected to stand right of.
void Parser::parse_compound(int owner_column) {
    Token begin = cur();
    expect(Tok::kw_begin);
    parse_block_rest(begin, owner_column);
}

// compound = "begin" statement { ";" statement } "end" .  (after its "begin")
void Parser::parse_block_rest(const Token& begin, int owner_column) {
    Outdent outdent{owner_column};
    parse_statement_list(Tok::kw_end, nullptr, owner_column > 0 ? &outdent : nullptr);
    if (accept(Tok::kw_end)) {
        if (outdent.found.kind != Tok::end_of_text) unclosed_ = {outdent.found, begin};
        return;
    }
    // The text ends just after a compound statement or a case with an 'else' where a statement
    // stood left of the ones before it: the 'end' taken for this block's was that one's own,
    // and the statement was meant after it.
    if (unclosed_.line() > 0 && (at(Tok::dot) || at(Tok::end_of_text))) {
        error_at(unclosed_.at, unclosed_.message());
        return;
    }
    error("expected 'end' (to close the 'begin' on line " + std::to_string(begin.line) +
          "), found " + describe(cur()));
}

std::string Parser::Unclosed::message() const {
    return "expected 'end' (to close the " + describe(opener.kind) + " on line " +
           std::to_string(opener.line) + ") before this statement";
}

// compound = "begin" statement { ";" statement } "end" .  (a block's)
// A body's 'begin' ... 'end' (of the procedure named, or of the main program). Statements
// where the 'begin' should be are read as the body, with the one error that says so.
bool Parser::parse_body(const std::string* procedure) {
    if (at(Tok::kw_begin)) {
        unbegun_body_ = {};  // a body's own statements only
        if (!procedure) {
            parse_compound();
            return true;
        }
        // Only a body read from its start with nothing wrong before can end too early.
        bool clean = errors_.empty();
        Token begin = cur();
        next();
        CompoundSeen seen{begin.column, Token{}, Token{}};
        parse_statement_list(Tok::kw_end, &seen);
        if (accept(Tok::kw_end)) {
            if (clean && unbegun_body_.word != Tok::end_of_text && statements_after_end(true)) {
                parse_after_early_end();
            }
            return true;
        }
        // The main program (the last compound statement), or the body of the routine around
        // (the first left of this 'begin'), was read as statements of this body: its 'end;'
        // belongs before that 'begin'.
        const Token& before = level_ == 1 ? seen.last : seen.outdented;
        const Unclosed& unclosed_before =
            level_ == 1 ? seen.unclosed_before_last : seen.unclosed_before_outdented;
        if (at(Tok::dot) && before.kind == Tok::kw_begin && unclosed_before.line() > 0) {
            // The 'end' taken for the body's was that of the statement just before.
            error_at(unclosed_before.at, unclosed_before.message());
            main_in_body_ = true;
            return true;
        }
        if (at(Tok::dot) && before.kind == Tok::kw_begin) {
            std::string whose = level_ == 1 ? "the main program's 'begin'" : "this 'begin'";
            error_at(before, "expected 'end;' before " + whose + " (to close the body of '" +
                                 *procedure + "', begun on line " + std::to_string(begin.line) +
                                 ")");
            main_in_body_ = true;
            return true;
        }
        error("expected 'end' (to close the 'begin' on line " + std::to_string(begin.line) +
              "), found " + describe(cur()));
        return true;
    }
    if (!looks_like_statement()) return false;
    Token where = cur();
    error("expected 'begin' before the statements");
    parse_block_rest(where);
    return true;
}

// Just after a body's 'end': more of its statements follow (a ';' and a statement, or the
// 'else' of an 'if' whose 'then' had no 'begin'), not the '.' or the next declaration. After a
// routine's body a name starts a statement only with what follows a name in one: a misspelt
// 'begin' or 'var' there is a name too.
bool Parser::statements_after_end(bool routine) const {
    if (prev().kind != Tok::kw_end) return false;
    if (at(Tok::kw_else)) return unbegun_body_.word == Tok::kw_then;
    if (!at(Tok::semicolon)) return false;
    Token next = peek();
    if (next.kind == Tok::kw_end) return true;
    if (!routine) return starts_statement_at(next);
    if (next.kind == Tok::name) {
        Tok after = token_at(pos_ + 2).kind;
        return after == Tok::assign || after == Tok::open_paren || after == Tok::open_bracket ||
               after == Tok::dot || after == Tok::semicolon;
    }
    return next.kind != Tok::kw_begin && starts_statement_at(next);
}

// compound = "begin" statement { ";" statement } "end" .  (its statements after an "end")
// A body's 'end' with statements after it: a 'begin' is missing before it, most likely after
// the 'do', 'then' or 'else' whose statement the next ones stood level with. The statements
// after it (an 'else' first, when the 'begin' after its 'then' is missing) are read as the
// body's.
void Parser::parse_after_early_end() {
    Token end = prev();
    if (unbegun_body_.word != Tok::end_of_text) {
        error_at(unbegun_body_.line, unbegun_body_.column,
                 "expected 'begin' after this " + describe(unbegun_body_.word) +
                     ": the statements down to the 'end' on line " + std::to_string(end.line) +
                     " are its body");
    } else {
        error_at(end,
                 "this 'end' closes the main program, but statements follow it: a 'begin' "
                 "is missing before it, or the 'end' is one too many");
    }
    unbegun_body_ = {};
    if (at(Tok::kw_else)) {
        next();
        parse_statement();
        if (panic_) skip_to_statement_end();
        if (!accept(Tok::semicolon) && !at(Tok::kw_end)) {
            error_after_prev("expected ';' before " + describe(cur()));
        }
    } else {
        next();
    }
    parse_block_rest(end);
}

// After 'do', 'then' or 'else': a statement without 'begin' on a line of its own, the first of
// the statement the list is reading.
void Parser::note_body_without_begin() {
    if (at(Tok::kw_begin) || cur().line == prev().line) return;
    if (bare_body_.word == Tok::end_of_text) {
        bare_body_ = {prev().line, prev().column, cur().column, prev().kind};
    }
}

// A statement, where a declaration or 'begin' was expected: a name and what only follows a
// name in a statement, or a word that only starts one.
bool Parser::looks_like_statement() const {
    // A reserved word that a ':' or ',' follows is being declared as a name.
    if (peek().kind == Tok::colon || peek().kind == Tok::comma) return false;
    if (cur().kind == Tok::name) {
        Tok after = peek().kind;
        return after == Tok::assign || after == Tok::open_paren || after == Tok::semicolon ||
               after == Tok::open_bracket || after == Tok::kw_end;
    }
    return cur().kind != Tok::kw_begin && starts_statement();
}

bool Parser::starts_statement() const {
    return starts_statement_at(cur());
}

bool Parser::starts_statement_at(const Token& t) const {
    switch (t.kind) {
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

// statement { ";" statement } .  (up to `closer`; `seen`, when given, keeps its compound ones)
void Parser::parse_statement_list(Tok closer, CompoundSeen* seen, Outdent* outdent) {
    // The statement around this list goes on watching its own bodies after it.
    struct Keep {
        BareBody& watched;
        BareBody saved;
        ~Keep() { watched = saved; }
    } keep{bare_body_, bare_body_};
    for (;;) {
        if (at(closer)) return;
        // Declarations among the statements: read as declarations all the same, so that
        // their names are known, with the one error that says where they belong.
        if (at(Tok::kw_var) || at(Tok::kw_const) || at(Tok::kw_type)) {
            error("declarations come before the 'begin': move this " + describe(cur()) +
                  " section above it");
            Tok k = cur().kind;
            bool was = panic_;
            panic_ = true;  // what the section itself finds is not reported
            next();
            if (k == Tok::kw_var) {
                parse_var_section();
            } else if (k == Tok::kw_const) {
                parse_const_section();
            } else {
                parse_type_section();
            }
            panic_ = was;
            continue;
        }
        // A procedure here means the body's 'end' is missing: the caller says so.
        if (at(Tok::kw_procedure) || at(Tok::kw_function)) return;
        if (seen && at(Tok::kw_begin)) {
            seen->last = cur();
            seen->unclosed_before_last = unclosed_;
            if (seen->outdented.kind != Tok::kw_begin && cur().column <= seen->column) {
                seen->outdented = cur();
                seen->unclosed_before_outdented = unclosed_;
            }
        }
        bare_body_.word = Tok::end_of_text;
        unclosed_ = {};
        if (outdent) {
            // The first statement sets the list's column; one left of it, and level with the
            // statement around or left of that, is kept.
            if (outdent->first_column == 0) {
                outdent->first_column = cur().column;
            } else if (outdent->found.kind == Tok::end_of_text &&
                       cur().column < outdent->first_column &&
                       cur().column <= outdent->owner_column) {
                outdent->found = cur();
            }
        }
        int saved_column = statement_column_;
        statement_column_ = cur().column;
        parse_statement();
        statement_column_ = saved_column;
        if (panic_) skip_to_statement_end();
        if (accept(Tok::semicolon)) {
            // The next statement level with a body that has no 'begin': it was meant inside.
            if (bare_body_.word != Tok::end_of_text && cur().column == bare_body_.body_column &&
                starts_statement()) {
                unbegun_body_ = bare_body_;
            }
            bare_body_.word = Tok::end_of_text;
            continue;
        }
        if (at(closer)) return;
        // A statement that read the ';' before this one (a 'case' whose 'end' is missing).
        if (prev().kind == Tok::semicolon && starts_statement()) continue;
        if (at(Tok::end_of_text) || at(Tok::dot) || at(Tok::kw_end) || at(Tok::kw_until)) return;
        if (starts_statement()) {
            error_after_prev("expected ';' before " + describe(cur()));
            continue;
        }
        if (at(Tok::kw_else) && prev().kind == Tok::semicolon) {
            error_at(prev(),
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

// statement = [ simple-statement | compound | if | while | repeat | for | case | with ] .
void Parser::parse_statement() {
    if (!deeper("statements nested too deeply")) return;
    gen_.set_line(cur().line);
    Tok after = peek().kind;
    if (after == Tok::assign || after == Tok::open_bracket || after == Tok::dot) {
        take_reserved_as_name();
    }
    // What a call or an assignment has after its name needs no look at the words (the usual
    // case, kept quick).
    if (at(Tok::name) && after != Tok::assign && after != Tok::open_paren &&
        after != Tok::open_bracket && (after != Tok::semicolon || at_routine_end()) &&
        after != Tok::kw_end && after != Tok::kw_else && after != Tok::kw_until &&
        take_misspelt_statement_word() == Tok::kw_end) {
        --depth_;
        return;  // the empty statement, before the 'end' it was meant to be
    }
    switch (cur().kind) {
        case Tok::kw_begin:
            parse_compound(statement_column_);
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
            if (!labels_reported_) error(labels_message);
            labels_reported_ = true;
            panic_ = true;
            break;
        case Tok::integer:
            // A label before a statement: 10: ...
            if (peek().kind == Tok::colon) {
                if (!labels_reported_) error(labels_message);
                labels_reported_ = true;
                next();
                next();
                --depth_;
                parse_statement();
                return;
            }
            break;
        default:
            break;  // the empty statement
    }
    --depth_;
}

// In a routine's body, a name and ';' where its 'end;' stands: the next declaration or a body
// follows ('ned;').
bool Parser::at_routine_end() const {
    if (level_ == 0 || peek().kind != Tok::semicolon) return false;
    switch (token_at(pos_ + 2).kind) {
        case Tok::kw_begin:
        case Tok::kw_procedure:
        case Tok::kw_function:
        case Tok::kw_var:
        case Tok::kw_const:
        case Tok::kw_type:
            return true;
        default:
            return false;
    }
}

// An unknown name where a statement starts (parse_statement has seen it), a letter or two from
// a word that starts one, and followed by what no call or assignment has ('whle n > 0 do',
// 'ned.', a routine's 'ned;'): reported once with the word meant, and taken for it. Gives the
// word's kind, or end_of_text.
Tok Parser::take_misspelt_statement_word() {
    static constexpr const char* words[] = {"while", "if",   "for",  "repeat",
                                            "case",  "with", "begin"};
    static constexpr Tok kinds[] = {Tok::kw_while, Tok::kw_if,   Tok::kw_for,  Tok::kw_repeat,
                                    Tok::kw_case,  Tok::kw_with, Tok::kw_begin};
    std::string name(cur().text());
    Tok after = peek().kind;
    std::string meant;
    Tok kind = Tok::end_of_text;
    if (after == Tok::dot || after == Tok::end_of_text || at_routine_end()) {
        static constexpr const char* end_word[] = {"end"};
        meant = nearest_word(name, end_word);
        kind = Tok::kw_end;
    } else {
        meant = nearest_word(name, words);
        // A word of two or three letters ('if', 'for') is not guessed from a shorter name ('i',
        // 'fo'): too many names are that near.
        if (meant.size() <= 3 && name.size() < meant.size()) meant.clear();
        for (size_t i = 0; i < std::size(words); ++i) {
            if (meant == words[i]) kind = kinds[i];
        }
    }
    if (meant.empty() || find(name)) return Tok::end_of_text;
    error("'" + name + "' is not a word of the language: did you mean '" + meant + "'?");
    current_token().kind = kind;
    return kind;
}

// with = "with" variable { "," variable } "do" statement .
// with r1, r2 do statement: the fields of each record are names in the statement. A record
// at a fixed place gives its fields fixed places; any other has its address kept in the
// frame, as a var parameter's is.
void Parser::parse_with() {
    next();
    size_t scopes = scopes_.size();
    do {
        Token w = cur();
        if (!at(Tok::name)) {
            syntax_error("expected a record variable, found " + describe(cur()));
            break;
        }
        Symbol* s = find(std::string(cur().text()));
        if (!s) {
            next();
            s = unknown(w, std::string(w.text()));
            continue;
        }
        if (s->kind != SymKind::variable) {
            error_at(w, "'" + std::string(w.text()) + "' is not a record variable");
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
    if (!panic_) {
        note_body_without_begin();
        parse_statement();
    }
    scopes_.resize(scopes);
}

// expression .  (the condition of "if", "while" or "until": a boolean)
void Parser::parse_condition(const char* what) {
    Token w = cur();
    const Type* t = parse_expression();
    // Catches 'if x := 1 then', where the expression has ended at x. Without it the caller would
    // complain about a missing 'then' or 'do'.
    if (at(Tok::assign)) {
        syntax_error("':=' assigns: to compare, write '='");
        return;
    }
    if (t->kind != Kind::boolean && t->kind != Kind::error) {
        error_at(w, std::string("the condition of '") + what + "' must be boolean, found " +
                        type_name(t));
    }
}

// if = "if" expression "then" statement [ "else" statement ] .
void Parser::parse_if() {
    next();
    parse_condition("if");
    if (panic_) return;
    expect(Tok::kw_then);
    if (panic_) return;
    int32_t skip = gen_.emit_jump(op_jump_false);
    note_body_without_begin();
    parse_statement();
    if (at(Tok::kw_else)) {
        next();
        int32_t over = gen_.emit_jump(op_jump);
        gen_.patch_here(skip);
        note_body_without_begin();
        parse_statement();
        gen_.patch_here(over);
    } else {
        gen_.patch_here(skip);
    }
}

// while = "while" expression "do" statement .
void Parser::parse_while() {
    int line = cur().line;
    next();
    int32_t top = gen_.here();
    parse_condition("while");
    if (panic_) return;
    expect(Tok::kw_do);
    if (panic_) return;
    int32_t exit = gen_.emit_jump(op_jump_false);
    loops_.push_back({});
    loops_.back().continue_target = top;
    note_body_without_begin();
    parse_statement();
    gen_.set_line(line);  // the jump back is the loop's, not its last statement's (stepping)
    gen_.emit(op_jump_back, {top});
    gen_.patch_here(exit);
    end_loop();
}

// Patches each 'break' to the current position, so it has to be called when the loop's last
// instruction is out and before anything behind it is emitted.
void Parser::end_loop() {
    for (int32_t hole : loops_.back().breaks) gen_.patch_here(hole);
    loops_.pop_back();
}

// repeat = "repeat" statement { ";" statement } "until" expression .
void Parser::parse_repeat() {
    Token begin = cur();
    next();
    int32_t top = gen_.here();
    loops_.push_back({});
    parse_statement_list(Tok::kw_until);
    if (!accept(Tok::kw_until)) {
        syntax_error("expected 'until' (to close the 'repeat' on line " +
                     std::to_string(begin.line) + "), found " + describe(cur()));
        // Only the entry is removed: the message already reported stands for this loop, and no
        // ending is emitted for it.
        loops_.pop_back();
        return;
    }
    gen_.set_line(prev().line);
    // A 'continue' lands on the condition and not at the top, since the 'until' test still decides
    // whether there is another turn.
    for (int32_t hole : loops_.back().continues) gen_.patch_here(hole);
    parse_condition("until");
    // The backward jump is the break check: until false goes back to the top.
    int32_t done = gen_.emit_jump(op_jump_true);
    gen_.emit(op_jump_back, {top});
    gen_.patch_here(done);
    end_loop();
}

// for = "for" name ":=" expression ( "to" | "downto" ) expression "do" statement .
void Parser::parse_for() {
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
    bool fast =
        var.direct && var.type->kind == Kind::integer && (var.level == 0 || var.level == level_);
    bool plain = var.direct && is_ordinal(var.type);
    if (plain) store(var);
    Token ew = cur();
    const Type* et = parse_expression();
    if (plain) coerce(var.type, et, ew, "end value");
    gen_.emit(op_store_w_l, {limit});
    expect(Tok::kw_do);
    if (panic_) return;
    note_body_without_begin();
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
    gen_.set_line(vw.line);  // the step is the loop's, not its last statement's (stepping)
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

// A jump, its target still a hole, taken when the ordinal in the frame's slot lies in lo..hi
// (a case label, an element of a set); gives the hole.
int32_t Parser::emit_label_test(int slot, int64_t lo, int64_t hi) {
    if (lo == hi) {
        gen_.emit(op_case_eq_l, {slot, int32_t(lo), -1});
    } else {
        gen_.emit(op_case_range_l, {slot, int32_t(lo), int32_t(hi), -1});
    }
    // The hole is the last operand of either instruction, so it lies one place before the next
    // free position.
    return gen_.here() - 1;
}

// case = "case" expression "of" { labels ":" statement ";" } [ "else" statements ] "end" .
void Parser::parse_case() {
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
        if (at_statement_not_label()) {
            // The 'end' is missing: the statements after the case go on in the list around it.
            error("expected 'end' (to close the 'case' on line " + std::to_string(cw.line) +
                  ") before this statement");
            for (int32_t h : to_end) gen_.patch_here(h);
            return;
        }
        std::vector<int32_t> to_arm;
        do {
            Token lw = cur();
            ConstValue lo = parse_const_value();
            ConstValue hi = lo;
            if (accept(Tok::dot_dot)) hi = parse_const_value();
            if (panic_) break;
            if (!lo.type || !hi.type) continue;
            if (!assignable(st, lo.type) || !assignable(st, hi.type) || !is_ordinal(lo.type)) {
                error_at(lw,
                         "case label: " + type_name(st) + " expected, found " + type_name(lo.type));
                continue;
            }
            for (auto& [a, b] : seen) {
                if (lo.i <= b && hi.i >= a) error_at(lw, "this case label is already used");
            }
            seen.push_back({lo.i, hi.i});
            to_arm.push_back(emit_label_test(sel, lo.i, hi.i));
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
    // A statement after 'else' left of the ones before it and level with the 'case' or left
    // of it was likely meant after the case: kept, to be named if the 'end' around the case
    // turns out missing.
    Outdent outdent{cw.column};
    if (accept(Tok::kw_else)) parse_statement_list(Tok::kw_end, nullptr, &outdent);
    if (!accept(Tok::kw_end)) {
        syntax_error("expected 'end' (to close the 'case' on line " + std::to_string(cw.line) +
                     "), found " + describe(cur()));
    }
    if (outdent.found.kind != Tok::end_of_text) unclosed_ = {outdent.found, cw};
    for (int32_t h : to_end) gen_.patch_here(h);
}

// Where a case label belongs: a statement (a word that starts one, a name with ':=', or a
// variable's, procedure's or built-in's name that no ':' or ',' of a label follows).
bool Parser::at_statement_not_label() {
    if (!at(Tok::name)) return starts_statement_at(cur());
    Tok after = peek().kind;
    if (after == Tok::assign) return true;
    if (after == Tok::colon || after == Tok::comma || after == Tok::dot_dot) return false;
    Symbol* s = find(std::string(cur().text()));
    if (!s || s->kind == SymKind::constant || s->kind == SymKind::type) return false;
    return s->kind != SymKind::builtin || std::string_view(s->builtin->name) != "chr";
}

// simple-statement = variable ":=" expression | name [ "(" arguments ")" ] .
// An assignment or a procedure call.
void Parser::parse_simple_statement() {
    Token w = cur();
    std::string name = std::string(cur().text());
    next();
    Symbol* s = find(name);
    if (!s) {
        if (at(Tok::assign) || at(Tok::open_bracket) || at(Tok::dot)) {
            s = unknown(w, name);
        } else {
            unknown_call(w, name);
            return;
        }
    }
    switch (s->kind) {
        case SymKind::variable: {
            Ref r = parse_designator(*s);
            if (panic_) return;
            if (!accept(Tok::assign)) {
                Tok after = peek().kind;
                if ((at(Tok::plus) || at(Tok::minus) || at(Tok::star) || at(Tok::slash)) &&
                    after == Tok::equal) {
                    std::string op = describe(cur().kind);
                    op = op.substr(1, op.size() - 2);
                    syntax_error("'" + op + "=' is not in this language: write '" + name +
                                 " := " + name + " " + op + " ...'");
                } else if ((at(Tok::plus) || at(Tok::minus)) && after == cur().kind) {
                    std::string op = at(Tok::plus) ? "+" : "-";
                    syntax_error("'" + name + op + op + "' is not in this language: write '" +
                                 name + " := " + name + " " + op + " 1'");
                } else if (at(Tok::equal)) {
                    syntax_error("expected ':=' to assign (a single '=' compares)");
                } else {
                    syntax_error("expected ':=' after '" + name + "', found " + describe(cur()));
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
                error_at(w, "'" + name + "' is a procedure or function, not a variable");
                panic_ = true;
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

void Parser::assign_to(Ref& r, const Token& w) {
    if (!r.writable) error_at(w, "'" + std::string(w.text()) + "' cannot be changed here");
    if (r.type->kind == Kind::text) {
        std::string f(w.text());
        error_at(w,
                 "a text file cannot be assigned: open it by a file's name, as in "
                 "open_for_reading(" +
                     f + ", 'name.txt')");
        panic_ = true;  // what it was given is no second error
        return;
    }
    prepare_store(r);
    assign_value(r, w);
}

void Parser::assign_value(Ref& r, const Token& w) {
    Token vw = cur();
    bool was = real_wanted_;
    real_wanted_ = r.type->kind == Kind::real;
    const Type* vt = parse_expression();
    real_wanted_ = was;
    if (panic_) return;
    if (!assignable(r.type, vt)) {
        std::string hint;
        if (r.type->kind == Kind::integer && vt->kind == Kind::real) {
            hint =
                ": '/' always gives a real; use 'div' to divide whole numbers, or round(...) "
                "or trunc(...)";
        }
        error_at(vw, "cannot assign " + type_name(vt) + " to '" + std::string(w.text()) + "' (" +
                         type_name(r.type) + ")" + hint);
        return;
    }
    convert(r.type, vt);
    store(r);
}

}  // namespace runner::checker
