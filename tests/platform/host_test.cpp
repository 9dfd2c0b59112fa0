// The host side in-process: key sequences to PC codes, the code page 437 glyphs, and the exact
// bytes the renderer sends for a change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "host/console_memory.h"
#include "host/glyphs.h"
#include "host/keys.h"
#include "host/renderer.h"

namespace {

struct KeyCase {
    const char* name;
    std::string bytes;
    std::vector<int> codes;  // empty: ignored
    int consumed;
};

TEST(Keys, SequencesToPcCodes) {
    keys_set_terminal_sequences({});
    const KeyCase cases[] = {
        {"letter", "a", {'a'}, 1},
        {"enter", "\r", {13}, 1},
        {"enter typed ahead in line mode", "\n", {13}, 1},
        {"backspace key", "\x7f", {8}, 1},
        {"ctrl-z is a character", "\x1a", {26}, 1},
        {"f1 ss3", "\x1bOP", {0, 59}, 3},
        {"f1 linux console", "\x1b[[A", {0, 59}, 4},
        {"f1 vt220", "\x1b[11~", {0, 59}, 5},
        {"f5", "\x1b[15~", {0, 63}, 5},
        {"f10", "\x1b[21~", {0, 68}, 5},
        {"f11", "\x1b[23~", {0, 133}, 5},
        {"f12", "\x1b[24~", {0, 134}, 5},
        {"shift-f6", "\x1b[17;2~", {0, 89}, 7},
        {"ctrl-f1", "\x1b[1;5P", {0, 94}, 6},
        {"alt-f10", "\x1b[21;3~", {0, 113}, 7},
        {"up", "\x1b[A", {0, 72}, 3},
        {"down", "\x1b[B", {0, 80}, 3},
        {"down ss3", "\x1bOB", {0, 80}, 3},
        {"left", "\x1b[D", {0, 75}, 3},
        {"right", "\x1b[C", {0, 77}, 3},
        {"home", "\x1b[H", {0, 71}, 3},
        {"end", "\x1b[F", {0, 79}, 3},
        {"page up", "\x1b[5~", {0, 73}, 4},
        {"page down", "\x1b[6~", {0, 81}, 4},
        {"insert", "\x1b[2~", {0, 82}, 4},
        {"delete", "\x1b[3~", {0, 83}, 4},
        {"ctrl-left", "\x1b[1;5D", {0, 115}, 6},
        {"ctrl-page-down", "\x1b[6;5~", {0, 118}, 6},
        {"shift-up is up", "\x1b[1;2A", {0, 72}, 6},
        {"alt-x", "\x1bx", {0, 45}, 2},
        {"alt-q", "\x1bQ", {0, 16}, 2},
        {"alt-1",
         "\x1b"
         "1",
         {0, 120},
         2},
        {"shift-tab", "\x1b[Z", {0, 15}, 3},
        {"two keys: first only", "ab", {'a'}, 1},
        {"utf-8 e acute", "\xc3\xa9", {130}, 2},
        {"utf-8 box corner", "\xe2\x95\x94", {201}, 3},
        {"utf-8 pound sign", "\xc2\xa3", {156}, 2},
        // Ignored input.
        {"euro has no code page 437 code", "\xe2\x82\xac", {}, 3},
        {"unknown sequence", "\x1b[99~", {}, 5},
        {"stray continuation byte", "\x80", {}, 1},
        {"mouse report is not a key", "\x1b[M", {}, 3},
    };
    for (const KeyCase& c : cases) {
        KeyDecode d = keys_decode(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                  int(c.bytes.size()), true);
        ASSERT_FALSE(d.incomplete) << c.name;
        EXPECT_EQ(d.consumed, c.consumed) << c.name;
        std::vector<int> got(d.codes, d.codes + d.count);
        EXPECT_EQ(got, c.codes) << c.name;
    }
}

TEST(Keys, IncompleteInputWaitsUnlessNothingMoreCanCome) {
    for (std::string partial : {"\x1b", "\x1b[", "\x1b[1", "\x1b[17;", "\xe2\x95"}) {
        auto* b = reinterpret_cast<const uint8_t*>(partial.data());
        EXPECT_TRUE(keys_decode(b, int(partial.size()), true).incomplete) << partial.size();
        KeyDecode final = keys_decode(b, int(partial.size()), false);
        EXPECT_FALSE(final.incomplete);
        EXPECT_GT(final.consumed, 0);
    }
    // A lone Esc, once nothing follows, is the Esc key.
    KeyDecode esc = keys_decode(reinterpret_cast<const uint8_t*>("\x1b"), 1, false);
    EXPECT_EQ(esc.count, 1);
    EXPECT_EQ(esc.codes[0], 27);
}

TEST(Keys, TerminalDescribedSequencesComeFirst) {
    keys_set_terminal_sequences({{"\x1b[[Z", 59}});
    KeyDecode d = keys_decode(reinterpret_cast<const uint8_t*>("\x1b[[Z"), 4, true);
    EXPECT_EQ(d.count, 2);
    EXPECT_EQ(d.codes[1], 59);
    keys_set_terminal_sequences({});
}

TEST(Glyphs, EveryCodeHasItsOwnGlyph) {
    for (int code = 1; code < 256; ++code)
        EXPECT_EQ(glyphs_code_for(glyphs_unicode(uint8_t(code))), code) << code;
    EXPECT_EQ(glyphs_unicode(0), U' ');
    EXPECT_EQ(glyphs_unicode(201), U'\u2554');  // double-line corner
    EXPECT_EQ(glyphs_unicode(25), U'\u2193');   // arrow down
    EXPECT_EQ(glyphs_unicode(7), U'\u2022');
    char out[4];
    EXPECT_EQ(glyphs_utf8(205, out), 3);
    EXPECT_EQ(std::string(out, 3), "\xe2\x95\x90");
    EXPECT_EQ(glyphs_utf8('A', out), 1);
}

class Renderer : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TERM", "xterm-256color", 1);
        ASSERT_TRUE(renderer_load(2));
        m = std::make_unique<ConsoleMemory>();
        for (ScreenCell& c : m->cells) c = {' ', 0x07};
        m->shown_cursor_x = m->shown_cursor_y = -1;
    }
    std::string frame(int columns = 80, int rows = 25) {
        std::string out;
        renderer_frame(*m, columns, rows, out);
        return out;
    }
    std::unique_ptr<ConsoleMemory> m;
};

