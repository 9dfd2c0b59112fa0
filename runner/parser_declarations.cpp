// Symbols and memory; constants (and typed constants), variables.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "parser_internal.h"

namespace runner::checker {

// Reads the const and var sections, gives each declared name a symbol in the innermost scope, and
// evaluates constant expressions while parsing. Lookup runs from the innermost scope outwards, so
// an inner name hides an outer one. Typed constants and level 0 variables draw on one counter,
// global_next_, and initial values are written straight into the program's global memory, so space
// has to be reserved before a value is read. A ConstValue whose type is null means that no value
// could be formed, and callers test for it. Names that fail still get the type t_error_.
Symbol* Parser::find(const std::string& name) {
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
        auto f = it->symbols.find(name);
        if (f != it->symbols.end()) return &f->second;
    }
    return nullptr;
}

void Parser::declare(const Token& where, const std::string& name, const Symbol& sym) {
    if (name.empty()) return;
    auto& table = scopes_.back().symbols;
    if (table.count(name) && scopes_.size() > 1) {
        error_at(where, "'" + name + "' is declared twice here");
        return;
    }
    table[name] = sym;
    if (sym.kind == SymKind::variable) keep_variable(out_.program, where, sym, body_proc_);
}

namespace {

// Edits (a letter changed, added, left out, or two swapped) between two names, counted up to
// limit + 1.
int edits_between(std::string_view a, std::string_view b, int limit) {
    // Each edit changes the length by one at most, so a larger difference in length already
    // exceeds the limit and the table need not be filled.
    if (int(a.size()) - int(b.size()) > limit || int(b.size()) - int(a.size()) > limit) {
        return limit + 1;
    }
    // Three rows of the edit table are enough: row i being filled, `before` for i - 1 and
    // `before2` for i - 2, which only the swap case needs.
    std::vector<int> before2(b.size() + 1), before(b.size() + 1), row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) before[j] = int(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        row[0] = int(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({before[j] + 1, row[j - 1] + 1, before[j - 1] + cost});
            // Two neighbouring letters exchanged cost one edit, not two. For "wirte" and "write",
            // at i = 3 and j = 3 the letters cross, and before2[1] + 1 gives 0 + 1 = 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                row[j] = std::min(row[j], before2[j - 2] + 1);
            }
        }
        // The rows move up by exchanging storage, and the oldest becomes scratch space for the
        // next pass. The finished row is therefore in `before` when the loop ends, also when `a`
        // is empty and no pass ran.
        before2.swap(before);
        before.swap(row);
    }
    return before[b.size()];
}

}  // namespace

// The word among `words` nearest to a misspelt one (a letter or two apart), or "".
std::string Parser::nearest_word(const std::string& name, std::span<const char* const> words) {
    int limit = name.size() <= 5 ? 1 : 2;
    for (const char* w : words) {
        // The first word within the limit is returned without looking at the rest, so the order of
        // `words` decides between several candidates.
        if (edits_between(name, w, limit) <= limit) return w;
    }
    return "";
}

// ": did you mean 'writeln'?" for the nearest name known here, or "".
// With `types_only`, the nearest type's name (or 'string').
std::string Parser::nearest_known(const std::string& name, bool types_only) const {
    // Short names are too near too many others for a guess to help.
    if (name.size() < 4) return "";
    int limit = name.size() <= 5 ? 1 : 2;
    std::string best;
    int best_edits = limit + 1;
    if (types_only && edits_between(name, "string", limit) <= limit) {
        best = "string";
        best_edits = edits_between(name, "string", limit);
    }
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
        for (const auto& [known, sym] : it->symbols) {
            bool stands_for_nothing = (sym.kind == SymKind::variable && sym.type == t_error_) ||
                                      (sym.kind == SymKind::type && sym.type == t_error_) ||
                                      (sym.kind == SymKind::procedure && sym.proc < 0);
            if (stands_for_nothing || (types_only && sym.kind != SymKind::type)) continue;
            int e = edits_between(name, known, limit);
            if (e < best_edits || (e == best_edits && !best.empty() && known < best)) {
                best_edits = e;
                best = known;
            }
        }
    }
    return best.empty() ? "" : ": did you mean '" + best + "'?";
}

