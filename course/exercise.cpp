// Reading a course: exercise files and solutions files (TOML, through toml++), the keys'
// form, and the names a course may use. Every mistake in a file is refused with its line.
#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "course.h"
#include "key_codes.h"

namespace course {

namespace fs = std::filesystem;

std::string FormError::text() const {
    std::string s = file;
    if (line > 0) s += ":" + std::to_string(line);
    return s + ": " + message;
}

namespace {

struct NamedKey {
    const char* name;
    int count;
    uint8_t code;
};

// clang-format off
const NamedKey named_keys[] = {
    {"Enter", 1, key_code::enter}, {"Esc", 1, key_code::esc}, {"Tab", 1, key_code::tab},
    {"Backspace", 1, key_code::backspace}, {"Space", 1, ' '}, {"lt", 1, '<'},
    {"Up", 2, scan_code::up}, {"Down", 2, scan_code::down}, {"Left", 2, scan_code::left},
    {"Right", 2, scan_code::right}, {"Home", 2, scan_code::home}, {"End", 2, scan_code::end},
    {"PgUp", 2, scan_code::page_up}, {"PgDn", 2, scan_code::page_down},
    {"Ins", 2, scan_code::insert}, {"Del", 2, scan_code::del},
    {"F11", 2, scan_code::f11}, {"F12", 2, scan_code::f12},
};
// clang-format on

bool named_key(std::string_view name, Key& key) {
    key = Key{};
    key.name = std::string(name);
    for (const NamedKey& k : named_keys) {
        if (name != k.name) continue;
        key.key.count = k.count;
        key.key.codes[0] = k.count == 2 ? key_code::extended : k.code;
        key.key.codes[1] = k.count == 2 ? k.code : 0;
        return true;
    }
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int n = std::atoi(std::string(name.substr(1)).c_str());
        if (n >= 1 && n <= 10 && std::to_string(n) == name.substr(1)) {
            key.key = ScriptedKey{2, {key_code::extended, uint8_t(scan_code::f1 + n - 1)}};
            return true;
        }
    }
    if (name.size() == 6 && name.substr(0, 5) == "Ctrl-" && name[5] >= 'A' && name[5] <= 'Z') {
        key.key = ScriptedKey{1, {uint8_t(name[5] - 'A' + 1), 0}};
        return true;
    }
    return false;
}

}  // namespace

bool parse_keys(std::string_view text, std::vector<Key>& keys, std::string& error) {
    keys.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '<') {
            size_t end = text.find('>', i + 1);
            Key k;
            if (end == std::string_view::npos || !named_key(text.substr(i + 1, end - i - 1), k)) {
                std::string what(text.substr(i, end == std::string_view::npos ? 12 : end - i + 1));
                error = "'" + what + "' is no key (a '<' itself is <lt>)";
                return false;
            }
            keys.push_back(k);
            i = end;
            continue;
        }
        if (c < 32 || c > 126) {
            error =
                "keys hold only printable ASCII characters and <Name> keys (a line end is <Enter>)";
            return false;
        }
        Key k;
        k.key = ScriptedKey{1, {c, 0}};
        k.typed = char(c);
        keys.push_back(k);
    }
    return true;
}

std::string task_paragraphs(std::string_view task) {
    std::string out;
    bool runs_on = false;
    size_t at = 0;
    while (at < task.size()) {
        size_t end = task.find('\n', at);
        if (end == std::string_view::npos) end = task.size();
        std::string_view line = task.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (at > 0) out += runs_on && !line.empty() && line[0] != ' ' ? ' ' : '\n';
        out += line;
        runs_on = line.size() >= 50;
        at = end + 1;
    }
    if (!task.empty() && task.back() == '\n') out += '\n';
    return out;
}

