// The differential test: each listing of the disk run by the listing runner (`runlisting
// EXAMnn.PAS`) beside its native example (build/bin/<program>), each in a pseudo-terminal of
// 80 x 25 with the same keys, a frozen clock, LPT1 bound to a file, the speaker recorded and a
// fresh working directory holding the disk's data files and the listing. Compared: the whole
// screen (characters, colours, blink, cursor) and the bells at every wait for input; at the end
// the final screen, the exit code, the tones, the printer bytes and the files in the directory.
// A difference is reported as the differing rows of the two screens. The runner's standard
// error goes to a file, so that its screens are compared whole (after a run-time error too);
// the file must hold the listing line that failed exactly when the run ended with an error.
//
// Each listing has one or more scenarios: a script of what is typed at each wait for input,
// taking the program through its main paths and, where the example has them, its run-time
// errors and the break key. With DIFFERENTIAL_BOTH_NATIVE=1 in the environment both sides run
// the native program, which proves a script deterministic before blaming the runner.
//
// Screen places are 1-based (column 1-80, row 1-25), as in the harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "terminal_session.h"
#include "text.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::Cell;
using e2e::TerminalSession;

// Every scenario's clock stands still here, so both sides draw the same random numbers and the
// games' scripts can be made from the draws.
constexpr int clock_hours = 10, clock_minutes = 20, clock_seconds = 30;

// ---------------------------------------------------------------------------------------------
// Scenarios

struct Scenario {
    std::string name;                // the test's name
    std::string program;             // the native example in build/bin
    std::vector<std::string> typed;  // what is typed at each wait for input, in turn
    bool data_files = true;          // the disk's data files in the working directory
    bool printer = true;             // LPT1 bound to a file; unbound otherwise
    // Files written into the working directory after the disk's, replacing one of the same name.
    std::vector<std::pair<std::string, std::string>> files = {};
};

std::string line(std::string_view text) {
    return std::string(text) + "\r";
}
const std::string enter = "\r";
const std::string ctrl_c = "\x03";
const std::string ctrl_z = "\x1a";

void seed_as_the_programs_do() {
    set_random_seed(e2e::clock_seed(clock_hours, clock_minutes, clock_seconds));
}

// Guess: the secret number, drawn as the program draws it.
int guess_secret() {
    seed_as_the_programs_do();
    return int(random_below(100)) + 1;
}

// Battleships: the grid cells (column, row, both 0-9) of the four ships, as place_ships draws
// them, without repeats.
std::vector<std::pair<int, int>> ship_cells() {
    seed_as_the_programs_do();
    auto draw = [](int n) { return int(random_below(uint16_t(n))) + 1; };
    int a = draw(7), b = draw(9), c = draw(9), d = draw(7), e = draw(7), f = draw(7), g = draw(7),
        h = draw(7);
    std::vector<std::pair<int, int>> cells;
    for (int i = 0; i < 3; ++i) {
        for (auto cell : {std::pair{a + i, b}, std::pair{c, d + i}, std::pair{e + i, f + i},
                          std::pair{g + i, h + i}}) {
            if (std::find(cells.begin(), cells.end(), cell) == cells.end()) cells.push_back(cell);
        }
    }
    return cells;
}

// Battleships: a guess of grid cell (column, row) as typed, 1-based.
std::vector<std::string> shot(int column, int row) {
    return {line(std::to_string(column + 1)), line(std::to_string(row + 1))};
}

// Keno: the next game's twenty draws, as the program makes them from the generator's state.
std::vector<int> next_keno_draws() {
    std::vector<int> drawn;
    while (drawn.size() < 20) {
        int n = int(random_below(100)) + 1;
        if (std::find(drawn.begin(), drawn.end(), n) == drawn.end()) drawn.push_back(n);
    }
    return drawn;
}

