// The renderer. Coordinates are 0-based; the 80 x 25 screen sits at the terminal's top left.
// It remembers the terminal's cursor and colours and skips a move or a colour change already in
// force, and treats the bottom-right cell of an exactly 80 x 25 terminal with care.
#include "host/terminal/renderer.h"

#include <cstring>

#include "host/terminal/glyphs.h"
#include "host/terminal/terminfo.h"

namespace {

// The fixed strings hold the bytes to send (padding already dealt with); the formats hold the
// description's raw form, turned into bytes by format() once their parameters are in.
struct Capabilities {
    bool loaded = false;
    bool described = false;  // a description was read (TERM named a known terminal)
    bool automatic_margins = true;
    bool eat_newline_glitch = true;
    bool back_colour_erase = false;
    bool monochrome = false;  // no colours: attributes shown as bold, reverse and blink
    int colours = 256;
    std::string cursor_address;  // format for tiparm, or empty for the built-in form
    std::string reset;           // sgr0
    std::string blink;
    std::string bold;
    std::string reverse;
    std::string foreground[16];
    std::string background[8];
    std::string clear;
    std::string enter_alternate;
    std::string leave_alternate;
    std::string cursor_visible;
    std::string bell;
    std::string scroll_region;      // csr, for tiparm
    std::string scroll_forward;     // ind
    std::string erase_characters;   // ech, for tiparm
    std::string cursor_right;       // cuf, for tiparm
    std::string cursor_left;        // cub, for tiparm
    std::string carriage_return;    // cr
    std::string cursor_down;        // cud1
    std::string insert_character;   // ich1
    std::string insert_characters;  // ich, for tiparm
    std::string enter_insert;       // smir
    std::string leave_insert;       // rmir
    std::string enter_line_drawing;  // smacs
    std::string leave_line_drawing;  // rmacs
    // acsc: the byte that draws each letter of the line-drawing set, 0 where none does.
    char line_drawing[128] = {};
};
Capabilities caps;
// The character set glyphs are sent in (the user's locale's).
GlyphCharset charset = GlyphCharset::utf8;

// A window scroll becomes a terminal scroll only when it saves at least this many cells: the
// scroll itself costs about as many bytes.
constexpr int scroll_saving_least = 16;
// A move along the row of at most this many cells may be written over with the glyphs there.
constexpr int rewrite_longest = 6;
// Blank runs of at least this many cells are erased (ech) rather than written.
constexpr int erase_run_least = 6;

// A cursor move down of at most this many rows may be a run of line feeds.
constexpr int line_feeds_longest = 3;

// Console colour number to the terminal's colour index (the PC counts blue as 1, ANSI red).
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// How light each console colour looks on a grey-scale display (0-100): a monochrome terminal
// shows a light background, or one lighter than its text, as reverse video.
constexpr int lightness[16] = {0, 8, 39, 47, 20, 28, 39, 67, 33, 41, 72, 80, 53, 61, 72, 100};

std::string string_capability(const char* name) {
    return terminfo_string(name);
}

// A parameterised capability's bytes; "" when the description's format fails.
std::string format(const std::string& capability, int first, int second = 0) {
    return terminfo_bytes(terminfo_format(capability, first, second));
}

std::string colour_sequence(const std::string& capability, int index, int base) {
    if (!capability.empty()) {
        std::string s = format(capability, index);
        if (!s.empty()) return s;
    }
    // The common forms when the description has none: 30-37, and 90-97 for the bright ones.
    return "\x1b[" + std::to_string(index < 8 ? base + index : base + 60 + index - 8) + "m";
}

// Every string capability the renderer uses, named once: its terminfo name and the xterm-like
// form used when the description lacks it ("" where the renderer has a fallback of its own).
struct StringCapability {
    std::string Capabilities::*field;
    const char* name;
    const char* builtin;
    bool parameterised = false;  // kept as a format for format()
};
const StringCapability string_capabilities[] = {
    {&Capabilities::cursor_address, "cup", "", true},
    {&Capabilities::reset, "sgr0", "\x1b[0m"},
    {&Capabilities::blink, "blink", "\x1b[5m"},
    {&Capabilities::bold, "bold", "\x1b[1m"},
    {&Capabilities::reverse, "rev", "\x1b[7m"},
    {&Capabilities::clear, "clear", "\x1b[H\x1b[2J"},
    {&Capabilities::enter_alternate, "smcup", "\x1b[?1049h"},
    {&Capabilities::leave_alternate, "rmcup", "\x1b[?1049l"},
    {&Capabilities::cursor_visible, "cnorm", "\x1b[?25h"},
    {&Capabilities::bell, "bel", "\a"},
    {&Capabilities::scroll_region, "csr", "", true},
    {&Capabilities::scroll_forward, "ind", ""},
    {&Capabilities::erase_characters, "ech", "", true},
    {&Capabilities::cursor_right, "cuf", "", true},
    {&Capabilities::cursor_left, "cub", "", true},
    {&Capabilities::carriage_return, "cr", "\r"},
    {&Capabilities::cursor_down, "cud1", "\n"},
    {&Capabilities::insert_character, "ich1", ""},
    {&Capabilities::insert_characters, "ich", "", true},
    {&Capabilities::enter_insert, "smir", ""},
    {&Capabilities::leave_insert, "rmir", ""},
    {&Capabilities::enter_line_drawing, "smacs", "\x1b(0"},
    {&Capabilities::leave_line_drawing, "rmacs", "\x1b(B"},
};

// acsc's pairs: a letter of the line-drawing set, then the byte that draws it.
void load_line_drawing(const std::string& acsc) {
    std::memset(caps.line_drawing, 0, sizeof caps.line_drawing);
    for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
        auto letter = static_cast<unsigned char>(acsc[i]);
        if (letter < 128) caps.line_drawing[letter] = acsc[i + 1];
    }
}
// The colour formats, read for the colour table only.
constexpr const char* foreground_format = "setaf";
constexpr const char* background_format = "setab";