std::string describe_keys(const std::vector<Key>& keys) {
    if (keys.empty()) return "typed nothing";
    std::string s = "typed ";
    bool in_text = false;
    auto typed = [&](size_t i) { return keys[i].name.empty() && keys[i].typed != ' '; };
    for (size_t i = 0; i < keys.size(); ++i) {
        const Key& k = keys[i];
        if (k.name.empty() && k.typed == ' ' && in_text) {
            // Blanks between typed characters are part of what was typed ("Ada Quill"); only
            // one before or after them, or alone, is said as a key.
            size_t j = i;
            while (j < keys.size() && keys[j].name.empty() && keys[j].typed == ' ') ++j;
            if (j < keys.size() && typed(j)) {
                s.append(j - i, ' ');
                i = j - 1;
                continue;
            }
        }
        if (typed(i)) {
            if (!in_text && s.size() > 6) s += ", ";
            s += k.typed;
            in_text = true;
        } else {
            if (s.size() > 6) s += ", ";
            s += k.name.empty() || k.name == "lt" ? (k.typed == ' ' ? "Space" : "<") : k.name;
            in_text = false;
        }
    }
    return s;
}

bool plain_file_name(std::string_view name) {
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    });
}

std::vector<std::string> exercise_names(const std::string& course_folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(course_folder, ec)) {
        std::string n = e.path().filename().string();
        // NN-K.toml: two digits, a dash, a number.
        if (n.size() < 9 || n.substr(n.size() - 5) != ".toml") continue;
        std::string stem = n.substr(0, n.size() - 5);
        if (!std::isdigit(static_cast<unsigned char>(stem[0])) ||
            !std::isdigit(static_cast<unsigned char>(stem[1])) || stem[2] != '-')
            continue;
        if (!std::all_of(stem.begin() + 3, stem.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            continue;
        names.push_back(stem);
    }
    // 01-2 before 01-10: by listing, then by the number of its place.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        if (a.substr(0, 2) != b.substr(0, 2)) return a < b;
        return std::stol(a.substr(3)) < std::stol(b.substr(3));
    });
    return names;
}