// Keno: one game for each rating and for none, with as many matches as each needs: eight picks
// of which that many are drawn, then the answer to "another game".
std::vector<std::string> keno_games() {
    seed_as_the_programs_do();
    std::vector<std::string> keys;
    const int matches[] = {8, 6, 4, 2, 0, 1};
    for (int m : matches) {
        std::vector<int> drawn = next_keno_draws();
        std::vector<int> picks(drawn.begin(), drawn.begin() + m);
        for (int n = 1; picks.size() < 8; ++n) {
            if (std::find(drawn.begin(), drawn.end(), n) == drawn.end()) picks.push_back(n);
        }
        for (int pick : picks) keys.push_back(line(std::to_string(pick)));
        keys.push_back(line(m == matches[std::size(matches) - 1] ? "N" : "y"));
    }
    return keys;
}

// Insults: menu choices 1, 2 and 3 in turn, each message shown until a key, until every message
// of the three lists has come up.
std::vector<std::string> every_message() {
    seed_as_the_programs_do();
    const int list_sizes[] = {11, 11, 6};
    std::set<std::pair<int, int>> seen;
    std::vector<std::string> keys;
    for (int round = 0; seen.size() < 28 && round < 300; ++round) {
        int list = round % 3;
        seen.insert({list, int(random_below(uint16_t(list_sizes[list])))});
        keys.push_back(line(std::to_string(list + 1)));
        keys.push_back("x");
    }
    keys.push_back(line("4"));
    return keys;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> repeated(const std::vector<std::string>& keys, int times) {
    std::vector<std::string> all;
    for (int i = 0; i < times; ++i) all = all + keys;
    return all;
}

std::vector<Scenario> make_scenarios() {
    std::vector<Scenario> s;
    // A name too long for its string[10], and Enter alone at a pause: the line end is the
    // answer and the skip waits for one more line.
    const std::string long_name = line("Bartholomew Smith");
    for (const char* program : {"namesinline", "namesproc"}) {
        s.push_back(
            {std::string(program) + "_fred", program, {line("Fred"), line("x"), line("x")}});
        s.push_back({std::string(program) + "_long_name",
                     program,
                     {long_name, enter, enter, enter, enter}});
    }

    s.push_back({"empty", "empty", {}});
    s.push_back({"sumto100", "sumto100", {}});
    s.push_back({"multiply", "multiply", {line("6"), line("7")}});
    s.push_back({"multiply_wraps", "multiply", {line("200"), line("200")}});
    s.push_back({"multiply_not_a_number", "multiply", {line("six")}});
    s.push_back({"timestables", "timestables", {line("7")}});
    s.push_back({"timestables_wraps", "timestables", {line("3000")}});
    s.push_back({"timestables_not_a_number", "timestables", {line("x")}});
    s.push_back({"timestables_lowest", "timestables", {line("-32768")}});
    s.push_back({"timestables_trailing_text", "timestables", {line("12abc")}});
    s.push_back({"countwhile", "countwhile", {}});
    s.push_back({"countrepeat", "countrepeat", {}});
    s.push_back({"namediagright", "namediagright", {line("Fred")}});
    s.push_back({"namediagright_long_name", "namediagright", {long_name}});
    s.push_back({"namediagleft", "namediagleft", {line("Fred")}});
    s.push_back({"namediagleft_long_name", "namediagleft", {long_name}});
    s.push_back({"namegrid", "namegrid", {line("Fred")}});
    s.push_back({"namegrid_ten_letters", "namegrid", {line("Maximilian")}});
    s.push_back({"namegrid_no_name", "namegrid", {enter}});
    s.push_back({"border", "border", {line("x")}});
    s.push_back({"border_enter_alone", "border", {enter, enter}});
    s.push_back({"colourask_yes", "colourask", {line("q"), line("y")}});
    s.push_back({"colourask_no", "colourask", {line("maybe"), line("N")}});
    s.push_back({"colourask_enter_alone", "colourask", {enter, enter, line("n")}});
    s.push_back({"randomspots", "randomspots", {}});
    s.push_back({"tune", "tune", {}});
    s.push_back({"sine", "sine", {line("30")}});
    s.push_back({"sine_negative_fraction", "sine", {line("-123.456 7")}});
    // Angles where the factor's last place shows in the last digit written.
    const std::pair<const char*, const char*> last_place[] = {
        {"1000", "1000"}, {"1234_5", "1234.5"}, {"minus_2718", "-2718"}, {"9999", "9999"}};
    for (const auto& [name, angle] : last_place) {
        s.push_back({std::string("sine_last_place_") + name, "sine", {line(angle)}});
    }
    s.push_back({"sine_not_a_number", "sine", {line("thirty")}});
    s.push_back({"sine_overflow", "sine", {line("1E38")}});
    s.push_back({"lnplus", "lnplus", {line("0.5")}});
    s.push_back({"lnplus_minus_one", "lnplus", {line("-1")}});
    s.push_back({"lnplus_out_of_bounds", "lnplus", {line("2"), line("-3"), line("1")}});
    s.push_back({"lnplus_not_a_number", "lnplus", {line("half")}});
    s.push_back({"addnumbers", "addnumbers", {}});
    s.push_back({"addnumbers_no_file", "addnumbers", {}, false});
    // Numbers that wrap round, a number followed by other text, a line not a number.
    s.push_back({"addnumbers_wrapping",
                 "addnumbers",
                 {},
                 true,
                 true,
                 {{"Numbers.dat", "32000\r\n1000\r\n-5 apples\r\n40000\r\n"}}});
    s.push_back({"addnumbers_bad_line",
                 "addnumbers",
                 {},
                 true,
                 true,
                 {{"Numbers.dat", "1\r\n2\r\nthree\r\n4\r\n"}}});
    s.push_back({"addresses_screen", "addresses", {line("x"), line("s")}});
    s.push_back({"addresses_printer", "addresses", {line("P"), enter, enter}});
    s.push_back({"addresses_printer_not_ready", "addresses", {line("p"), line("ok")}, true, false});
    s.push_back({"addresses_no_file", "addresses", {}, false});
    // A last record cut short, and lines longer than their strings.
    s.push_back({"addresses_short_record",
                 "addresses",
                 {line("s")},
                 true,
                 true,
                 {{"Address.Dat",
                   "Ann Example\nA very long address line that goes on and on past "
                   "sixty characters, surely\n01632 960 000\nBob Short\n"}}});
    s.push_back({"printfile_file", "printfile", {line("address.dat")}});
    s.push_back({"printfile_no_file", "printfile", {line("nosuch.txt")}});
    // Unix and PC line ends, a tab, code page 437 bytes, no line end at the end; a name longer
    // than the 20 characters kept.
    s.push_back({"printfile_mixed_file",
                 "printfile",
                 {line("mixed.txt")},
                 true,
                 true,
                 {{"mixed.txt", "one\ntwo\r\n\tthree \xB0\xDB\r\n\r\nlast"}}});
    s.push_back({"printfile_long_name",
                 "printfile",
                 {line("a_name_of_twenty_ch.txtXYZ")},
                 true,
                 true,
                 {{"a_name_of_twenty_ch.", "cut\r\n"}}});
    s.push_back({"printfile_typed_lines",
                 "printfile",
                 {enter, line("first line"), line("second  line"), line(ctrl_z)}});
    s.push_back({"printfile_break", "printfile", {enter, line("a line"), ctrl_c}});
    s.push_back({"insults",
                 "insults",
                 {line("1"), "x", line("2"), " ", line("3"), "\r", line("7"), line("4")}});
    s.push_back({"insults_every_message", "insults", every_message()});
    s.push_back({"insults_break", "insults", {line("2"), ctrl_c}});
    s.push_back({"insults_break_at_menu", "insults", {ctrl_c}});

    const std::string secret = line(std::to_string(guess_secret()));
    s.push_back({"guess", "guess", {line("0"), line("101"), line("0"), secret}});
    s.push_back(
        {"guess_long", "guess", repeated({line("0"), line("101")}, 12) + std::vector{secret}});
    s.push_back({"guess_not_a_number", "guess", {line("0"), line("fifty")}});

    const std::vector<std::string> title = {line("x"),   line("y"),    line("Ann"),
                                            line("Bob"), line("1988"), line("x")};
    s.push_back({"noughts", "noughts",
                 title + std::vector{line("1"), line("4"), line("1"), line("2"), line("5"),
                                     line("0"), line("3"), line("y"), line("5"), line("Q"),
                                     line("maybe"), line("n")}});
    // A full board with no line, then a taken cell; a move that completes two lines at once.
    s.push_back(
        {"noughts_draw", "noughts",
         title + std::vector{line("1"), line("2"), line("3"), line("5"), line("4"), line("6"),
                             line("8"), line("7"), line("9"), line("5"), line("q"), line("N")}});
    s.push_back({"noughts_double_line", "noughts",
                 title + std::vector{line("2"), line("5"), line("3"), line("6"), line("4"),
                                     line("9"), line("7"), line("8"), line("1"), line("n")}});
    s.push_back({"noughts_monochrome",
                 "noughts",
                 {line("n"), line("Anastasia Longname"), enter, line("2000"), enter, enter,
                  line("q"), line("n")}});
    s.push_back({"noughts_year_not_a_number",
                 "noughts",
                 {line("Y"), line("Ann"), line("Bob"), line("this year")}});

    std::vector<std::string> battle = shot(0, 0) + shot(10, 3) + shot(3, -1);
    auto ships = ship_cells();
    battle = battle + shot(ships[0].first, ships[0].second);
    battle = battle + shot(ships[0].first, ships[0].second);  // found before: no new hit
    for (size_t i = 1; i < ships.size(); ++i) {
        battle = battle + shot(ships[i].first, ships[i].second);
    }
    s.push_back({"battleships_win", "battleships", battle});
    s.push_back({"battleships_escape", "battleships", shot(4, 4) + std::vector{line("-1")}});
    s.push_back({"battleships_escape_at_y", "battleships", {line("3"), line("-1")}});
    s.push_back({"battleships_not_a_number", "battleships", {line("five")}});

    s.push_back({"keno_every_rating", "keno", keno_games()});
    s.push_back({"keno_marks_out_of_range",
                 "keno",
                 {line("0"), line("101"), line("-5"), line("55"), line("56"), line("57"),
                  line("58"), line("100"), line("x"), line("N")}});
    s.push_back({"keno_not_a_number", "keno", {line("1"), line("two")}});
    return s;
}

const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = make_scenarios();
    return all;
}

