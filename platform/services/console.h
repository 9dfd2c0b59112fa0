// How the platform's own parts see the console: screen or plain standard input and output,
// and the break exit they share. Not for programs.
#pragma once

#include <cstdint>
#include <string>

enum class ConsoleMode { screen, standard };
ConsoleMode console_mode();
void set_console_mode(ConsoleMode mode);

// Ends the program after the break key: empties the keyboard, writes "^C" and a line end to
// the console, exit code 255, no report.
[[noreturn]] void break_exit();

// The console's start-up, done on first use: the console memory, the window, the attribute.
void screen_ready();

// Before every wait (a key, a line, a delay, a tone, a started program): what was printed goes
// to the printer and the screen is shown.
void before_wait();

// Sends what the text files and standard output hold (at a run-time error, the break key).
// A failure becomes the pending error.
void flush_text_output();
// Standard output on a terminal: a line being written that has waited a while is sent (at
// the break check, so that a long stretch of work shows what it wrote before it).
void send_terminal_output_when_due();

// The input log's clock seed (screen.h's InputLog): true with the seed when one is played
// back; a seed taken from the clock is recorded.
bool input_log_play_seed(uint32_t& seed);
void input_log_record_seed(uint32_t seed);
