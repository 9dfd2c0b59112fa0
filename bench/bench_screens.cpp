// Screens for the benchmarks: a full-screen redraw, and the warning beep timed.
#include <chrono>
#include <cstdio>
#include <string>

#include "pattern.h"
#include "screen.h"
#include "text.h"
#include "windows.h"

namespace {

// Fills the screen with text in changing colours; shift makes every cell differ.
void fill_screen(int shift) {
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            if (row == 25 && column == 80) break;  // the last cell would scroll the screen
            PatternCell cell = pattern_cell(row, column, shift);
            move_cursor(column, row);
            set_text_colour(cell.foreground);
            set_background_colour(cell.background);
            write_text(char(cell.character));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "redraw") {
        fill_screen(0);
        read_key();
        fill_screen(1);
        read_key();
    } else if (mode == "beep") {
        // The beep as the displayer sounds it, timed from its first tone to its end.
        start_windows();
        auto start = std::chrono::steady_clock::now();
        warning_beep();
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::printf("%.2f\n", ms);
    }
    return 0;
}
