// Pop-up windows for the displayer: a stack of up to ten framed rectangles, each saving the
// screen cells it covers, the cursor and the output colours when it opens and putting them back
// when it closes. Also the displayer's dynamic memory, from which the saved blocks are taken.
//
// Screen places are 1-based (columns 1-80, rows 1-25) and absolute; the saved cursor place is
// relative to the console window that was current at the opening.
#pragma once

#include <cstddef>
#include <cstdint>

struct PopupWindow {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
    uint8_t* saved_cells;
    int16_t saved_column;
    int16_t saved_row;
    uint8_t saved_attribute;
};

inline constexpr int window_stack_size = 11;  // entry 0 is the whole screen
inline constexpr int max_window_depth = window_stack_size - 1;

extern PopupWindow window_stack[window_stack_size];
extern uint8_t window_depth;
extern uint8_t screen_columns;
extern uint8_t screen_rows;

// The start-up step: no window open, all of the dynamic memory free.
void start_windows();

// Opens a window over the rectangle (frame included). On success its text area is the current
// console window, cleared in text_background, and failed is false. A refusal (stack full, too
// little memory, corners out of range, too small) sets failed, beeps and changes nothing else.
void open_window(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t text_colour,
                 uint8_t text_background, bool framed, uint8_t frame_colour,
                 uint8_t frame_background, bool& failed);
// Closes the top window, bringing back what it covered; nothing when none is open.
void close_window();
// Three tones: 200 Hz, 350 Hz and 100 Hz, 100 ms each.
void warning_beep();

// The displayer's dynamic memory: a fixed arena, so that the rest of the machine stays free for
// the programs it runs. Blocks are given back with the size they were taken with.
inline constexpr size_t dynamic_memory_size = 50000;
uint8_t* take_memory(size_t size);  // nullptr when no free block is large enough
void give_back_memory(uint8_t* block, size_t size);
size_t largest_free_block();
