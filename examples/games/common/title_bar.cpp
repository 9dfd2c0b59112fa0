// The shared title bar: the colours and place of row 1 that battleships and keno both use.
#include "title_bar.h"

#include "screen.h"
#include "text.h"

void draw_title_bar(std::string_view bar_text) {
    set_background_colour(3);
    clear_screen();
    set_text_colour(11);
    set_background_colour(1);
    move_cursor(4, 1);
    write_text(bar_text);
    set_background_colour(3);
    set_text_colour(5);
}