void load_builtin() {
    for (const StringCapability& c : string_capabilities) caps.*c.field = c.builtin;
    caps.colours = 256;
    caps.back_colour_erase = false;
    caps.monochrome = false;
    caps.described = false;
    for (int c = 0; c < 16; ++c)
        caps.foreground[c] = colour_sequence("", ansi_colour[c & 7] + (c & 8), 30);
    for (int c = 0; c < 8; ++c) caps.background[c] = colour_sequence("", ansi_colour[c], 40);
    // The vt100's set, which xterm-like terminals draw with its own letters.
    load_line_drawing("``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~");
}

void append_cursor_move(std::string& out, int x, int y) {
    if (!caps.cursor_address.empty()) {
        std::string s = format(caps.cursor_address, y, x);
        if (!s.empty()) {
            out += s;
            return;
        }
    }
    out += "\x1b[";
    out += std::to_string(y + 1);
    out += ';';
    out += std::to_string(x + 1);
    out += 'H';
}

// A background that a monochrome display shows light (light grey and cyan, the two lightest):
// reverse video whatever the text on it, so that a bar is one band with its words.
constexpr int light_background_least = 45;

// Text in its own background colour (black on black) is hidden on the PC, blinking or not.
bool hidden_text(uint8_t attribute) {
    return (attribute & 15) == ((attribute >> 4) & 7);
}

// What a monochrome terminal can show of an attribute.
enum MonoLook : uint8_t { mono_bold = 1, mono_reverse = 2, mono_blink = 4 };
uint8_t mono_look(uint8_t attribute) {
    int fg = attribute & 15, bg = (attribute >> 4) & 7;
    uint8_t look = 0;
    if (lightness[bg] >= light_background_least || lightness[bg] > lightness[fg])
        look |= mono_reverse;
    if (hidden_text(attribute)) return look;  // blanks: neither bold nor blinking
    if (fg & 8) look |= mono_bold;
    if (attribute & 0x80) look |= mono_blink;
    return look;
}

// All of an attribute from a reset, whatever was in force.
void append_whole_attribute(std::string& out, uint8_t attribute) {
    out += caps.reset;
    if (caps.monochrome) {
        uint8_t look = mono_look(attribute);
        if (look & mono_bold) out += caps.bold;
        if (look & mono_reverse) out += caps.reverse;
        if (look & mono_blink) out += caps.blink;
        return;
    }
    if (attribute & 0x80) out += caps.blink;
    out += caps.foreground[attribute & 15];
    out += caps.background[(attribute >> 4) & 7];
}