std::string find_course_file(const Folders& folders, const std::string& name) {
    if (!plain_file_name(name)) return "";
    for (const std::string& dir : {folders.course, folders.disk}) {
        if (dir.empty()) continue;
        fs::path p = fs::path(dir) / name;
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return "";
}

namespace {

bool copy_absent(const std::string& from, const fs::path& to) {
    std::error_code ec;
    if (fs::exists(to, ec)) return true;
    return fs::copy_file(from, to, ec);
}

}  // namespace

bool start_copy(const Exercise& exercise, const Folders& folders, const std::string& folder,
                std::string& copy, std::string& problem, std::vector<std::string>& warnings) {
    fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
    copy = exercise.name + ".PAS";
    std::string from = find_course_file(folders, exercise.start);
    if (from.empty()) {
        problem = "the exercise's starting file " + exercise.start +
                  " is not in the course or on the disk";
        return false;
    }
    if (!copy_absent(from, dir / copy)) {
        problem = "cannot write " + copy + " here";
        return false;
    }
    if (!folder.empty()) copy = (dir / copy).string();
    for (const std::string& d : exercise.data) {
        std::string data = find_course_file(folders, d);
        if (data.empty())
            warnings.push_back("the exercise's data file " + d +
                               " is not in the course or on the disk");
        else if (!copy_absent(data, dir / d))
            warnings.push_back("cannot write " + d + " here");
    }
    return true;
}

namespace {

// A refusal on the way through a file: thrown, caught once at the top.
struct Refused {
    int line;
    std::string message;
};

int line_of(const toml::node& n) {
    return int(n.source().begin.line);
}

[[noreturn]] void refuse(const toml::node& n, const std::string& message) {
    throw Refused{line_of(n), message};
}

std::string string_of(const toml::node& n, const std::string& key) {
    if (!n.is_string()) refuse(n, "'" + key + "' must be a string");
    return *n.value<std::string>();
}

long long integer_of(const toml::node& n, const std::string& key) {
    if (!n.is_integer()) refuse(n, "'" + key + "' must be a whole number");
    return *n.value<int64_t>();
}

double number_of(const toml::node& n, const std::string& key) {
    if (!n.is_number()) refuse(n, "'" + key + "' must be a number");
    return *n.value<double>();
}

bool boolean_of(const toml::node& n, const std::string& key) {
    if (!n.is_boolean()) refuse(n, "'" + key + "' must be true or false");
    return *n.value<bool>();
}

std::vector<std::string> strings_of(const toml::node& n, const std::string& key) {
    const toml::array* a = n.as_array();
    if (!a) refuse(n, "'" + key + "' must be a list of strings");
    std::vector<std::string> v;
    for (const toml::node& e : *a) v.push_back(string_of(e, key));
    return v;
}

// [row, column] within the screen.
void place_of(const toml::node& n, const std::string& key, int& row, int& column) {
    const toml::array* a = n.as_array();
    if (!a || a->size() != 2 || !(*a)[0].is_integer() || !(*a)[1].is_integer())
        refuse(n, "'" + key + "' must be [row, column]");
    row = int(*(*a)[0].value<int64_t>());
    column = int(*(*a)[1].value<int64_t>());
    if (row < 1 || row > 25 || column < 1 || column > 80)
        refuse(n, "'" + key + "' is off the screen (rows 1-25, columns 1-80)");
}

long long steps_of(const toml::node& n) {
    long long s = integer_of(n, "steps");
    if (s < 1 || s > 1'000'000'000'000LL) refuse(n, "'steps' must be from 1 to 10^12");
    return s;
}

void refuse_unknown(const toml::table& t, std::initializer_list<std::string_view> known,
                    const std::string& where) {
    for (auto&& [k, v] : t) {
        if (std::find(known.begin(), known.end(), k.str()) == known.end())
            refuse(v, "unknown key '" + std::string(k.str()) + "' in " + where);
    }
}

Expect read_expect(const toml::node& node) {
    const toml::table* t = node.as_table();
    if (!t) refuse(node, "each 'expect' must be a table such as { row = 3, text = \"...\" }");
    Expect e;
    e.source_line = line_of(node);
    refuse_unknown(
        *t,
        {"row", "screen", "cell", "cursor", "line", "output", "file", "printer", "exit", "text",
         "contains", "lacks", "any", "number", "margin", "char", "colour", "background", "blink"},
        "an expectation");
    auto has = [&](const char* k) { return t->contains(k); };
    auto at = [&](const char* k) -> const toml::node& { return *t->get(k); };
    int places = 0;
    for (const char* k : {"row", "screen", "cell", "cursor", "output", "file", "printer", "exit"})
        places += has(k);
    if (has("line") && !has("file") && !has("printer")) ++places;
    if (places != 1)
        refuse(node,
               "an expectation names one place: row, screen, cell, cursor, line, output, "
               "file, printer or exit");
    for (const char* k : {"screen", "output", "printer"}) {
        if (has(k) && !boolean_of(at(k), k)) refuse(at(k), std::string("'") + k + "' must be true");
    }

    // The ways of matching, and which the place allows.
    int matches = 0;
    for (const char* k : {"text", "contains", "lacks", "any", "number"}) matches += has(k);
    if (has("margin") && !has("number")) refuse(at("margin"), "'margin' goes with 'number'");
    bool cell_keys = has("char") || has("colour") || has("background") || has("blink");
    if (cell_keys && !has("cell"))
        refuse(node, "'char', 'colour', 'background' and 'blink' go with 'cell'");
    auto read_match = [&](std::initializer_list<Expect::Match> allowed) {
        if (matches != 1)
            refuse(node, "an expectation has one of text, contains, lacks, any or number");
        if (has("text")) e.match = Expect::Match::text, e.text = string_of(at("text"), "text");
        if (has("contains"))
            e.match = Expect::Match::contains, e.text = string_of(at("contains"), "contains");
        if (has("lacks")) e.match = Expect::Match::lacks, e.text = string_of(at("lacks"), "lacks");
        if (has("any")) {
            e.match = Expect::Match::any;
            e.any = strings_of(at("any"), "any");
            if (e.any.empty()) refuse(at("any"), "'any' needs at least one text");
        }
        if (has("number")) {
            e.match = Expect::Match::number;
            e.number = number_of(at("number"), "number");
            if (has("margin")) e.margin = number_of(at("margin"), "margin");
            if (e.margin < 0 || !std::isfinite(e.margin) || !std::isfinite(e.number))
                refuse(node, "'number' and 'margin' must be finite, the margin not negative");
        }
        if (std::find(allowed.begin(), allowed.end(), e.match) == allowed.end())
            refuse(node, "this place cannot be matched that way (see docs/course.md)");
    };
    using M = Expect::Match;
    auto line_number = [&]() {
        long long l = integer_of(at("line"), "line");
        if (l == 0 || l < -1000000 || l > 1000000)
            refuse(at("line"), "'line' counts from 1 (or back from -1, the last)");
        e.line = int(l);
    };
    if (has("row")) {
        e.place = Expect::Place::row;
        long long r = integer_of(at("row"), "row");
        if (r < 1 || r > 25) refuse(at("row"), "'row' must be from 1 to 25");
        e.row = int(r);
        read_match({M::text, M::contains, M::lacks, M::any, M::number});
    } else if (has("screen")) {
        e.place = Expect::Place::screen;
        read_match({M::contains, M::lacks});
    } else if (has("cell")) {
        e.place = Expect::Place::cell;
        e.match = M::cell;
        place_of(at("cell"), "cell", e.row, e.column);
        if (matches) refuse(node, "a cell is matched with char, colour, background and blink");
        if (!cell_keys) refuse(node, "a cell needs char, colour, background or blink");
        if (has("char")) {
            const toml::node& c = at("char");
            if (c.is_integer() && *c.value<int64_t>() >= 0 && *c.value<int64_t>() <= 255) {
                e.character = int(*c.value<int64_t>());
            } else {
                std::string s = c.is_string() ? *c.value<std::string>() : "";
                if (s.size() != 1 || static_cast<unsigned char>(s[0]) > 126)
                    refuse(c, "'char' must be one ASCII character, or a code 0-255");
                e.character = static_cast<unsigned char>(s[0]);
            }
        }
        if (has("colour")) {
            long long v = integer_of(at("colour"), "colour");
            if (v < 0 || v > 15) refuse(at("colour"), "'colour' must be from 0 to 15");
            e.colour = int(v);
        }
        if (has("background")) {
            long long v = integer_of(at("background"), "background");
            if (v < 0 || v > 7) refuse(at("background"), "'background' must be from 0 to 7");
            e.background = int(v);
        }
        if (has("blink")) e.blink = boolean_of(at("blink"), "blink");
    } else if (has("cursor")) {
        e.place = Expect::Place::cursor;
        e.match = M::cursor;
        place_of(at("cursor"), "cursor", e.row, e.column);
        if (matches) refuse(node, "a cursor is matched by its place alone");
    } else if (has("line") && !has("file") && !has("printer")) {
        e.place = Expect::Place::line;
        line_number();
        read_match({M::text, M::contains, M::lacks, M::any, M::number});
    } else if (has("output")) {
        e.place = Expect::Place::output;
        read_match({M::contains, M::lacks});
    } else if (has("file") || has("printer")) {
        e.place = has("file") ? Expect::Place::file : Expect::Place::printer;
        if (has("file")) {
            e.file = string_of(at("file"), "file");
            if (!plain_file_name(e.file))
                refuse(at("file"), "'" + e.file + "' is no plain file name of the run's folder");
        }
        if (has("line")) {
            line_number();
            read_match({M::text, M::contains, M::lacks, M::any, M::number});
        } else {
            read_match({M::text, M::contains, M::lacks});
        }
    } else {
        e.place = Expect::Place::exit;
        e.match = M::exit;
        long long v = integer_of(at("exit"), "exit");
        if (v < 0 || v > 255) refuse(at("exit"), "'exit' must be from 0 to 255");
        e.exit_code = int(v);
        if (matches) refuse(node, "an exit code is matched by its number alone");
    }
    return e;
}

// "2026-01-31T10:20:30", as a TOML date-time or a string.
void read_clock(const toml::node& n, Check& c) {
    int v[6];
    if (const auto* dt = n.as_date_time()) {
        const toml::date_time& d = dt->get();
        v[0] = d.date.year, v[1] = d.date.month, v[2] = d.date.day;
        v[3] = d.time.hour, v[4] = d.time.minute, v[5] = d.time.second;
    } else {
        std::string s = n.is_string() ? *n.value<std::string>() : "";
        char extra;
        if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &v[0], &v[1], &v[2], &v[3], &v[4],
                        &v[5], &extra) != 6)
            refuse(n, "'clock' must be a date and time such as \"2026-01-31T10:20:30\"");
    }
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (v[0] % 4 == 0 && v[0] % 100 != 0) || v[0] % 400 == 0;
    if (v[0] < 1980 || v[0] > 2099 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > days[v[1] - 1] ||
        (v[1] == 2 && v[2] == 29 && !leap) || v[3] > 23 || v[4] > 59 || v[5] > 59 || v[3] < 0 ||
        v[4] < 0 || v[5] < 0)
        refuse(n, "'clock' is no date and time from 1980 to 2099");
    std::copy(v, v + 6, c.clock);
    c.clock_given = true;
}

