// The renderer from data: a terminal description and size, the cells the terminal already
// shows, the cells after a change, and the exact bytes that must be sent for that change.
// One line a case; places are 0-based (column, row), as in the renderer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/terminal/console_memory.h"
#include "host/terminal/renderer.h"

namespace {

struct Paint {
    int x, y;
    std::string text;  // code page 437 codes, from (x, y) along the row
    uint8_t attribute;
};

struct Scroll {
    int top, bottom, count;  // the window's scrolls since the last frame; count -1: mixed
};

struct RendererCase {
    const char* name;
    const char* term;
    bool first_frame;  // no frame sent yet: the shadow is unknown (before is not used)
    std::vector<Paint> before;
    std::vector<Paint> after;
    int cursor_x, cursor_y;  // the memory's cursor after the change
    Scroll scroll;
    int columns, rows;  // the terminal's size
    std::string bytes;
};

const std::string rule_a(40, 'A'), rule_b(40, 'B'), rule_c(40, 'C');
const std::string new_row = "new" + std::string(37, ' ');
const std::string notice = "Please make this window at least 80 columns by 25 rows.";
constexpr Scroll none{0, 0, 0};

// clang-format off
const RendererCase cases[] = {
    {"first frame clears in the commonest colours", "xterm-256color", true, {}, {}, 0, 0, none, 80, 25,
     "\x1b(B\x1b[m\x1b[37m\x1b[40m\x1b[H\x1b[2J"},
    {"nothing changed: nothing sent", "xterm-256color", false, {}, {}, 0, 0, none, 80, 25, ""},
    {"changed cells only, colours set once", "xterm-256color", false, {}, {{4, 2, "AB", 0x1E}}, 0, 0, none, 80, 25,
     "\x1b[3;5H\x1b[93m\x1b[44mAB\x1b[1;1H"},
    {"colours in force are not sent again", "xterm-256color", false, {{4, 2, "AB", 0x1E}}, {{6, 2, "\xcd", 0x1E}}, 7, 2, none, 80, 25,
     "\x1b[3;7H\xe2\x95\x90"},
    {"blink on is added to the colours", "xterm-256color", false, {}, {{0, 0, "x", 0x8A}}, 0, 0, none, 80, 25,
     "\x1b[5m\x1b[92mx\x1b[1D"},
    {"blink off needs a reset", "xterm-256color", false, {{0, 0, "x", 0x8A}}, {{0, 0, "x", 0x0A}}, 0, 0, none, 80, 25,
     "\x1b(B\x1b[m\x1b[92m\x1b[40mx\x1b[1D"},
    {"blank run erased, short gaps written over", "xterm-256color", false, {{0, 1, "abcdefghijklmnopqrst", 0x07}},
     {{1, 1, "X", 0x07}, {4, 1, "Y", 0x07}, {6, 1, std::string(14, ' '), 0x07}}, 6, 1, none, 80, 25,
     "\naXcdYf\x1b[74X"},
    {"a short way right is written over", "xterm-256color", false, {{0, 0, "abcdefgh", 0x07}}, {{3, 0, "Z", 0x07}}, 0, 0, none, 80, 25,
     "abcZ\x1b[4D"},
    {"a way right written over when a move is shorter", "xterm-256color", false, {{0, 0, "abcdefgh", 0x07}}, {{5, 0, "Z", 0x07}}, 0, 0, none, 80, 25,
     "\x1b[5CZ\x1b[6D"},
    {"the next row is a carriage return and a line feed", "xterm-256color", false, {{0, 0, "abc", 0x07}}, {{0, 1, "d", 0x07}, {0, 2, "e", 0x07}}, 1, 2, none, 80, 25,
     "\nd\r\ne"},
    {"the next row further along: line feed and a move", "xterm-256color", false, {}, {{0, 0, "ab", 0x07}, {30, 1, "c", 0x07}}, 31, 1, none, 80, 25,
     "ab\n\x1b[28Cc"},
    {"far down is an absolute move", "xterm-256color", false, {}, {{0, 0, "a", 0x07}, {0, 9, "b", 0x07}}, 1, 9, none, 80, 25,
     "a\x1b[10;1Hb"},
    {"a long way right is a move along the row", "xterm-256color", false, {{0, 0, "abcdefghij", 0x07}}, {{8, 0, "Z", 0x07}}, 9, 0, none, 80, 25,
     "\x1b[8CZ"},
    {"bright colour on an 8-colour description stays a colour", "linux", false, {}, {{0, 0, "x", 0x0E}}, 0, 0, none, 80, 25,
     "\x1b[93mx\x1b[1D"},
    // Writing the last cell of an 80 x 25 terminal with automatic margins and no newline
    // glitch would scroll the whole screen up.
    {"exact size, margins, no glitch: the corner is drawn by inserting", "ansi", false, {}, {{78, 24, "PQ", 0x07}}, 0, 0, none, 80, 25,
     "\x1b[25;79HP\x1b[1DQ\x1b[1D\x1b[1@P\x1b[1;1H"},
    {"a wider terminal: the corner is written", "ansi", false, {}, {{78, 24, "PQ", 0x07}}, 0, 0, none, 81, 25,
     "\x1b[25;79HPQ\x1b[1;1H"},
    {"newline glitch: the corner is written", "xterm-256color", false, {}, {{78, 24, "PQ", 0x07}}, 0, 0, none, 80, 25,
     "\x1b[25;79HPQ\x1b[1;1H"},
    {"too small a terminal gets the notice", "xterm-256color", false, {}, {}, 0, 0, none, 60, 20,
     "\x1b(B\x1b[m\x1b[H\x1b[2J" + notice},
    {"a window scroll worth it becomes a terminal scroll", "xterm-256color", false,
     {{0, 1, rule_a, 0x07}, {0, 2, rule_b, 0x07}, {0, 3, rule_c, 0x07}},
     {{0, 1, rule_b, 0x07}, {0, 2, rule_c, 0x07}, {0, 3, new_row, 0x07}}, 0, 0, {1, 3, 1}, 80, 25,
     "\x1b[2;4r\x1b[4;1H\n\x1b[1;25r\x1b[4;1Hnew\x1b[1;1H"},
    {"mixed scroll regions: only the changed cells", "xterm-256color", false,
     {{0, 1, rule_a, 0x07}, {0, 2, rule_b, 0x07}, {0, 3, rule_c, 0x07}},
     {{0, 1, rule_b, 0x07}, {0, 2, rule_c, 0x07}, {0, 3, new_row, 0x07}}, 0, 0, {1, 3, -1}, 80, 25,
     "\n" + rule_b + "\r\n" + rule_c + "\r\nnew\x1b[77X\x1b[1;1H"},
    {"a scroll that saves little is drawn as cells", "xterm-256color", false,
     {{0, 1, "A", 0x07}, {0, 2, "B", 0x07}, {0, 3, "C", 0x07}},
     {{0, 1, "B", 0x07}, {0, 2, "C", 0x07}, {0, 3, " ", 0x07}}, 0, 0, {1, 3, 1}, 80, 25,
     "\nB\r\nC\r\n\x1b[80X\x1b[1;1H"},
    {"no scroll region in the description: drawn as cells", "ansi", false,
     {{0, 1, "A", 0x07}, {0, 2, "B", 0x07}},
     {{0, 1, "B", 0x07}, {0, 2, " ", 0x07}}, 0, 0, {1, 2, 1}, 80, 25,
     "\x1b[BB\r\x1b[B \x1b[1;1H"},
    // Padding marks ($<5>) are never sent as text, and a terminal with flow control needs no
    // pad characters, at any speed.
    {"padding is not sent", "vt100", false, {}, {{10, 5, "x", 0x07}}, 0, 0, none, 80, 25,
     "\x1b[6;11Hx\x1b[1;1H"},
    {"no pad characters after a colour reset", "vt102", false, {{0, 0, "x", 0x8F}}, {{0, 0, "y", 0x0F}}, 0, 0, none, 80, 25,
     "\x1b[m\x0f\x1b[1my\x1b[1D"},
    // No colours: bright text bold, a light background (light grey, cyan) or one lighter than
    // the text reverse, blink blink; text in its background's colour blanks.
    {"monochrome: bright text is bold", "xterm-mono", false, {}, {{0, 0, "x", 0x0F}}, 0, 0, none, 80, 25,
     "\x1b[m\x1b[1mx\x1b[1D"},
    {"monochrome: a light background is reverse, blink is blink", "vt220", false, {}, {{0, 0, "x", 0x70}, {1, 0, "y", 0xF0}}, 0, 0, none, 80, 25,
     "\x1b[m\x1b(B\x1b[7mx\x1b[m\x1b(B\x1b[7m\x1b[5my\x1b[2D"},
    {"monochrome: a light background is reverse under any text, bright text bold on it", "xterm-mono", false, {}, {{0, 0, "x", 0x7E}, {1, 0, "y", 0x3B}}, 0, 0, none, 80, 25,
     "\x1b[m\x1b[1m\x1b[7mxy\x1b[2D"},
    {"monochrome: text in its background's colour is blanks", "xterm-mono", false, {}, {{0, 0, "x", 0x80}, {1, 0, "y", 0x77}, {2, 0, "z", 0x07}}, 0, 0, none, 80, 25,
     " \x1b[m\x1b[7m \x1b[mz\x1b[3D"},
    {"monochrome: colours that look alike are not sent again", "xterm-mono", false, {{0, 0, "a", 0x17}}, {{1, 0, "b", 0x27}}, 2, 0, none, 80, 25,
     "\x1b[1Cb"},
};
// clang-format on

void paint(ConsoleMemory& m, const std::vector<Paint>& paints) {
    for (const Paint& p : paints)
        for (size_t k = 0; k < p.text.size(); ++k)
            m.cells[p.y * 80 + p.x + int(k)] = {uint8_t(p.text[k]), p.attribute};
}

std::string printable(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        if (c == '\x1b')
            out += "\\e";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

void PrintTo(const RendererCase& c, std::ostream* os) {
    *os << c.name;
}

class RendererCases : public ::testing::TestWithParam<RendererCase> {};

// A terminal line at a real speed, as a program's is: padding depends on it.
int terminal_at_38400() {
    static int slave = [] {
        int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
        int fd = open(ptsname(master), O_RDWR | O_NOCTTY);
        termios modes{};
        if (fd < 0 || tcgetattr(fd, &modes) != 0) return -1;
        cfsetspeed(&modes, B38400);
        tcsetattr(fd, TCSANOW, &modes);
        return fd;
    }();
    return slave;
}

TEST_P(RendererCases, SendsExactlyTheseBytes) {
    const RendererCase& c = GetParam();
    setenv("TERM", c.term, 1);
    ASSERT_GE(terminal_at_38400(), 0);
    ASSERT_TRUE(renderer_load(terminal_at_38400())) << c.term;
    auto m = std::make_unique<ConsoleMemory>();
    for (ScreenCell& cell : m->cells) cell = {' ', 0x07};
    m->shown_cursor_x = m->shown_cursor_y = -1;
    std::string out;
    if (!c.first_frame) {
        paint(*m, c.before);
        renderer_frame(*m, 80, 25, out);
        out.clear();
    }
    paint(*m, c.after);
    m->cursor_x = uint8_t(c.cursor_x);
    m->cursor_y = uint8_t(c.cursor_y);
    m->scroll_top = int8_t(c.scroll.top);
    m->scroll_bottom = int8_t(c.scroll.bottom);
    m->scroll_count = int16_t(c.scroll.count);
    renderer_frame(*m, c.columns, c.rows, out);
    EXPECT_EQ(printable(out), printable(c.bytes));
}

// A locale of another character set than UTF-8: glyphs in its own bytes (Latin-1), else the
// description's line-drawing set, one switch into it for a run, else the nearest ASCII.
TEST(RendererCharsets, GlyphsInTheLocalesSet) {
    const struct {
        const char* name;
        const char* term;
        GlyphCharset charset;
        std::string cells;
        std::string bytes;
    } cases[] = {
        {"utf-8 as ever", "xterm-256color", GlyphCharset::utf8, "\xc9\xcd\x82", "\xe2\x95\x94\xe2\x95\x90\xc3\xa9"},
        {"ascii: a frame in the line-drawing set", "xterm-256color", GlyphCharset::ascii, "\xc9\xcd\xcd\xbb|\xba",
         "\x1b(0lqqk\x1b(B|\x1b(0x\x1b(B"},
        {"ascii: letters their nearest", "xterm-256color", GlyphCharset::ascii, "\x82t\x82", "ete"},
        {"latin-1: its own letters, the frame drawn", "xterm-256color", GlyphCharset::latin1, "\x82\x9c\xc4", "\xe9\xa3\x1b(0q\x1b(B"},
        // vt52's set has lines but no corners: those are the nearest ASCII.
        {"what the set lacks in ASCII", "vt52", GlyphCharset::ascii, "\xc9\xcd\xbb\xb3", "+\x1b" "Fp\x1b" "G+|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("TERM", c.term, 1);
        ASSERT_TRUE(renderer_load(terminal_at_38400()));
        renderer_set_charset(c.charset);
        auto m = std::make_unique<ConsoleMemory>();
        for (ScreenCell& cell : m->cells) cell = {' ', 0x07};
        m->shown_cursor_x = m->shown_cursor_y = -1;
        std::string out;
        renderer_frame(*m, 80, 25, out);
        out.clear();
        paint(*m, {{0, 0, c.cells, 0x07}});
        m->cursor_x = uint8_t(c.cells.size());
        renderer_frame(*m, 80, 25, out);
        renderer_set_charset(GlyphCharset::utf8);
        EXPECT_EQ(printable(out), printable(c.bytes));
    }
}

TEST(RendererCharsets, TheLocalesSetByItsName) {
    const struct {
        const char* locale;
        GlyphCharset charset;
    } cases[] = {
        {"", GlyphCharset::utf8},  // none set: as ever
        {"C.UTF-8", GlyphCharset::utf8},
        {"en_AU.utf8", GlyphCharset::utf8},
        {"C", GlyphCharset::ascii},
        {"POSIX", GlyphCharset::ascii},
        {"de_DE.ISO-8859-1", GlyphCharset::latin1},
        {"fr_FR.ISO8859-15", GlyphCharset::latin1},
        {"ja_JP.eucJP", GlyphCharset::ascii},  // a set of which only ASCII is known here
    };
    for (const auto& c : cases)
        EXPECT_EQ(int(glyphs_charset_of_locale(c.locale)), int(c.charset)) << c.locale;
}

INSTANTIATE_TEST_SUITE_P(Table, RendererCases, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<RendererCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