// Sets the terminal's colours to a console attribute, from what is known to be in force.
void append_attribute(std::string& out, ConsoleMemory& m, uint8_t attribute) {
    if (m.shown_attribute_known && m.shown_attribute == attribute) return;
    int fg = attribute & 15, bg = (attribute >> 4) & 7;
    bool blink = attribute & 0x80;
    bool known = m.shown_attribute_known;
    int old_fg = m.shown_attribute & 15, old_bg = (m.shown_attribute >> 4) & 7;
    bool old_blink = m.shown_attribute & 0x80;
    if (caps.monochrome) {
        // Bold and reverse, like blink, can only be switched off by a reset of everything.
        if (!known || mono_look(attribute) != mono_look(m.shown_attribute))
            append_whole_attribute(out, attribute);
    } else if (!known || (old_blink && !blink)) {
        // Blink can only be switched off by a reset of everything.
        append_whole_attribute(out, attribute);
    } else {
        if (blink && !old_blink) out += caps.blink;
        if (fg != old_fg) out += caps.foreground[fg];
        if (bg != old_bg) out += caps.background[bg];
    }
    m.shown_attribute = attribute;
    m.shown_attribute_known = 1;
}

// A glyph in the line-drawing set: runs of them share one switch into it and back.
void append_line_drawing(std::string& out, char byte) {
    const std::string& leave = caps.leave_line_drawing;
    if (out.size() >= leave.size() && out.compare(out.size() - leave.size(), leave.size(), leave) == 0)
        out.resize(out.size() - leave.size());
    else
        out += caps.enter_line_drawing;
    out += byte;
    out += leave;
}

// A glyph outside UTF-8: the locale's byte where its set has it (Latin-1), else the terminal's
// line-drawing set, else the nearest ASCII.
void append_glyph_in_charset(std::string& out, uint8_t code) {
    char32_t u = glyphs_unicode(code);
    if (u >= 0x20 && u < 0x7F) {
        out += char(u);
        return;
    }
    if (charset == GlyphCharset::latin1 && u >= 0xA0 && u <= 0xFF) {
        out += char(u);
        return;
    }
    char letter = glyphs_line_drawing(code);
    char drawn = letter ? caps.line_drawing[uint8_t(letter)] : 0;
    if (drawn && !caps.enter_line_drawing.empty() && !caps.leave_line_drawing.empty()) {
        append_line_drawing(out, drawn);
        return;
    }
    out += glyphs_ascii(code);
}

void append_glyph(std::string& out, uint8_t code) {
    if (charset != GlyphCharset::utf8) {
        append_glyph_in_charset(out, code);
        return;
    }
    char bytes[4];
    out.append(bytes, size_t(glyphs_utf8(code, bytes)));
}

// A cell's glyph as the terminal shows it: hidden text is blanks where the terminal has no
// colours to hide it in.
void append_cell(std::string& out, ScreenCell cell) {
    append_glyph(out, caps.monochrome && hidden_text(cell.attribute) ? uint8_t(' ') : cell.character);
}

bool same(ScreenCell a, ScreenCell b) {
    return a.character == b.character && a.attribute == b.attribute;
}

bool blank(ScreenCell c) {
    return (c.character == ' ' || c.character == 0 || c.character == 255) &&
           (c.attribute & 0x70) == 0;
}

int differing_cells(const ConsoleMemory& m, int top, int bottom, int count) {
    int differing = 0;
    for (int y = 0; y < screen_height; ++y) {
        bool in_region = y >= top && y <= bottom;
        int from = in_region ? y + count : y;
        for (int x = 0; x < screen_width; ++x) {
            if (in_region && from > bottom) {
                ++differing;  // a row scrolled in: drawn afresh
            } else if (!same(m.cells[y * screen_width + x], m.shown[from * screen_width + x])) {
                ++differing;
            }
        }
    }
    return differing;
}

