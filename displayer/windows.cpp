// Pop-up windows for the displayer and the dynamic memory their saved blocks come from.
//
// Screen places are 1-based (columns, rows) and absolute while a window is opened or closed;
// cells in screen_buffer() are 0-based, row-major, screen_width to a row. Offsets in the memory
// arena are 0-based byte offsets.
#include "windows.h"

#include <cstring>

#include "screen.h"
#include "text.h"

PopupWindow window_stack[window_stack_size];
uint8_t window_depth = 0;
uint8_t screen_columns = screen_width;
uint8_t screen_rows = screen_height;

// ---------------------------------------------------------------------------------------------
// Dynamic memory. Free blocks form a list in address order, each holding its successor's offset
// and its own size in its first eight bytes; a taken block carries nothing, its owner knows its
// size. Sizes are kept in units of eight bytes so that every free block can hold that header.

namespace {

constexpr uint32_t memory_unit = 8;
constexpr uint32_t no_block = UINT32_MAX;

alignas(memory_unit) uint8_t memory_arena[dynamic_memory_size];
uint32_t first_free_block = no_block;

static_assert(dynamic_memory_size % memory_unit == 0);

uint32_t rounded_size(size_t size) {
    if (size == 0) size = 1;
    return uint32_t((size + memory_unit - 1) / memory_unit * memory_unit);
}

uint32_t next_free_of(uint32_t block) {
    uint32_t next;
    std::memcpy(&next, memory_arena + block, sizeof next);
    return next;
}

uint32_t size_of_free(uint32_t block) {
    uint32_t size;
    std::memcpy(&size, memory_arena + block + 4, sizeof size);
    return size;
}

void set_free_block(uint32_t block, uint32_t next, uint32_t size) {
    std::memcpy(memory_arena + block, &next, sizeof next);
    std::memcpy(memory_arena + block + 4, &size, sizeof size);
}

void set_next_free(uint32_t previous, uint32_t next) {
    if (previous == no_block)
        first_free_block = next;
    else
        set_free_block(previous, next, size_of_free(previous));
}

void reset_memory() {
    first_free_block = 0;
    set_free_block(0, no_block, uint32_t(dynamic_memory_size));
}

}  // namespace

uint8_t* take_memory(size_t size) {
    if (size > dynamic_memory_size) return nullptr;
    const uint32_t wanted = rounded_size(size);
    uint32_t previous = no_block;
    for (uint32_t block = first_free_block; block != no_block; block = next_free_of(block)) {
        const uint32_t available = size_of_free(block);
        if (available >= wanted) {
            // Take the front of the block; what is left stays in the list in its place.
            const uint32_t next = next_free_of(block);
            if (available == wanted) {
                set_next_free(previous, next);
            } else {
                set_free_block(block + wanted, next, available - wanted);
                set_next_free(previous, block + wanted);
            }
            return memory_arena + block;
        }
        previous = block;
    }
    return nullptr;
}

void give_back_memory(uint8_t* block, size_t size) {
    if (block == nullptr) return;
    const uint32_t start = uint32_t(block - memory_arena);
    uint32_t length = rounded_size(size);

    // Find the free neighbours on either side, keeping the list in address order.
    uint32_t previous = no_block;
    uint32_t next = first_free_block;
    while (next != no_block && next < start) {
        previous = next;
        next = next_free_of(next);
    }
    if (next != no_block && start + length == next) {
        length += size_of_free(next);
        next = next_free_of(next);
    }
    if (previous != no_block && previous + size_of_free(previous) == start) {
        set_free_block(previous, next, size_of_free(previous) + length);
        return;
    }
    set_free_block(start, next, length);
    set_next_free(previous, start);
}

size_t largest_free_block() {
    uint32_t largest = 0;
    for (uint32_t block = first_free_block; block != no_block; block = next_free_of(block))
        if (size_of_free(block) > largest) largest = size_of_free(block);
    return largest;
}

// ---------------------------------------------------------------------------------------------
// The window stack.