Check read_check(const toml::node& node, std::set<std::string>& names) {
    const toml::table* t = node.as_table();
    if (!t) refuse(node, "each [[check]] must be a table");
    Check c;
    c.source_line = line_of(node);
    refuse_unknown(*t, {"name", "keys", "clock", "files", "steps", "waits", "expect"}, "a check");
    if (!t->contains("name")) refuse(node, "a check needs a 'name'");
    c.name = string_of(*t->get("name"), "name");
    if (c.name.empty()) refuse(*t->get("name"), "a check's name must not be empty");
    if (!names.insert(c.name).second)
        refuse(*t->get("name"), "two checks are named '" + c.name + "'");
    if (const toml::node* k = t->get("keys")) {
        c.keys_text = string_of(*k, "keys");
        std::string why;
        if (!parse_keys(c.keys_text, c.keys, why)) refuse(*k, why);
    }
    if (const toml::node* k = t->get("clock")) read_clock(*k, c);
    if (const toml::node* f = t->get("files")) {
        const toml::table* ft = f->as_table();
        if (!ft) refuse(*f, "'files' must be a table: { \"IN.TXT\" = \"...\" }");
        for (auto&& [name, text] : *ft) {
            std::string n(name.str());
            if (!plain_file_name(n))
                refuse(text, "'" + n + "' is no plain file name of the run's folder");
            c.files.emplace_back(n, string_of(text, n));
        }
    }
    if (const toml::node* s = t->get("steps")) c.steps = steps_of(*s);
    if (const toml::node* w = t->get("waits")) c.waits = boolean_of(*w, "waits");
    const toml::node* e = t->get("expect");
    const toml::array* ea = e ? e->as_array() : nullptr;
    if (!ea || ea->empty()) refuse(e ? *e : node, "a check needs a list 'expect' of one or more");
    for (const toml::node& x : *ea) c.expect.push_back(read_expect(x));
    return c;
}

