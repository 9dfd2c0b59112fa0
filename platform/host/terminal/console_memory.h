// The console memory: the screen cells and the cursor as the machine holds them, shared by the
// displayer and the program it runs, plus what the terminal currently shows (for the renderer)
// and the keyboard's type-ahead. Cells are 0-based, row-major, 80 to a row; the cursor is a
// 0-based screen place.
#pragma once

#include <termios.h>

#include <cstdint>

#include "host/console.h"

inline constexpr int typeahead_capacity = 512;

// What the renderer's shadow (ConsoleMemory::shown) says of the terminal. The values are
// stored in memory a started program shares, so they never change.
enum ShownState : uint8_t {
    shown_unknown = 0,  // repaint everything at the next frame
    shown_valid = 1,    // the terminal shows what shown holds
    shown_notice = 2,   // the terminal is too small and shows the notice asking for more
};

// The screen the services see (host/console.h), and the terminal host's own part after it.
struct ConsoleMemory : ConsoleScreen {
    uint32_t magic;
    uint32_t size;

    // The renderer's shadow of the terminal.
    uint8_t shown_state;  // a ShownState
    uint8_t shown_attribute_known;
    uint8_t shown_attribute;
    int16_t shown_cursor_x;  // -1: unknown
    int16_t shown_cursor_y;
    ScreenCell shown[console_cells];

    // The terminal's modes as the program that created this memory found them, so that a
    // program it started can put them back when it is stopped, or when its parent is gone.
    uint8_t outer_modes_known;
    termios outer_modes;

    // Bumped by every program that attaches, so the parent knows whether the child drew here.
    uint32_t attach_count;

    // Bytes read from the keyboard and not yet taken, kept here so that a program started
    // meanwhile receives what was typed ahead.
    uint16_t typeahead_length;
    uint8_t typeahead[typeahead_capacity];
};

// The console memory, created (blank, light grey on black, cursor at the upper left) or, when
// the environment names an inherited one, attached on first use.
ConsoleMemory& console_memory();
bool console_memory_ready();  // it exists already (nothing is created by asking)
// True when this program found its console memory in its parent.
bool console_memory_inherited();
// True when the environment names a console memory that this program could attach to.
bool console_memory_offered();
// The descriptor a started program inherits, and the environment variable naming it.
int console_memory_descriptor();
inline constexpr const char* console_memory_variable = "CONSOLE_MEMORY_FD";