// Scenarios that fail because of a fault in the runner, with the finding that describes it
// (/work/notes/runner-findings.md). They are skipped, visibly, until the runner is mended; one
// that passes makes the test fail, so that it is taken off this list.
const std::map<std::string, std::string> known_runner_faults = {};

// The listing number of a program, from the disk's numbering.
int listing_number(const std::string& program) {
    std::istringstream numbering(DISK_NUMBERING);
    int number = 0;
    for (std::string name; numbering >> name;) {
        ++number;
        if (name == program) return number;
    }
    return 0;
}

std::string listing_name(const std::string& program) {
    char name[16];
    std::snprintf(name, sizeof name, "EXAM%02d.PAS", listing_number(program));
    return name;
}

// ---------------------------------------------------------------------------------------------
// What a run shows

struct Screen {
    std::vector<Cell> cells;  // 25 rows of 80, row by row
    int cursor_column = 0;
    int cursor_row = 0;
    bool cursor_visible = false;
    int bells = 0;  // rung so far
};

// A run-time error report ends with the failing place in hex digits ("Runtime error 106 at
// 0000:1A2B."), which a native program and the runner cannot share: those digits are masked.
void mask_error_place(std::vector<Cell>& cells) {
    const std::string lead = "Runtime error ";
    for (int row = 0; row < 25; ++row) {
        std::string text;
        for (int column = 0; column < 80; ++column)
            text += char(cells[size_t(row * 80 + column)].character);
        size_t at = text.find(lead);
        if (at == std::string::npos) continue;
        size_t place = at + lead.size() + 7;  // after "ddd at "
        for (size_t i = place; i < place + 9 && i < 80; ++i) {
            if (std::isxdigit(static_cast<unsigned char>(text[i]))) {
                cells[size_t(row * 80) + i].character = 'X';
            }
        }
    }
}