// When the program's window scrolled, lets the terminal scroll the same rows (full width)
// if that leaves fewer cells to send, and moves the shadow to match.
void scroll_like_the_window(ConsoleMemory& m, int terminal_rows, std::string& out) {
    int count = m.scroll_count, top = m.scroll_top, bottom = m.scroll_bottom;
    m.scroll_count = 0;
    if (count <= 0 || caps.scroll_region.empty() || caps.scroll_forward.empty()) return;
    if (top < 0 || bottom >= screen_height || top >= bottom || count > bottom - top) return;
    if (differing_cells(m, top, bottom, count) + scroll_saving_least >=
        differing_cells(m, top, bottom, 0))
        return;
    out += format(caps.scroll_region, top, bottom);
    append_cursor_move(out, 0, bottom);
    for (int i = 0; i < count; ++i) out += caps.scroll_forward;
    out += format(caps.scroll_region, 0, terminal_rows - 1);
    m.shown_cursor_x = m.shown_cursor_y = -1;  // setting the region homes the cursor
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            ScreenCell& cell = m.shown[y * screen_width + x];
            if (y + count <= bottom) {
                cell = m.shown[(y + count) * screen_width + x];
            } else if (caps.back_colour_erase && m.shown_attribute_known) {
                // Rows scrolled in are blank in the colours in force, without blinking.
                cell = {' ', uint8_t(m.shown_attribute & 0x7F)};
            } else {
                cell = m.cells[y * screen_width + x];
                cell.character ^= 1;  // unknown: unlike what is to be shown, so it is drawn
            }
        }
    }
}

// The cells from..x-1 of row y written again, when the terminal shows them already in the
// colours in force: a short way right that can be cheaper than a move.
bool append_rewrite(const ConsoleMemory& m, std::string& out, int from, int x, int y) {
    if (from >= x || x - from > rewrite_longest || !m.shown_attribute_known) return false;
    for (int k = from; k < x; ++k) {
        ScreenCell shown = m.shown[y * screen_width + k];
        if (shown.attribute != m.shown_attribute || !same(shown, m.cells[y * screen_width + k]))
            return false;
    }
    for (int k = from; k < x; ++k) append_cell(out, m.shown[y * screen_width + k]);
    return true;
}

// The shortest way along row y from column from (known) to x: none, written over, or a
// relative move; false when the description has none that applies.
bool append_along(const ConsoleMemory& m, std::string& out, int from, int x, int y) {
    if (from == x) return true;
    std::string over, move;
    bool rewrite = append_rewrite(m, over, from, x, y);
    const std::string& along = x > from ? caps.cursor_right : caps.cursor_left;
    if (!along.empty()) move = format(along, x > from ? x - from : from - x);
    if (rewrite && (move.empty() || over.size() <= move.size())) {
        out += over;
        return true;
    }
    if (move.empty()) return false;
    out += move;
    return true;
}

// Puts the terminal's cursor at (x, y) the shortest way the terminal offers: an absolute move,
// a move or a rewrite along the row, or line feeds down (after a carriage return or not)
// and then along.
void move_to(ConsoleMemory& m, std::string& out, int x, int y) {
    int from_x = m.shown_cursor_x, from_y = m.shown_cursor_y;
    if (from_x == x && from_y == y) return;
    std::string best;
    append_cursor_move(best, x, y);
    auto consider = [&](const std::string& way) {
        if (!way.empty() && way.size() < best.size()) best = way;
    };
    bool known = from_x >= 0 && from_y >= 0;
    if (known && from_y == y) {
        std::string way;
        if (append_along(m, way, from_x, x, y)) consider(way);
    }
    int down = y - from_y;
    if (known && down > 0 && down <= line_feeds_longest && !caps.cursor_down.empty()) {
        std::string feeds;
        for (int k = 0; k < down; ++k) feeds += caps.cursor_down;
        std::string way = feeds;
        if (append_along(m, way, from_x, x, y)) consider(way);
        if (!caps.carriage_return.empty()) {
            way = caps.carriage_return + feeds;
            if (append_along(m, way, 0, x, y)) consider(way);
        }
    }
    out += best;
    m.shown_cursor_x = int16_t(x);
    m.shown_cursor_y = int16_t(y);
}

// How many cells from (x, y) on are blanks in the attribute in force that one erase can show,
// when that is worth it; 0 otherwise.
int erasable_run(const ConsoleMemory& m, int x, int y) {
    if (!caps.back_colour_erase || caps.erase_characters.empty()) return 0;
    ScreenCell first = m.cells[y * screen_width + x];
    if (first.character != ' ' || (first.attribute & 0x80) || first.attribute != m.shown_attribute)
        return 0;
    int run = 0;
    while (x + run < screen_width && same(m.cells[y * screen_width + x + run], first)) ++run;
    return run >= erase_run_least ? run : 0;
}

bool can_insert() {
    return !caps.insert_character.empty() || !caps.insert_characters.empty() ||
           (!caps.enter_insert.empty() && !caps.leave_insert.empty());
}