// An unknown name, reported once: from here on it is known, of no particular type.
Symbol* Parser::unknown(const Token& where, const std::string& name) {
    error_at(where, "unknown name '" + name + "'" + nearest_known(name));
    unknown_names_.try_emplace(name, UnknownName{where.line, where.column, level_});
    Symbol sym;
    sym.kind = SymKind::variable;
    sym.type = t_error_;
    sym.level = level_;
    scopes_.back().symbols[name] = sym;
    return &scopes_.back().symbols[name];
}

int Parser::allocate(int size, const Token& where) {
    int64_t& next = level_ == 0 ? global_next_ : frame_next_;
    int at = int(next);
    next += size;
    // The counter goes back to where it was, so one oversized variable does not use up the space
    // of those declared after it.
    if (next > max_memory) {
        error_at(where, "too much memory for the variables here");
        next = at;
    }
    // Global memory only grows here, and the new bytes are zero. Growing may move the block, so a
    // pointer into it must not be kept across an allocation.
    if (level_ == 0 && int64_t(out_.program.globals.size()) < next) {
        out_.program.globals.resize(size_t(next));
    }
    return at;
}

// Typed constants are globals, whatever their level.
int Parser::allocate_global(int size, const Token& where) {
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

// const-part = "const" { name "=" constant ";" | name ":" type "=" initial ";" } .
void Parser::parse_const_section() {
    while (!at_misspelt_section_word() && at_declared_name()) {
        Token where = cur();
        std::string name = std::string(cur().text());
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

// initial = constant | "(" initial { "," initial } ")"
//         | "(" field ":" initial { ";" field ":" initial } ")" .
void Parser::parse_initial_value(const Type* t, int offset) {
    // A successful deeper() is paired with the --depth_ at the end, so a return added in between
    // would have to undo the level itself.
    if (!deeper("constant nested too deeply")) return;
    uint8_t* mem = out_.program.globals.data() + offset;
    if (t->kind == Kind::array) {
        expect(Tok::open_paren);
        int count = t->hi - t->lo + 1;
        for (int i = 0; i < count && !panic_; ++i) {
            if (i > 0 && !expect(Tok::comma)) break;
            // Elements lie side by side. With bounds 1 to 3 and elements of 2 bytes, count is 3
            // and the values go to offset, offset + 2 and offset + 4. An element that is itself an
            // array or record brings its own brackets.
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
            // Fields must come in the order of the type. After a wrong name the value is still
            // read as the expected field's type, which keeps the reading in step.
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

void Parser::store_const(const Type* t, const ConstValue& v, uint8_t* mem, const Token& w) {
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
        // An integer constant may initialise a real and is converted here, since its value is in
        // v.i and not in v.r.
        Real r = v.type->kind == Kind::integer ? Real(int(v.i)) : v.r;
        std::memcpy(mem, &r, sizeof r);
    } else if (t->kind == Kind::string) {
        std::string s = v.type->kind == Kind::character ? std::string(1, char(v.i)) : v.s;
        // A string is stored as a length byte followed by its characters, and what exceeds the
        // declared length is cut off. 'hello' with a max_length of 3 becomes 3, 'h', 'e', 'l'.
        size_t n = std::min<size_t>(s.size(), size_t(t->max_length));
        mem[0] = uint8_t(n);
        std::memcpy(mem + 1, s.data(), n);
    }
}

// constant = const-term { ( "+" | "-" ) const-term } .
// A constant: [sign] number, a string, a constant's name, chr(n), a constant in brackets, with
// * / div mod binding before + - as in expressions.
ConstValue Parser::parse_const_value() {
    if (!deeper("constant nested too deeply")) return {};
    ConstValue v = parse_const_operands(false);
    --depth_;
    return v;
}

// The rest of a constant whose first operand (a bracket, a name) has been read.
ConstValue Parser::continue_constant(const ConstValue& first) {
    ConstValue term = parse_const_operands(true, &first);
    return parse_const_operands(false, &term);
}

// After a first operand in brackets: an operator of constants, or the '..' of a range.
bool Parser::at_constant_operator() const {
    return at(Tok::dot_dot) || at(Tok::plus) || at(Tok::minus) || at(Tok::star) || at(Tok::slash) ||
           at(Tok::kw_div) || at(Tok::kw_mod);
}

// const-term = const-factor { ( "*" | "/" | "div" | "mod" ) const-factor } .
// One level of the constant's operators: the adding ones, or (`term`) the multiplying ones;
// `first`, when given, is the level's first operand, already read.
ConstValue Parser::parse_const_operands(bool term, const ConstValue* first) {
    auto operand = [&] { return term ? parse_const_atom() : parse_const_operands(true); };
    auto at_operator = [&] {
        return term ? at(Tok::star) || at(Tok::slash) || at(Tok::kw_div) || at(Tok::kw_mod)
                    : at(Tok::plus) || at(Tok::minus);
    };
    ConstValue v = first ? *first : operand();
    while (!panic_ && at_operator()) {
        Tok op = cur().kind;
        Token w = cur();
        next();
        ConstValue b = operand();
        if (!v.type || !b.type || panic_) return {};
        v = combine_constants(op, v, b, w);
        if (!v.type) return {};
    }
    return v;
}

ConstValue Parser::combine_constants(Tok op, const ConstValue& a, const ConstValue& b,
                                     const Token& w) {
    ConstValue v = a;
    bool integers = a.type->kind == Kind::integer && b.type->kind == Kind::integer;
    // `/` gives a real even for two integers, so it is left to the branch below: 7 / 2 is 3.5,
    // while 7 div 2 is 3.
    if (integers && op != Tok::slash) {
        if ((op == Tok::kw_div || op == Tok::kw_mod) && b.i == 0) {
            error_at(w, "division by zero in a constant");
            return {};
        }
        int64_t r = op == Tok::plus     ? a.i + b.i
                    : op == Tok::minus  ? a.i - b.i
                    : op == Tok::star   ? a.i * b.i
                    : op == Tok::kw_div ? a.i / b.i
                                        : a.i % b.i;
        // The result keeps only its low 16 bits, as a signed number: 300 * 300 = 90000 becomes
        // 24464.
        v.i = int16_t(r);
        return v;
    }
    if (is_number(a.type) && is_number(b.type) && op != Tok::kw_div && op != Tok::kw_mod) {
        Real x = a.type->kind == Kind::real ? a.r : Real(int(a.i));
        Real y = b.type->kind == Kind::real ? b.r : Real(int(b.i));
        if (op == Tok::slash && y.is_zero()) {
            error_at(w, "division by zero in a constant");
            return {};
        }
        double dx = x.to_double(), dy = y.to_double();
        double d = op == Tok::plus    ? dx + dy
                   : op == Tok::minus ? dx - dy
                   : op == Tok::star  ? dx * dy
                                      : dx / dy;
        // The range is tested on doubles before the Real arithmetic is done. Written as a
        // negation, the test also turns away a NaN, for which both comparisons are false. The
        // value kept is the one computed in Real.
        if (!(d < 1.7e38 && d > -1.7e38)) {
            error_at(w, "constant too large for a real");
            return {};
        }
        v.r = op == Tok::plus ? x + y : op == Tok::minus ? x - y : op == Tok::star ? x * y : x / y;
        v.type = t_real_;
        return v;
    }
    if (op == Tok::plus && is_stringish(a.type) && is_stringish(b.type)) {
        std::string l = a.type->kind == Kind::character ? std::string(1, char(a.i)) : a.s;
        std::string r = b.type->kind == Kind::character ? std::string(1, char(b.i)) : b.s;
        // Joining two single characters also gives a string. The cut at 255 keeps the length
        // within the one byte that store_const() writes for it.
        v.s = (l + r).substr(0, 255);
        v.type = t_string_;
        return v;
    }
    error_at(w, "these constants cannot be combined");
    return {};
}

// The caller must pass a value with a type. Negating -32768 gives -32768 again, because 32768 does
// not fit 16 bits.
void Parser::negate_constant(ConstValue& v, const Token& where) {
    if (v.type->kind == Kind::integer) {
        v.i = int16_t(-v.i);
    } else if (v.type->kind == Kind::real) {
        v.r = -v.r;
    } else {
        error_at(where, "only a number can be negative");
    }
}

// const-factor = [ "+" | "-" ] ( number | string | name | "chr" "(" constant ")"
//              | "(" constant ")" ) .
ConstValue Parser::parse_const_atom() {
    ConstValue v;
    bool negative = false;
    Token w = cur();
    // The sign belongs to this one atom, so it is applied before any operator: -7 mod 2 is (-7)
    // mod 2, which is -1.
    if (accept(Tok::minus)) {
        negative = true;
    } else {
        accept(Tok::plus);
    }
    if (at(Tok::open_paren)) {
        next();
        v = parse_const_value();
        expect(Tok::close_paren);
        if (negative && v.type) negate_constant(v, w);
        return v;
    }
    if (at(Tok::integer)) {
        int64_t x = cur().integer();
        // The sign is already known here, which lets -32768 through although 32768 alone is out of
        // range. In -(32768) the number is read without its sign and is rejected.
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
        if (real_constant_from_text(cur().text(), r) != RealParse::ok) {
            error("real constant out of range");
        }
        v.type = t_real_;
        v.r = negative ? -r : r;
        next();
        return v;
    }
    if (at(Tok::string) && !negative) {
        // A literal of exactly one character is a char, and an empty one is a string. Where a
        // string is wanted, store_const() and combine_constants() turn the char into a string of
        // length 1.
        if (cur().text().size() == 1) {
            v.type = t_char_;
            v.i = uint8_t(cur().text()[0]);
        } else {
            v.type = t_string_;
            v.s = cur().text().substr(0, 255);
        }
        next();
        return v;
    }
    if (at(Tok::name)) {
        std::string n = std::string(cur().text());
        Token nw = cur();
        next();
        Symbol* s = find(n);
        // The symbol is tested as well as the name, so a chr that the program has declared for
        // itself is not taken for the builtin.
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
        if (negative) negate_constant(v, w);
        return v;
    }
    syntax_error("expected a constant, found " + describe(cur()));
    return v;
}

// Names separated by commas, the first of them the current token (variables, fields).
// A name being declared; a reserved word in its place is reported as one, and read as the
// name it was meant to be, so that what follows is read as usual.
bool Parser::at_declared_name() {
    if (at(Tok::name)) return true;
    Tok after = peek().kind;
    bool declaring = after == Tok::colon || after == Tok::comma || after == Tok::equal;
    if (!declaring || cur().text().empty() || !std::isalpha(uint8_t(cur().text()[0]))) {
        return false;
    }
    error("'" + std::string(cur().text()) +
          "' is a reserved word of the language and cannot be a name: choose another, such "
          "as 'my_" +
          std::string(cur().text()) + "'");
    // A word that no statement uses is that name from here on, so that its uses give no
    // second error.
    Tok k = cur().kind;
    if (k == Tok::kw_file || k == Tok::kw_set || k == Tok::kw_label || k == Tok::kw_goto ||
        k == Tok::kw_nil || k == Tok::kw_uses) {
        read_as_name(k);
    }
    return true;
}

// A reserved word declared as a variable's, a parameter's or a constant's name (its one error
// given there), where a name stands: that variable or constant here.
bool Parser::take_reserved_as_name() {
    Tok k = cur().kind;
    if (k <= Tok::caret || k == Tok::bad) return false;
    Symbol* s = find(std::string(cur().text()));
    if (!s || (s->kind != SymKind::variable && s->kind != SymKind::constant)) return false;
    current_token().kind = Tok::name;
    return true;
}

// names = name { "," name } .
std::vector<Token> Parser::parse_name_list(const char* what) {
    std::vector<Token> names;
    // The first token is taken unchecked: callers must have tested it with at_declared_name().
    names.push_back(cur());
    next();
    while (accept(Tok::comma)) {
        if (at_declared_name()) {
            names.push_back(cur());
            next();
        } else {
            syntax_error(std::string("expected ") + what + ", found " + describe(cur()));
        }
    }
    return names;
}

// var x := integer: ':=' where the ':' before a type belongs.
bool Parser::type_follows_assign() const {
    Tok k = peek().kind;
    if (k == Tok::kw_string || k == Tok::kw_array || k == Tok::kw_record || k == Tok::kw_packed) {
        return true;
    }
    if (k != Tok::name) return false;
    // const_cast: find does not change the scopes.
    const Symbol* s = const_cast<Parser*>(this)->find(std::string(peek().text()));
    return s && s->kind == SymKind::type;
}

// var x := 5: a value where the type belongs. Reported with the type the value has.
void Parser::value_in_var_declaration(const Token& name) {
    std::string n(name.text());
    Token v = peek();
    std::string sign;
    if (v.kind == Tok::minus) {
        Token number = token_at(pos_ + 2);
        if (number.kind == Tok::integer || number.kind == Tok::real) {
            sign = "-";
            v = number;
        }
    }
    std::string word = v.kind == Tok::name ? std::string(v.text()) : "";
    for (char& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
    bool truth = word == "true" || word == "false";
    Tok k = v.kind;
    std::string value = k == Tok::integer ? sign + std::to_string(v.integer())
                        : k == Tok::real  ? sign + std::string(v.text())
                        : truth           ? word
                                          : "...";
    std::string type = k == Tok::integer  ? "integer"
                       : k == Tok::real   ? "real"
                       : k == Tok::string ? (v.text().size() == 1 ? "char" : "string")
                       : truth            ? "boolean"
                                          : "";
    if (k == Tok::string) value = "'" + std::string(v.text()) + "'";
    std::string declaration =
        type.empty() ? "'" + n + " : ' and its type" : "'" + n + " : " + type + ";'";
    syntax_error("a variable gets its value in the program, not where it is declared: write " +
                 declaration + " here and '" + n + " := " + value + ";' after the 'begin'");
}

// var-part = "var" { names ":" type ";" } .
void Parser::parse_var_section() {
    // A statement ends the section: its 'begin' is missing (parse_body says so). Just after
    // 'var', a name and ':=' is a declaration with a value instead, and so is a new name and
    // ':=' after such a declaration (one a line).
    bool after_value = false;
    while (!at_misspelt_section_word() && at_declared_name() &&
           (prev().kind == Tok::kw_var || !looks_like_statement() ||
            (after_value && peek().kind == Tok::assign && !find(std::string(cur().text()))))) {
        std::vector<Token> names = parse_name_list("a variable name");
        const Type* t = t_error_;
        after_value = !panic_ && at(Tok::assign);
        if (!panic_ && at(Tok::assign) && type_follows_assign()) {
            error("a variable's type follows ':', not ':=': write '" +
                  std::string(names.front().text()) + " : " + std::string(peek().text()) + "'");
            next();
            t = parse_type();
        } else if (!panic_ && at(Tok::assign)) {
            value_in_var_declaration(names.front());
        } else if (!panic_ && expect(Tok::colon)) {
            t = parse_type();
        }
        if (!panic_ && at(Tok::equal)) {
            const Token& n = names.front();
            syntax_error(
                "a variable cannot be given a value where it is declared: assign it in "
                "the program (" +
                std::string(n.text()) +
                " := ...), or declare it as a "
                "typed constant (const " +
                std::string(n.text()) + " : ... = ...;)");
        }
        for (const Token& n : names) {
            Symbol sym;
            sym.kind = SymKind::variable;
            sym.type = t;
            sym.level = level_;
            sym.offset = allocate(t->size, n);
            declare(n, std::string(n.text()), sym);
        }
        end_declaration(true);
    }
}

}  // namespace runner::checker