Screen screen_of(const TerminalSession& session) {
    Screen screen;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column)
            screen.cells.push_back(session.cell(column, row));
    }
    mask_error_place(screen.cells);
    screen.cursor_column = session.cursor_column();
    screen.cursor_row = session.cursor_row();
    screen.cursor_visible = session.cursor_visible();
    screen.bells = session.bell_count();
    return screen;
}

struct Recording {
    std::vector<Screen> waits;  // at each wait for input
    Screen final_screen;
    int exit_code = -1;
    std::vector<e2e::Tone> tones;
    std::string printer;
    std::map<std::string, std::string> files;  // the working directory at the end
    std::string trouble;                       // the script did not fit the program
    std::string errors;                        // the runner's standard error
};

enum class Side { native, runner };

void copy_into(const fs::path& directory, const std::string& name) {
    fs::copy_file(fs::path(SOURCE_DIR) / "disk" / name, directory / name);
}

Recording run(const Scenario& scenario, Side side) {
    fs::path outside = e2e::make_temp_dir(side == Side::native ? "native" : "runner");
    fs::path directory = outside / "disk";
    fs::create_directory(directory);
    copy_into(directory, listing_name(scenario.program));
    if (scenario.data_files) {
        copy_into(directory, "Address.Dat");
        copy_into(directory, "Numbers.dat");
    }

    for (const auto& [name, contents] : scenario.files) e2e::write_file(directory / name, contents);

    e2e::SessionOptions options = e2e::frozen_clock(clock_hours, clock_minutes, clock_seconds);
    options.environment = {{"TZ", "UTC"}};
    options.working_directory = directory;
    options.audio_file = outside / "speaker.raw";
    if (scenario.printer) {
        options.printer = outside / "printer.out";
    } else {
        options.unset_environment = {"LPT1"};
    }
    // Through the shell only to send standard error to a file, on both sides, so that neither
    // screen holds what goes there (the platform names a missing file on a terminal's standard
    // error, the runner only where it is not one); exec keeps the program the terminal's one
    // process.
    std::string program = "/bin/sh";
    if (side == Side::runner) {
        options.arguments = {"-c", "exec \"$0\" \"$1\" 2>\"$2\"",
                             e2e::program_path("runlisting").string(),
                             listing_name(scenario.program), (outside / "errors.txt").string()};
    } else {
        options.arguments = {"-c", "exec \"$0\" 2>\"$1\"",
                             e2e::program_path(scenario.program).string(),
                             (outside / "errors.txt").string()};
    }

    Recording result;
    TerminalSession session(program, options);
    size_t next = 0;
    while (session.wait_for_input(30000ms)) {
        result.waits.push_back(screen_of(session));
        if (next == scenario.typed.size()) {
            result.trouble = "still waits for input after the last key of the script";
            break;
        }
        session.type(scenario.typed[next++]);
    }
    if (result.trouble.empty() && session.running()) {
        result.trouble = "neither waited for input nor ended in 30 s";
    }
    if (result.trouble.empty() && next < scenario.typed.size()) {
        result.trouble = "ended before key " + std::to_string(next + 1) + " of the script";
    }
    result.exit_code =
        session.wait_for_exit(result.trouble.empty() ? e2e::Millis(30000) : e2e::Millis(0));
    result.final_screen = screen_of(session);
    result.tones = e2e::tones_in(options.audio_file);
    result.printer = e2e::read_file(outside / "printer.out");
    if (side == Side::runner) result.errors = e2e::read_file(outside / "errors.txt");
    for (const auto& entry : fs::directory_iterator(directory)) {
        result.files[entry.path().filename().string()] = e2e::read_file(entry.path());
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Differences, readably

std::string row_text(const Screen& screen, int row) {
    std::string text;
    for (int column = 0; column < 80; ++column) {
        uint8_t code = screen.cells[size_t(row * 80 + column)].character;
        text += e2e::utf8_of_cp437(code == 0 ? ' ' : code);
    }
    return text;
}

std::string colour_of(const Cell& cell) {
    return std::to_string(cell.foreground) + "/" + std::to_string(cell.background) +
           (cell.blink ? " blinking" : "");
}

bool same_cell(const Cell& a, const Cell& b) {
    return a.character == b.character && a.foreground == b.foreground &&
           a.background == b.background && a.blink == b.blink;
}

// "" when the screens agree; otherwise the differing rows of both (the first eight), with the
// colours (foreground/background) of the first differing cell, and the cursors and bells.
std::string screen_difference(const Screen& native, const Screen& runner) {
    std::string out;
    int shown = 0, more = 0;  // rows shown, and rows left out to keep the report short
    for (int row = 0; row < 25; ++row) {
        int first = -1;
        for (int column = 0; column < 80 && first < 0; ++column) {
            size_t at = size_t(row * 80 + column);
            if (!same_cell(native.cells[at], runner.cells[at])) first = column;
        }
        if (first < 0) continue;
        if (++shown > 8) {
            ++more;
            continue;
        }
        const Cell& n = native.cells[size_t(row * 80 + first)];
        const Cell& r = runner.cells[size_t(row * 80 + first)];
        char head[96];
        std::snprintf(head, sizeof head, "  row %2d from column %d (native %s, runner %s):\n",
                      row + 1, first + 1, colour_of(n).c_str(), colour_of(r).c_str());
        out += head;
        out += "    native |" + row_text(native, row) + "|\n";
        out += "    runner |" + row_text(runner, row) + "|\n";
    }
    if (more > 0) out += "  and " + std::to_string(more) + " more rows\n";
    if (native.cursor_column != runner.cursor_column || native.cursor_row != runner.cursor_row ||
        native.cursor_visible != runner.cursor_visible) {
        auto cursor = [](const Screen& s) {
            return "(" + std::to_string(s.cursor_column) + ", " + std::to_string(s.cursor_row) +
                   (s.cursor_visible ? ")" : ") hidden");
        };
        out += "  cursor: native " + cursor(native) + ", runner " + cursor(runner) + "\n";
    }
    if (native.bells != runner.bells) {
        out += "  bells so far: native " + std::to_string(native.bells) + ", runner " +
               std::to_string(runner.bells) + "\n";
    }
    return out;
}

std::string tone_list(const std::vector<e2e::Tone>& tones) {
    std::string list;
    for (const e2e::Tone& tone : tones) {
        list += " " + std::to_string(tone.frequency) + " Hz/" + std::to_string(tone.milliseconds) +
                " ms";
    }
    return list.empty() ? " none" : list;
}

// The same tones, in the same order. The speaker opens on the first tone, so silence before it
// is not part of the sound, and the last silence lasts until the device closes. A recording runs
// a few per cent off in time, the same on both sides, hence the margins.
bool same_tones(std::vector<e2e::Tone> a, std::vector<e2e::Tone> b) {
    for (auto* tones : {&a, &b}) {
        while (!tones->empty() && tones->front().frequency == 0) tones->erase(tones->begin());
        if (!tones->empty() && tones->back().frequency == 0) tones->pop_back();
    }
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::abs(a[i].frequency - b[i].frequency) > 0.02 * std::max(a[i].frequency, 50))
            return false;
        if (std::abs(a[i].milliseconds - b[i].milliseconds) > 40 + 0.05 * a[i].milliseconds)
            return false;
    }
    return true;
}

