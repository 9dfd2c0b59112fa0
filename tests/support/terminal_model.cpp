// The terminal model: libvterm as xterm shows a program's output by default, read back as
// code page 437 codes and console colours.
#include "terminal_model.h"

#include <vterm.h>

#include <array>
#include <stdexcept>
#include <utility>

#include "code_page.h"

namespace e2e::detail {

namespace {

// Console colour to ANSI index for 0-7; the same table maps back (it swaps 1/4 and 3/6).
constexpr std::array<int, 8> console_ansi = {0, 4, 2, 6, 1, 5, 3, 7};

int console_colour_of_index(int ansi) {
    return console_ansi[ansi & 7] + (ansi & 8);
}

int console_colour(VTermColor colour, const VTermState* state, int default_colour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
        return default_colour;
    }
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
        return console_colour_of_index(colour.indexed.idx);
    }
    // RGB, or one of the 256-colour entries: the nearest of the emulator's 16.
    vterm_state_convert_color_to_rgb(state, &colour);
    int best = 0;
    long best_distance = -1;
    for (int index = 0; index < 16; ++index) {
        VTermColor entry;
        vterm_state_get_palette_color(state, index, &entry);
        vterm_state_convert_color_to_rgb(state, &entry);
        long dr = long(colour.rgb.red) - entry.rgb.red;
        long dg = long(colour.rgb.green) - entry.rgb.green;
        long db = long(colour.rgb.blue) - entry.rgb.blue;
        long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance) {
            best = index;
            best_distance = distance;
        }
    }
    return console_colour_of_index(best);
}

VTermScreenCell screen_cell(VTermScreen* screen, int columns, int rows, int column, int row) {
    if (column < 1 || column > columns || row < 1 || row > rows) {
        throw std::out_of_range("no screen place " + std::to_string(column) + "," +
                                std::to_string(row));
    }
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
    return cell;
}

}  // namespace

struct ModelCallbacks {
    static int on_bell(void* user) {
        ++static_cast<TerminalModel*>(user)->bells_;
        return 1;
    }

    static int on_property(VTermProp property, VTermValue* value, void* user) {
        auto* model = static_cast<TerminalModel*>(user);
        if (property == VTERM_PROP_CURSORVISIBLE) model->cursor_shown_ = value->boolean;
        if (property == VTERM_PROP_ALTSCREEN) model->alternate_ = value->boolean;
        return 1;
    }

    static void on_answer(const char* bytes, size_t length, void* user) {
        static_cast<TerminalModel*>(user)->answer_(bytes, length);
    }
};

TerminalModel::TerminalModel(int columns, int rows, std::function<void(const char*, size_t)> answer)
    : answer_(std::move(answer)), columns_(columns), rows_(rows) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &ModelCallbacks::on_answer, this);
    // As xterm shows it by default: bold with colours 0-7 is the bright colour.
    vterm_state_set_bold_highbright(vterm_obtain_state(vt_), 1);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks callbacks = {
        .damage = nullptr,
        .moverect = nullptr,
        .movecursor = nullptr,
        .settermprop = &ModelCallbacks::on_property,
        .bell = &ModelCallbacks::on_bell,
        .resize = nullptr,
        .sb_pushline = nullptr,
        .sb_popline = nullptr,
    };
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

TerminalModel::~TerminalModel() {
    vterm_free(vt_);
}

void TerminalModel::feed(const char* bytes, size_t length) {
    vterm_input_write(vt_, bytes, length);
}

void TerminalModel::resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    vterm_set_size(vt_, rows, columns);
}

std::string TerminalModel::row_text(int row) const {
    std::string text;
    text.reserve(size_t(columns_));
    for (int column = 1; column <= columns_; ++column) {
        text += char(cp437_code(screen_cell(screen_, columns_, rows_, column, row).chars[0]));
    }
    return text;
}

std::string TerminalModel::screen_text() const {
    std::string text;
    for (int row = 1; row <= rows_; ++row) {
        std::string line = row_text(row);
        line.erase(line.find_last_not_of(' ') + 1);
        if (row > 1) text += '\n';
        text += line;
    }
    text.erase(text.find_last_not_of('\n') + 1);  // blank rows at the end
    return text;
}

Cell TerminalModel::cell(int column, int row) const {
    VTermScreenCell raw = screen_cell(screen_, columns_, rows_, column, row);
    const VTermState* vterm_state = vterm_obtain_state(vt_);
    Cell cell;
    cell.character = cp437_code(raw.chars[0]);
    cell.foreground = console_colour(raw.fg, vterm_state, 7);
    cell.background = console_colour(raw.bg, vterm_state, 0);
    if (raw.attrs.reverse) std::swap(cell.foreground, cell.background);
    cell.blink = raw.attrs.blink != 0;
    return cell;
}

int TerminalModel::cursor_column() const {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
    return position.col + 1;
}

int TerminalModel::cursor_row() const {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
    return position.row + 1;
}

}  // namespace e2e::detail
