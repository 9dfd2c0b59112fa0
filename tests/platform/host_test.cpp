// The host side in-process: the code page 437 glyphs and the renderer's notice, scrolls and
// final screen. Key decoding and the renderer's bytes for a change are tables of their own
// (key_decoder_cases_test.cpp, renderer_cases_test.cpp).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "host/terminal/console_memory.h"
#include "host/terminal/glyphs.h"
#include "host/terminal/renderer.h"

namespace {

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