// The bottom-right cell of a terminal whose writing there would scroll: the corner's glyph is
// written in the cell before it, and the glyph of that cell inserted in front, pushing it on.
void draw_corner_by_insert(ConsoleMemory& m, std::string& out) {
    const int corner = console_cells - 1, y = screen_height - 1, x = screen_width - 2;
    ScreenCell last = m.cells[corner], before = m.cells[corner - 1];
    move_to(m, out, x, y);
    append_attribute(out, m, last.attribute);
    append_cell(out, last);
    m.shown_cursor_x = int16_t(x + 1);
    move_to(m, out, x, y);
    append_attribute(out, m, before.attribute);
    if (!caps.insert_character.empty()) {
        out += caps.insert_character;
        append_cell(out, before);
    } else if (!caps.insert_characters.empty()) {
        out += format(caps.insert_characters, 1);
        append_cell(out, before);
    } else {
        out += caps.enter_insert;
        append_cell(out, before);
        out += caps.leave_insert;
    }
    m.shown[corner - 1] = before;
    m.shown[corner] = last;
    m.shown_cursor_x = int16_t(x + 1);
}

void repaint_start(ConsoleMemory& m, std::string& out, bool& all_dirty) {
    m.shown_attribute_known = 0;
    m.shown_cursor_x = m.shown_cursor_y = -1;
    all_dirty = true;
    if (!caps.back_colour_erase || caps.clear.empty()) return;
    // Clear in the commonest attribute of the blank cells, so that only the rest is drawn.
    int counts[256] = {};
    for (const ScreenCell& c : m.cells)
        if (c.character == ' ') ++counts[c.attribute];
    int best = 0x07;
    for (int a = 0; a < 256; ++a)
        if (counts[a] > counts[best]) best = a;
    append_attribute(out, m, uint8_t(best));
    out += caps.clear;
    for (ScreenCell& c : m.shown) c = {' ', uint8_t(best)};
    m.shown_cursor_x = m.shown_cursor_y = 0;
    all_dirty = false;
}

}  // namespace

bool renderer_load(int fd) {
    bool ok = terminfo_load(fd);
    load_builtin();
    caps.loaded = true;
    if (!ok) return false;
    caps.described = true;
    caps.automatic_margins = terminfo_flag("am");
    caps.eat_newline_glitch = terminfo_flag("xenl");
    caps.back_colour_erase = terminfo_flag("bce");
    std::string setaf = string_capability(foreground_format);
    std::string setab = string_capability(background_format);
    int colours = terminfo_number("colors");
    for (const StringCapability& c : string_capabilities) {
        std::string value = string_capability(c.name);
        if (!value.empty()) caps.*c.field = c.parameterised ? value : terminfo_bytes(value);
    }
    // The description names no cursor addressing: the renderer cannot draw on it at all
    // (renderer_can_place_cursor says so); nothing it would send is of use there.
    if (string_capability("cup").empty()) caps.cursor_address.clear();
    // A description without a line-drawing set (or without the switch into it) draws none.
    load_line_drawing(string_capability("acsc"));
    if (string_capability("smacs").empty() || string_capability("rmacs").empty())
        caps.enter_line_drawing.clear(), caps.leave_line_drawing.clear();
    // No colours described (vt100, vt220, xterm-mono): a monochrome display's attributes.
    caps.monochrome = colours < 8 || setaf.empty() || setab.empty();
    if (caps.monochrome) return true;
    caps.colours = colours;
    // A description with fewer than 16 colours cannot name the bright ones; nearly every
    // terminal takes the common 90-97 for them, which keeps them explicit (not bold).
    for (int c = 0; c < 16; ++c) {
        int index = ansi_colour[c & 7] + (c & 8);
        caps.foreground[c] = colour_sequence(c < 8 || caps.colours >= 16 ? setaf : "", index, 30);
    }
    for (int c = 0; c < 8; ++c) caps.background[c] = colour_sequence(setab, ansi_colour[c], 40);
    return true;
}

void renderer_set_charset(GlyphCharset set) {
    charset = set;
}

bool renderer_can_place_cursor() {
    return !caps.described || !caps.cursor_address.empty();
}