template <typename Body>
bool parse_file(std::string_view text, const std::string& file, FormError& error, Body body) {
    try {
        toml::table t = toml::parse(text, std::string_view(file));
        body(t);
        return true;
    } catch (const toml::parse_error& e) {
        error = FormError{file, int(e.source().begin.line), std::string(e.description())};
    } catch (const Refused& r) {
        error = FormError{file, r.line, r.message};
    }
    return false;
}

}  // namespace

bool parse_exercise(std::string_view text, const std::string& file, const std::string& name,
                    Exercise& exercise, FormError& error) {
    exercise = Exercise{};
    exercise.name = name;
    exercise.path = file;
    return parse_file(text, file, error, [&](const toml::table& t) {
        refuse_unknown(t,
                       {"title", "start", "data", "task", "hints", "steps", "another_way", "check"},
                       "an exercise");
        auto required = [&](const char* k) -> const toml::node& {
            if (!t.contains(k)) throw Refused{1, std::string("an exercise needs '") + k + "'"};
            return *t.get(k);
        };
        exercise.title = string_of(required("title"), "title");
        exercise.start = string_of(required("start"), "start");
        if (!plain_file_name(exercise.start))
            refuse(*t.get("start"),
                   "'start' must be a plain file name (the course's or the disk's)");
        exercise.task = string_of(required("task"), "task");
        exercise.hints = strings_of(required("hints"), "hints");
        if (exercise.hints.size() < 2 || exercise.hints.size() > 3)
            refuse(*t.get("hints"), "an exercise has 2 or 3 hints");
        if (const toml::node* d = t.get("data")) {
            exercise.data = strings_of(*d, "data");
            for (const std::string& n : exercise.data)
                if (!plain_file_name(n)) refuse(*d, "'" + n + "' is no plain file name");
        }
        if (const toml::node* s = t.get("steps")) exercise.steps = steps_of(*s);
        if (const toml::node* w = t.get("another_way")) {
            exercise.another_way = string_of(*w, "another_way");
            if (!plain_file_name(exercise.another_way))
                refuse(*w, "'another_way' must be a plain file name (the course's)");
        }
        const toml::node& checks = required("check");
        const toml::array* a = checks.as_array();
        if (!a || a->empty()) refuse(checks, "'check' must be one or more [[check]] tables");
        std::set<std::string> names;
        for (const toml::node& c : *a) exercise.checks.push_back(read_check(c, names));
    });
}

