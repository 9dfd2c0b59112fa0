// The screen's shape and its cell, as the display memory holds them: shared by the console
// memory below and the screen services above it.
#pragma once

#include <cstdint>

inline constexpr int screen_width = 80;
inline constexpr int screen_height = 25;

// One screen cell: the code page 437 character, then its attribute (foreground bits 0-3,
// background bits 4-6, blink bit 7).
struct ScreenCell {
    uint8_t character;
    uint8_t attribute;
};
static_assert(sizeof(ScreenCell) == 2);