void renderer_frame(ConsoleMemory& m, int columns, int rows, std::string& out) {
    if (!caps.loaded) load_builtin(), caps.loaded = true;
    if (columns < screen_width || rows < screen_height) {
        if (m.shown_state != shown_notice) {
            out += caps.reset;
            out += caps.clear;
            out += "Please make this window at least 80 columns by 25 rows.";
            m.shown_state = shown_notice;
            m.shown_attribute_known = 0;
            m.shown_cursor_x = m.shown_cursor_y = -1;
        }
        return;
    }
    bool all_dirty = false;
    if (m.shown_state != shown_valid) {
        if (m.shown_state == shown_notice) out += caps.reset, out += caps.clear;
        repaint_start(m, out, all_dirty);
        m.shown_state = shown_valid;
        m.scroll_count = 0;
    } else {
        scroll_like_the_window(m, rows, out);
    }
    bool corner_scrolls = columns == screen_width && rows == screen_height &&
                          caps.automatic_margins && !caps.eat_newline_glitch;
    bool corner_inserts = corner_scrolls && can_insert();
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width;) {
            int i = y * screen_width + x;
            ScreenCell cell = m.cells[i];
            if (!all_dirty && same(m.shown[i], cell)) {
                ++x;
                continue;
            }
            if (corner_scrolls && i == console_cells - 1) {
                if (corner_inserts) draw_corner_by_insert(m, out);
                ++x;
                continue;
            }
            move_to(m, out, x, y);
            append_attribute(out, m, cell.attribute);
            int run = erasable_run(m, x, y);
            if (run > 0) {
                // The terminal erases in the colours in force and leaves the cursor where it is.
                out += format(caps.erase_characters, run);
                for (int k = 0; k < run; ++k) m.shown[i + k] = cell;
                x += run;
                continue;
            }
            append_cell(out, cell);
            m.shown[i] = cell;
            // After the terminal's last column the cursor waits to wrap: its place is unknown.
            if (x + 1 >= columns) {
                m.shown_cursor_x = m.shown_cursor_y = -1;
            } else {
                m.shown_cursor_x = int16_t(x + 1);
                m.shown_cursor_y = int16_t(y);
            }
            ++x;
        }
    }
    if (m.shown_cursor_x != m.cursor_x || m.shown_cursor_y != m.cursor_y) {
        move_to(m, out, m.cursor_x, m.cursor_y);
    }
}

void renderer_bell(std::string& out) {
    out += caps.bell.empty() ? "\a" : caps.bell;
}

void renderer_enter(std::string& out) {
    if (!caps.loaded) load_builtin(), caps.loaded = true;
    out += caps.enter_alternate;
    out += caps.cursor_visible;
}

void renderer_leave(std::string& out) {
    out += caps.reset;
    out += caps.leave_alternate;
    out += caps.cursor_visible;
}

void renderer_final_screen(const ConsoleMemory& memory, std::string& out) {
    int last_row = -1;
    int last_column[screen_height];
    for (int y = 0; y < screen_height; ++y) {
        last_column[y] = -1;
        for (int x = 0; x < screen_width; ++x)
            if (!blank(memory.cells[y * screen_width + x])) last_column[y] = x;
        if (last_column[y] >= 0) last_row = y;
    }
    bool known = false;
    uint8_t current = 0;
    for (int y = 0; y <= last_row; ++y) {
        for (int x = 0; x <= last_column[y]; ++x) {
            ScreenCell c = memory.cells[y * screen_width + x];
            if (!known || c.attribute != current) {
                append_whole_attribute(out, c.attribute);
                current = c.attribute;
                known = true;
            }
            append_cell(out, c);
        }
        out += caps.reset;
        known = false;
        out += "\r\n";
    }
}

void renderer_plain_text(const ConsoleMemory& memory, std::string& out) {
    int last_row = -1;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) {
            uint8_t ch = memory.cells[y * screen_width + x].character;
            if (ch != ' ' && ch != 0) last_row = y;
        }
    for (int y = 0; y <= last_row; ++y) {
        int last = -1;
        for (int x = 0; x < screen_width; ++x) {
            uint8_t ch = memory.cells[y * screen_width + x].character;
            if (ch != ' ' && ch != 0) last = x;
        }
        // Plain text is UTF-8 whatever the terminal's set.
        for (int x = 0; x <= last; ++x) {
            char bytes[4];
            out.append(bytes, size_t(glyphs_utf8(memory.cells[y * screen_width + x].character, bytes)));
        }
        out += '\n';
    }
}