// After a run-time error the runner names the failing line of the listing on standard error,
// as "EXAM03.PAS:19: run-time error 106 here"; the native program has no listing to name. The
// runner's standard error goes to a file (the screens are compared whole, cursor and all): ""
// when it holds that line exactly when the run ended with a run-time error report.
std::string note_difference(const Recording& native, const Recording& runner,
                            const std::string& listing) {
    std::string native_text;
    for (const Cell& c : native.final_screen.cells) native_text += char(c.character);
    bool reported = native_text.find("Runtime error ") != std::string::npos &&
                    runner.exit_code > 0 && runner.exit_code < 255;
    char note[64];
    std::snprintf(note, sizeof note, ": run-time error %03d here", runner.exit_code);
    // The listing's lines only: the sound library may say something of its own there.
    std::vector<std::string> notes;
    std::istringstream lines(runner.errors);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(listing + ":")) notes.push_back(line);
    }
    bool noted = notes.size() == 1 && notes[0].find(note) != std::string::npos;
    if (reported ? noted : notes.empty()) return "";
    return "runner's standard error: \"" + runner.errors + "\"\n";
}

// "" when the two runs agree; otherwise every difference found. `listing` is the runner's
// listing, empty when both sides ran the native program.
std::string run_difference(const Recording& native, const Recording& runner,
                           const std::string& listing) {
    std::string out;
    if (!native.trouble.empty()) out += "native: " + native.trouble + "\n";
    if (!runner.trouble.empty()) out += "runner: " + runner.trouble + "\n";
    size_t waits = std::min(native.waits.size(), runner.waits.size());
    for (size_t i = 0; i < waits; ++i) {
        std::string d = screen_difference(native.waits[i], runner.waits[i]);
        if (!d.empty()) {
            out += "at wait for input " + std::to_string(i + 1) + ":\n" + d;
            break;  // what follows a difference usually differs too
        }
    }
    if (native.waits.size() != runner.waits.size()) {
        out += "waits for input: native " + std::to_string(native.waits.size()) + ", runner " +
               std::to_string(runner.waits.size()) + "\n";
    }
    std::string d = screen_difference(native.final_screen, runner.final_screen);
    if (!d.empty()) out += "final screen:\n" + d;
    if (!listing.empty()) out += note_difference(native, runner, listing);
    if (native.exit_code != runner.exit_code) {
        out += "exit code: native " + std::to_string(native.exit_code) + ", runner " +
               std::to_string(runner.exit_code) + "\n";
    }
    if (!same_tones(native.tones, runner.tones)) {
        out += "tones:\n  native" + tone_list(native.tones) + "\n  runner" +
               tone_list(runner.tones) + "\n";
    }
    if (native.printer != runner.printer) {
        out += "printer bytes:\n  native [" + native.printer + "]\n  runner [" + runner.printer +
               "]\n";
    }
    if (native.files != runner.files) {
        auto names = [](const Recording& r) {
            std::string list;
            for (const auto& [name, contents] : r.files) {
                list += " " + name + " (" + std::to_string(contents.size()) + " bytes)";
            }
            return list;
        };
        out += "files in the working directory:\n  native" + names(native) + "\n  runner" +
               names(runner) + "\n";
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

// Scenarios by name in gtest's messages.
void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

class Listing : public ::testing::TestWithParam<Scenario> {};

TEST_P(Listing, RunsAsItsExample) {
    const Scenario& scenario = GetParam();
    ASSERT_NE(listing_number(scenario.program), 0) << scenario.program << " is not on the disk";
    const char* both_native = std::getenv("DIFFERENTIAL_BOTH_NATIVE");
    bool self_check = both_native != nullptr && std::string(both_native) == "1";
    if (!self_check) {
        ASSERT_TRUE(fs::exists(e2e::program_path("runlisting"))) << "runlisting is not built";
    }

    // The two sides at once: each has its own terminal, folder and clock.
    std::future<Recording> other_side = std::async(std::launch::async, [&] {
        return run(scenario, self_check ? Side::native : Side::runner);
    });
    Recording native = run(scenario, Side::native);
    Recording other = other_side.get();
    std::string difference =
        run_difference(native, other, self_check ? "" : listing_name(scenario.program));

    auto known = known_runner_faults.find(scenario.name);
    if (known != known_runner_faults.end() && !self_check) {
        EXPECT_FALSE(difference.empty())
            << scenario.name << " now runs as its example: take it off known_runner_faults";
        if (!difference.empty())
            GTEST_SKIP() << "runner fault: " << known->second << "\n" << difference;
        return;
    }
    EXPECT_EQ(difference, "") << listing_name(scenario.program) << " against " << scenario.program
                              << "\n"
                              << difference;
}

INSTANTIATE_TEST_SUITE_P(Disk, Listing, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             return info.param.name;
                         });

// Every listing of the disk has a scenario.
TEST(Differential, CoversEveryListing) {
    std::istringstream numbering(DISK_NUMBERING);
    for (std::string program; numbering >> program;) {
        bool covered = std::any_of(scenarios().begin(), scenarios().end(),
                                   [&](const Scenario& s) { return s.program == program; });
        EXPECT_TRUE(covered) << program;
    }
}

}  // namespace