bool read_exercise(const std::string& course_folder, const std::string& name, Exercise& exercise,
                   FormError& error) {
    std::string path = (fs::path(course_folder) / (name + ".toml")).string();
    std::string text;
    if (!read_whole_file(path, text)) {
        error = FormError{path, 0, "cannot be read"};
        return false;
    }
    return parse_exercise(text, path, name, exercise, error);
}

bool read_solutions(const std::string& course_folder, const std::string& name,
                    std::vector<Solution>& solutions, FormError& error) {
    solutions.clear();
    std::string path = (fs::path(course_folder) / "solutions" / name / "solutions.toml").string();
    std::string text;
    if (!read_whole_file(path, text)) {
        error = FormError{path, 0, "cannot be read"};
        return false;
    }
    return parse_file(text, path, error, [&](const toml::table& t) {
        refuse_unknown(t, {"right", "wrong"}, "a solutions file");
        for (const char* kind : {"right", "wrong"}) {
            const toml::node* n = t.get(kind);
            if (!n) continue;
            const toml::array* a = n->as_array();
            if (!a) refuse(*n, std::string("'") + kind + "' must be [[" + kind + "]] tables");
            for (const toml::node& e : *a) {
                const toml::table* s = e.as_table();
                if (!s) refuse(e, std::string("each [[") + kind + "]] must be a table");
                Solution sol;
                sol.right = kind == std::string("right");
                if (sol.right)
                    refuse_unknown(*s, {"file"}, "a right solution");
                else
                    refuse_unknown(*s, {"file", "fails", "why"}, "a wrong solution");
                if (!s->contains("file")) refuse(e, "a solution needs its 'file'");
                sol.file = string_of(*s->get("file"), "file");
                if (!plain_file_name(sol.file))
                    refuse(*s->get("file"), "'file' must be a plain file name");
                if (!sol.right) {
                    if (!s->contains("fails") || !s->contains("why"))
                        refuse(
                            e,
                            "a wrong solution needs 'fails' (the first check it fails) and 'why'");
                    sol.fails = string_of(*s->get("fails"), "fails");
                    sol.why = string_of(*s->get("why"), "why");
                }
                solutions.push_back(sol);
            }
        }
    });
}

bool read_whole_file(const std::string& path, std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    text.clear();
    char block[1 << 14];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, got);
    bool read = !std::ferror(f);
    std::fclose(f);
    return read;
}

}  // namespace course