TEST_F(Renderer, FirstFrameClearsInTheCommonestColours) {
    EXPECT_EQ(frame(), "\x1b(B\x1b[m\x1b[37m\x1b[40m\x1b[H\x1b[2J");
    EXPECT_EQ(frame(), "");  // nothing changed: nothing sent
}

TEST_F(Renderer, ChangedCellsOnly) {
    frame();
    m->cells[2 * 80 + 4] = {'A', 0x1E};  // yellow on blue at column 5, row 3
    m->cells[2 * 80 + 5] = {'B', 0x1E};
    EXPECT_EQ(frame(), "\x1b[3;5H\x1b[93m\x1b[44mAB\x1b[1;1H");
    m->cells[2 * 80 + 6] = {205, 0x1E};  // same colours: no colour change, no move needed
    m->cursor_x = 7;
    m->cursor_y = 2;
    EXPECT_EQ(frame(), "\x1b[3;7H\xe2\x95\x90");
}

TEST_F(Renderer, BlinkOffNeedsAReset) {
    frame();
    m->cells[0] = {'x', 0x8A};
    EXPECT_EQ(frame(), "\x1b[5m\x1b[92mx\x1b[1D");  // back along the row
    m->cells[0] = {'x', 0x0A};
    EXPECT_EQ(frame(), "\x1b(B\x1b[m\x1b[92m\x1b[40mx\x1b[1D");
}

TEST_F(Renderer, SmallTerminalGetsANoticeThenAFullRepaint) {
    frame();
    std::string notice = frame(60, 20);
    EXPECT_NE(notice.find("80 columns by 25 rows"), std::string::npos);
    EXPECT_EQ(frame(60, 20), "");  // said once
    m->cells[0] = {'Z', 0x07};
    std::string repaint = frame(100, 30);
    EXPECT_NE(repaint.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(repaint.find('Z'), std::string::npos);
}

TEST_F(Renderer, FinalScreenHasTheRowsInUse) {
    std::string out;
    renderer_final_screen(*m, out);
    EXPECT_EQ(out, "");  // a black screen writes nothing
    m->cells[80 + 2] = {'h', 0x07};
    m->cells[80 + 3] = {'i', 0x07};
    renderer_final_screen(*m, out);
    EXPECT_EQ(out, "\x1b(B\x1b[m\r\n\x1b(B\x1b[m\x1b[37m\x1b[40m  hi\x1b(B\x1b[m\r\n");
    std::string text;
    renderer_plain_text(*m, text);
    EXPECT_EQ(text, "\n  hi\n");
}

}  // namespace

namespace {

TEST_F(Renderer, WindowScrollBecomesATerminalScroll) {
    // A framed listing scrolled up by one row: the terminal scrolls rows 2-24 and only the
    // new bottom row is sent.
    for (int y = 1; y <= 23; ++y)
        for (int x = 1; x <= 77; ++x) m->cells[y * 80 + x] = {uint8_t('a' + (x + y) % 26), 0x0E};
    frame();
    for (int y = 1; y < 23; ++y)
        for (int x = 1; x <= 77; ++x) m->cells[y * 80 + x] = m->cells[(y + 1) * 80 + x];
    for (int x = 1; x <= 77; ++x) m->cells[23 * 80 + x] = {'z', 0x0E};
    m->scroll_top = 1;
    m->scroll_bottom = 23;
    m->scroll_count = 1;
    std::string out = frame();
    EXPECT_EQ(out.substr(0, 22), "\x1b[2;24r\x1b[24;1H\n\x1b[1;25r");
    EXPECT_EQ(out.find("zzzzz"), out.rfind('z') - 76);  // the new row, once
    EXPECT_LT(out.size(), 140u);
    EXPECT_EQ(frame(), "");
    for (int i = 0; i < 80 * 25; ++i) {  // the shadow followed the scroll
        ASSERT_EQ(m->shown[i].character, m->cells[i].character) << i;
        ASSERT_EQ(m->shown[i].attribute, m->cells[i].attribute) << i;
    }
}

}  // namespace

namespace {

TEST_F(Renderer, BlankRunsAreErasedAndShortGapsWrittenOver) {
    frame();
    for (int x = 0; x < 20; ++x) m->cells[80 + x] = {uint8_t('a' + x), 0x07};
    frame();
    // Row 2 now: "aXcdYf" then blanks where the rest of the letters stood.
    m->cells[80 + 1] = {'X', 0x07};
    m->cells[80 + 4] = {'Y', 0x07};
    for (int x = 6; x < 20; ++x) m->cells[80 + x] = {' ', 0x07};
    m->cursor_x = 6;
    m->cursor_y = 1;
    // One move, "X", the unchanged "cd" and "f" written over instead of moves, then one erase
    // to the end of the row; the cursor is already where it belongs.
    EXPECT_EQ(frame(), "\x1b[2;2HXcdYf\x1b[74X");
}

}  // namespace
