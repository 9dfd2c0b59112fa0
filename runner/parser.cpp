// The parser and checker. One pass over the tokens: declarations give symbols and memory
// places, statements and expressions are checked and handed to the code generator at once,
// with the typed operation chosen here (integer, real or string arithmetic, byte or word loads).
// Levels: the globals are level 0, the body of a procedure declared at level n is level n + 1.
// This file: the start, the program and its blocks; the topics are in the parser_*.cpp files.
#include <algorithm>

#include "parser_internal.h"

namespace runner::checker {

Parser::Parser(std::string_view source, std::string_view file_name, CheckResult& out)
    : out_(out), gen_(out.program), reader_(source, lex_problems_, token_texts_) {
    // Room for the code a listing of this size gives, taken once: growing by copies would hold
    // the old and the new copy at once (pages never written are never resident).
    out.program.code.reserve(source.size() / 2 + 64);
    out.program.lines.reserve(source.size() / 2 + 64);
    if (cur().kind == Tok::bad) {
        errors_.push_back({cur().line, cur().column, std::string(cur().text())});
        ++pos_;
    }
    out.program.file_name = std::string(file_name);
    make_predefined();
}

void Parser::run() {
    parse_program();
    std::stable_sort(errors_.begin(), errors_.end(), [](const Diagnostic& a, const Diagnostic& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    if (errors_.size() > max_errors) {
        out_.more_errors = int(errors_.size() - max_errors);
        errors_.resize(max_errors);
    }
    out_.more_errors += errors_dropped_;
    out_.errors = std::move(errors_);
}

// program = [ "program" name [ "(" names ")" ] ";" ] block "." .
void Parser::parse_program() {
    // 'progam p;': the heading all the same.
    if (at(Tok::name) && peek().kind == Tok::name) {
        static constexpr const char* heading[] = {"program"};
        std::string name(cur().text());
        if (!nearest_word(name, heading).empty()) {
            error("'" + name + "' is not a word of the language: did you mean 'program'?");
            current_token().kind = Tok::kw_program;
        }
    }
    if (accept(Tok::kw_program)) {
        expect_name("the program's name");
        if (accept(Tok::open_paren)) {
            while (!at(Tok::close_paren) && !at(Tok::end_of_text) && !at(Tok::semicolon)) next();
            expect(Tok::close_paren);
        }
        end_declaration();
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
    // Only a main program that starts where it belongs, after no error that could have thrown
    // its statements out of step, can be said to end too early.
    bool begun = at(Tok::kw_begin) && errors_.empty();
    if (!at(Tok::kw_begin) && !looks_like_statement() && !main_in_body_) {
        syntax_error("expected 'begin' (the main program), found " + describe(cur()));
        // Pass over whatever it is, to find the main program all the same.
        while (!at(Tok::kw_begin) && !at(Tok::end_of_text)) next();
        panic_ = false;
    }
    parse_body();
    if (begun && statements_after_end(false)) parse_after_early_end();
    gen_.set_line(prev().line);  // the final 'end', where a stepped run stops last
    gen_.emit(op_halt_program);
    if (!at(Tok::dot)) {
        if (!at(Tok::end_of_text) || errors_.empty()) {
            error_after_prev("expected '.' after the program's final 'end'");
        }
    }
    out_.program.globals.resize(size_t(global_next_));
}

namespace {

constexpr const char* section_words[] = {"var", "const", "type", "procedure", "function", "begin"};
constexpr Tok section_kinds[] = {Tok::kw_var,       Tok::kw_const,    Tok::kw_type,
                                 Tok::kw_procedure, Tok::kw_function, Tok::kw_begin};

}  // namespace

// Inside a section: a name that declares nothing (no ':', ',' or '=' after it) and is a letter
// or two from a section's word ('bgein' after the variables) ends the section.
bool Parser::at_misspelt_section_word() const {
    if (!at(Tok::name) || looks_like_statement()) return false;
    Tok after = peek().kind;
    if (after == Tok::colon || after == Tok::comma || after == Tok::equal) return false;
    return !nearest_word(std::string(cur().text()), section_words).empty();
}

// A name where a section's word belongs, a letter or two from one ('vra', 'cosnt'): reported
// once with the word meant, and taken for it. Gives the word's kind, or end_of_text.
Tok Parser::misspelt_section_word() {
    const auto& words = section_words;
    const auto& kinds = section_kinds;
    if (!at(Tok::name) || looks_like_statement()) return Tok::end_of_text;
    std::string name(cur().text());
    std::string meant = nearest_word(name, words);
    if (meant.empty()) return Tok::end_of_text;
    error("'" + name + "' is not a word of the language: did you mean '" + meant + "'?");
    for (size_t i = 0; i < std::size(words); ++i) {
        if (meant == words[i]) return kinds[i];
    }
    return Tok::end_of_text;
}

// block = { const-part | type-part | var-part | routine } compound .  (its declarations)
void Parser::parse_declarations() {
    for (;;) {
        if (Tok meant = misspelt_section_word(); meant != Tok::end_of_text) {
            if (meant == Tok::kw_begin) {
                current_token().kind = Tok::kw_begin;  // the body's 'begin' after all
                break;
            }
            if (meant == Tok::kw_procedure || meant == Tok::kw_function) {
                current_token().kind = meant;
                continue;
            }
            next();
            if (meant == Tok::kw_var) parse_var_section();
            if (meant == Tok::kw_const) parse_const_section();
            if (meant == Tok::kw_type) parse_type_section();
            continue;
        }
        if (accept(Tok::kw_const)) {
            parse_const_section();
        } else if (accept(Tok::kw_type)) {
            parse_type_section();
        } else if (accept(Tok::kw_var)) {
            parse_var_section();
        } else if (at(Tok::kw_procedure) || at(Tok::kw_function)) {
            parse_procedure();
        } else if (at(Tok::kw_label)) {
            error(labels_message);
            labels_reported_ = true;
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

bool Parser::starts_declaration_or_body() const {
    Tok k = cur().kind;
    return k == Tok::kw_const || k == Tok::kw_type || k == Tok::kw_var || k == Tok::kw_procedure ||
           k == Tok::kw_function || k == Tok::kw_begin || k == Tok::end_of_text;
}

// The ';' after a declaration. When it is missing but what follows plainly starts the next
// declaration or a body, reading goes on from there: nothing is skipped.
void Parser::end_declaration(bool name_may_follow) {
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

}  // namespace runner::checker

namespace runner {

CheckResult check_program(std::string_view source, std::string_view file_name) {
    CheckResult result;
    checker::Parser parser(source, file_name, result);
    parser.run();
    return result;
}

}  // namespace runner
