// The full-screen pattern of the redraw benchmark, shared by the program that draws it and the
// benchmark that works out the fewest bytes that can show it.
#pragma once

struct PatternCell {
    unsigned char character;
    int foreground;  // 1-15
    int background;  // 0-7
};

inline PatternCell pattern_cell(int row, int column, int shift) {
    int k = row * 80 + column + shift;
    return {static_cast<unsigned char>(k % 7 == 0 ? 205 : 'A' + k % 26), 1 + (row + shift) % 15,
            ((column / 10) + shift) % 8};
}
