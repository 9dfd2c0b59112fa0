// The title bar that the games on the cyan board share: row 1, columns 4 to 76, light cyan on
// blue, over a screen cleared to cyan. Each game passes its own 73-character bar text.
#pragma once

#include <string_view>

// Clears the screen to cyan, writes the bar and leaves magenta on cyan for the board.
void draw_title_bar(std::string_view bar_text);
