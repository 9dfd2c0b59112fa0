// A small program on the console platform for the end-to-end tests: each mode exercises one
// service and shows what it got.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "screen.h"
#include "text.h"

namespace {

void show_keys() {
    write_text("keys: ");
    for (;;) {
        char c = read_key();
        write_integer(static_cast<unsigned char>(c));
        write_text(" ");
        if (c == 'q') return;
    }
}

void echo_lines() {
    for (;;) {
        std::string line;
        write_text("> ");
        read_line(line, 255);
        skip_line();
        write_text("[" + line + "]");
        write_line_end();
        if (line == "end") return;
    }
}

void draw_colours() {
    set_text_colour(14);
    set_background_colour(1);
    write_text("yellow on blue");
    set_text_colour(28);
    set_background_colour(0);
    move_cursor(1, 3);
    write_text("blinking red");
    write_line_end();
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "keys") {
        show_keys();
    } else if (mode == "lines") {
        echo_lines();
    } else if (mode == "rawcell") {
        // A cell put straight into the screen memory, as a program may: the terminal shows it.
        screen_buffer()[80 * 2 + 4] = {201, 0x1F};
        read_key();
    } else if (mode == "wait") {
        write_text("waiting");
        read_key();
        write_text("done");
    } else if (mode == "breakkey") {
        // The code read_key gives, kept outside the console, which the break ends at once.
        write_text("waiting");
        int code = static_cast<unsigned char>(read_key());
        if (FILE* f = std::fopen("code.txt", "w")) std::fprintf(f, "%d", code), std::fclose(f);
        write_text("not shown");
    } else if (mode == "error") {
        write_text("before");
        write_line_end();
        read_integer();  // a bad number ends the program here
        write_text("not reached");
    } else if (mode == "delay") {
        write_text("delaying");
        delay_ms(20000);
    } else if (mode == "tone") {
        write_text("sounding");
        sound_on(440);
        delay_ms(20000);
    } else if (mode == "bell") {
        write_text(
            "a\x07"
            "b\x07");
        read_key();
    } else if (mode == "colours") {
        draw_colours();
    } else if (mode == "seed") {
        seed_random_from_clock();
        write_integer(long(random_seed()));
    } else if (mode == "child") {
        write_text("child was here");
    } else if (mode == "launch" && argc > 2) {
        set_text_colour(14);
        set_background_colour(1);
        clear_screen();
        write_text("parent ");
        run_program(argv[2], argc > 3 ? argv[3] : "child");
        write_text(" back");
        read_key();
    } else if (mode == "fill") {
        // Every cell of the screen, a row's letter on each row; the last cell straight into
        // the memory, since writing it through the console would scroll the screen.
        for (int row = 1; row <= 25; ++row) {
            move_cursor(1, row);
            write_text(std::string(row == 25 ? 79 : 80, char('A' + row - 1)));
        }
        screen_buffer()[80 * 25 - 1] = {'#', 0x07};
        read_key();
    } else if (mode == "mixedscroll") {
        // A full-width window and a narrow one scrolled in turn, over a screen of dots: the
        // first can be a terminal scroll, the second cannot.
        for (int row = 13; row <= 24; ++row) {
            move_cursor(1, row);
            write_text(std::string(80, '.'));
        }
        for (int n = 1; n <= 30; ++n) {
            set_window(1, 1, 80, 12);
            move_cursor(1, n < 12 ? n : 12);
            if (n >= 12) write_line_end();  // scroll the top window up one row
            if (n >= 12) move_cursor(1, 12);
            write_text("a" + std::to_string(n));
            set_window(10, 14, 50, 24);
            move_cursor(1, n < 11 ? n : 11);
            if (n >= 11) write_line_end();
            if (n >= 11) move_cursor(1, 11);
            write_text("b" + std::to_string(n));
            if (n % 4 == 0) key_pressed();  // a flush now and then, between the scrolls
        }
        read_key();
    } else if (mode == "args") {
        // The words of the command tail, each as its length in brackets.
        for (int index = 2; index < argc; ++index) {
            write_text("[");
            write_integer(long(std::strlen(argv[index])));
            write_text("]");
        }
    } else if (mode == "launchlater" && argc > 3) {
        // Busy for a while before it starts the program: keys typed meanwhile wait for it.
        write_text("parent ");
        key_pressed();
        delay_ms(300);
        key_pressed();  // takes what was typed into the console's type-ahead
        run_program(argv[2], argv[3]);
        write_text(" back");
        read_key();
    } else if (mode == "beep") {
        sound_on(440);
        delay_ms(300);
        sound_off();
        delay_ms(200);
        sound_on(880);
        delay_ms(200);
        sound_off();
    } else if (mode == "pause") {
        delay_ms(200);
        write_text("paused");
    } else if (mode == "crash") {
        write_text("crashing");
        key_pressed();
        raise(SIGSEGV);
    } else if (mode == "scroll") {
        for (int row = 1; row <= 25; ++row) {
            move_cursor(1, row);
            write_text("|");
            move_cursor(79, row);
            write_text("|");
        }
        set_window(2, 2, 78, 24);
        set_text_colour(14);
        for (int n = 1; n <= 40; ++n) {
            write_text("line ");
            write_integer(n);
            if (n < 40) write_line_end();
            if (n % 7 == 0) key_pressed();  // a flush now and then, mid-way through the scroll
        }
        read_key();
    } else if (mode == "standard") {
        use_standard_console();
        write_text("number? ");
        int16_t n = read_integer();
        skip_line();
        write_integer(n * 2);
        write_line_end();
    }
    return 0;
}
