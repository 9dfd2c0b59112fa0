// The terminal version's screens for the scenario table the web page's browser tests share
// (web/tests/scenarios.txt): each scenario's displayer runs in a pseudo-terminal of 80 x 25,
// in a fresh copy of the disk's folder with the clock frozen at 2026-01-01 10:20:30 and LPT1
// bound to a file; at every wait for a key the screen (each cell's glyph as Unicode and its
// attribute byte), the cursor (1-based, null when hidden), the bells so far and the printer's
// text so far are recorded, then the scenario's next keys are typed. At the end the exit code.
//
//   web_terminal_screens SCENARIOS [NAME...]   the named scenarios (all when none) as JSON
//                                              on standard output; exit 1 when one failed
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "terminal_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Scenario {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // name, contents
    std::vector<std::string> typed;                          // keys at each wait, as bytes
};

// The scenario notation's named keys, as the terminal sends them.
const std::map<std::string, std::string>& named_keys() {
    static const std::map<std::string, std::string> keys = {
        {"Enter", "\r"},
        {"Esc", e2e::key_bytes(e2e::Key::escape)},
        {"Space", " "},
        {"Bksp", e2e::key_bytes(e2e::Key::backspace)},
        {"Up", e2e::key_bytes(e2e::Key::up)},
        {"Down", e2e::key_bytes(e2e::Key::down)},
        {"PgUp", e2e::key_bytes(e2e::Key::page_up)},
        {"PgDn", e2e::key_bytes(e2e::Key::page_down)},
        {"Home", e2e::key_bytes(e2e::Key::home)},
        {"End", e2e::key_bytes(e2e::Key::end)},
        {"F1", e2e::key_bytes(e2e::Key::f1)},
        {"Ctrl-C", e2e::key_bytes(e2e::Key::ctrl_c)},
    };
    return keys;
}

bool keys_of(const std::string& text, std::string& bytes) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') {
            bytes += text[i];
            continue;
        }
        size_t end = text.find('>', i);
        if (end == std::string::npos) return false;
        auto key = named_keys().find(text.substr(i + 1, end - i - 1));
        if (key == named_keys().end()) return false;
        bytes += key->second;
        i = end;
    }
    return true;
}

bool read_scenarios(const fs::path& path, std::vector<Scenario>& scenarios) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "web_terminal_screens: cannot read " << path << "\n";
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        auto bad = [&](const char* why) {
            std::cerr << path.string() << ":" << number << ": " << why << "\n";
            return false;
        };
        size_t space = line.find(' ');
        std::string word = line.substr(0, space);
        std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (word == "scenario") {
            scenarios.push_back({rest, {}, {}});
            continue;
        }
        if (scenarios.empty()) return bad("before the first scenario");
        Scenario& s = scenarios.back();
        if (word == "file") {
            s.files.push_back({rest, ""});
        } else if (word == "|") {
            if (s.files.empty()) return bad("a file's line with no file");
            s.files.back().second += rest + "\r\n";
        } else if (word == "type") {
            std::string bytes;
            if (!keys_of(rest, bytes)) return bad("an unknown key");
            s.typed.push_back(bytes);
        } else {
            return bad("not a scenario line");
        }
    }
    return true;
}

void json_string(std::ostream& out, const std::string& utf8) {
    out << '"';
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out << '\\' << c;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out << escaped;
        } else {
            out << c;
        }
    }
    out << '"';
}

// The printer's text as the page gives it: code page 437 bytes as their Unicode glyphs above
// 127, the rest (line ends and all) as they are.
std::string printer_text(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c < 0x80)
            text += char(c);
        else
            text += e2e::utf8_of_cp437(c);
    }
    return text;
}

void write_wait(std::ostream& out, const e2e::TerminalSession& s, const fs::path& printer) {
    out << "{\"text\":[";
    for (int row = 1; row <= 25; ++row) {
        std::string text;
        for (int column = 1; column <= 80; ++column)
            text += e2e::utf8_of_cp437(s.cell(column, row).character);
        if (row > 1) out << ',';
        json_string(out, text);
    }
    out << "],\"attr\":[";
    for (int row = 1; row <= 25; ++row) {
        out << (row > 1 ? ",[" : "[");
        for (int column = 1; column <= 80; ++column) {
            e2e::Cell c = s.cell(column, row);
            int attribute = (c.foreground & 15) | ((c.background & 7) << 4) | (c.blink ? 0x80 : 0);
            out << (column > 1 ? "," : "") << attribute;
        }
        out << ']';
    }
    out << "],\"cursor\":";
    if (s.cursor_visible())
        out << '[' << s.cursor_column() << ',' << s.cursor_row() << ']';
    else
        out << "null";
    out << ",\"bells\":" << s.bell_count() << ",\"printed\":";
    json_string(out, printer_text(e2e::read_file(printer)));
    out << '}';
}

// A copy of the disk's folder to run in: its files copied, its program links pointing where
// the built disk's do.
fs::path disk_copy() {
    fs::path dir = e2e::make_temp_dir("web-scenario");
    for (const auto& entry : fs::directory_iterator(DISK_DIR)) {
        fs::path to = dir / entry.path().filename();
        if (entry.is_symlink())
            fs::create_symlink(fs::canonical(entry.path()), to);
        else if (entry.is_regular_file())
            fs::copy_file(entry.path(), to);
    }
    return dir;
}

bool run(const Scenario& scenario, std::ostream& out) {
    fs::path dir = disk_copy();
    for (const auto& [name, contents] : scenario.files) e2e::write_file(dir / name, contents);
    fs::path printer = dir.parent_path() / (dir.filename().string() + "-printer.txt");
    e2e::SessionOptions options = e2e::frozen_clock(10, 20, 30);
    options.working_directory = dir;
    options.printer = printer;
    e2e::TerminalSession s("./displayer", options);
    out << "{\"waits\":[";
    for (size_t i = 0; i < scenario.typed.size(); ++i) {
        if (!s.wait_for_input(10000ms)) {
            std::cerr << "web_terminal_screens: " << scenario.name
                      << ": no wait for the keys of step " << i + 1 << "; the screen:\n"
                      << s.screen_text() << "\n";
            return false;
        }
        if (i > 0) out << ',';
        write_wait(out, s, printer);
        s.type(scenario.typed[i]);
    }
    int code = s.wait_for_exit(10000ms);
    out << "],\"exit\":" << code << '}';
    if (code != 0) {
        std::cerr << "web_terminal_screens: " << scenario.name << ": the displayer ended with "
                  << code << "; the screen:\n"
                  << s.screen_text() << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: web_terminal_screens SCENARIOS [NAME...]\n";
        return 2;
    }
    std::vector<Scenario> scenarios;
    if (!read_scenarios(argv[1], scenarios)) return 1;
    std::vector<std::string> wanted(argv + 2, argv + argc);
    std::ostringstream out;
    out << '{';
    bool ok = true, first = true;
    for (const Scenario& scenario : scenarios) {
        if (!wanted.empty() &&
            std::find(wanted.begin(), wanted.end(), scenario.name) == wanted.end())
            continue;
        out << (first ? "" : ",") << '\n';
        first = false;
        json_string(out, scenario.name);
        out << ':';
        if (!run(scenario, out)) ok = false;
    }
    out << "\n}\n";
    std::cout << out.str();
    return ok ? 0 : 1;
}