namespace {

long block_size(int left, int top, int right, int bottom) {
    return long(right - left + 1) * long(bottom - top + 1) * 2;
}

void draw_double_frame(int left, int top, int right, int bottom, int frame_colour,
                       int frame_background) {
    // The frame is written with checking on: an error still pending from the displayer's
    // unchecked code ends the program here with that error's report.
    const bool kept_checking = io_checking();
    set_io_checking(true);
    const uint8_t kept_attribute = text_attribute;
    text_attribute = uint8_t(frame_colour + 16 * frame_background);

    move_cursor(left, top);
    write_text(char(201));
    for (int column = left + 1; column < right; ++column) write_text(char(205));
    write_text(char(187));
    for (int row = top + 1; row < bottom; ++row) {
        move_cursor(left, row);
        write_text(char(186));
        move_cursor(right, row);
        write_text(char(186));
    }
    move_cursor(left, bottom);
    write_text(char(200));
    for (int column = left + 1; column < right; ++column) write_text(char(205));
    write_text(char(188));

    text_attribute = kept_attribute;
    set_io_checking(kept_checking);
}

uint8_t* save_screen_block(int left, int top, int right, int bottom) {
    uint8_t* block = take_memory(size_t(block_size(left, top, right, bottom)));
    const size_t row_bytes = size_t(right - left + 1) * 2;
    uint8_t* into = block;
    for (int row = top; row <= bottom; ++row) {
        const ScreenCell* from = screen_buffer() + (row - 1) * screen_width + (left - 1);
        std::memcpy(into, from, row_bytes);
        into += row_bytes;
    }
    return block;
}

void restore_screen_block(int left, int top, int right, int bottom, const uint8_t* block) {
    const size_t row_bytes = size_t(right - left + 1) * 2;
    for (int row = top; row <= bottom; ++row) {
        ScreenCell* into = screen_buffer() + (row - 1) * screen_width + (left - 1);
        std::memcpy(into, block, row_bytes);
        block += row_bytes;
    }
}

bool opening_refused(int left, int top, int right, int bottom) {
    if (window_depth == max_window_depth) return true;
    // A negative size means crossed corners, which the tests below refuse.
    const long size = block_size(left, top, right, bottom);
    if (size > long(largest_free_block())) return true;
    if (left < 1 || left > screen_columns - 2) return true;
    if (right < 3 || right > screen_columns) return true;
    if (right - left < 2) return true;
    if (top < 1 || top > screen_rows - 2) return true;
    if (bottom < 3 || bottom > screen_rows) return true;
    if (bottom - top < 2) return true;
    return false;
}

}  // namespace

void start_windows() {
    window_depth = 0;
    reset_memory();
}

void open_window(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t text_colour,
                 uint8_t text_background, bool framed, uint8_t frame_colour,
                 uint8_t frame_background, bool& failed) {
    if (window_depth == 0) {
        screen_columns = uint8_t(window_right());
        screen_rows = uint8_t(window_bottom());
        // Entry 0 is stored one cell beyond the screen on every side, so that the shrink applied
        // to a framed window's rectangle gives the whole screen.
        window_stack[0] = {0, 0, int16_t(screen_columns + 1), int16_t(screen_rows + 1), nullptr, 0,
                           0, 0};
    }
    if (opening_refused(left, top, right, bottom)) {
        failed = true;
        warning_beep();
        return;
    }

    uint8_t* block = save_screen_block(left, top, right, bottom);
    failed = false;
    ++window_depth;
    window_stack[window_depth] = {left,
                                  top,
                                  right,
                                  bottom,
                                  block,
                                  int16_t(cursor_column()),
                                  int16_t(cursor_row()),
                                  uint8_t(text_attribute)};

    set_window(1, 1, screen_columns, screen_rows);
    if (framed) {
        draw_double_frame(left, top, right, bottom, frame_colour, frame_background);
        set_window(left + 1, top + 1, right - 1, bottom - 1);
    } else {
        set_window(left, top, right, bottom);
    }
    set_text_colour(text_colour);
    set_background_colour(text_background);
    clear_screen();
}

void close_window() {
    if (window_depth == 0) return;
    const PopupWindow& closing = window_stack[window_depth];
    restore_screen_block(closing.left, closing.top, closing.right, closing.bottom,
                         closing.saved_cells);
    give_back_memory(closing.saved_cells,
                     size_t(block_size(closing.left, closing.top, closing.right, closing.bottom)));
    text_attribute = closing.saved_attribute;
    --window_depth;

    // Every window the displayer opens is framed, so the one below is made current by the same
    // shrink of its rectangle that opened it.
    const PopupWindow& below = window_stack[window_depth];
    set_window(below.left + 1, below.top + 1, below.right - 1, below.bottom - 1);
    move_cursor(closing.saved_column, closing.saved_row);
    window_stack[window_depth + 1].saved_cells = nullptr;
}

void warning_beep() {
    sound_on(200);
    delay_ms(100);
    sound_on(350);
    delay_ms(100);
    sound_on(100);
    delay_ms(100);
    sound_off();
}
