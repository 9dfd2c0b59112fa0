// The browser host's seam with the page: the functions the page's script gives the WebAssembly
// (web_library.js, which hands each to the page's host object), and what the page reads back.
// Keys are PC codes: a plain key its code page 437 code (0-255), an extended key 256 + its scan
// code. Times are milliseconds.
#pragma once

#include <cstdint>

extern "C" {
// The console is in use: the page starts drawing it.
void web_take();
// The console memory changed: the page draws it at its next frame.
void web_frame();
void web_bell();
// The next key typed, -1 when none is waiting; how many wait; forget them all.
int web_key_take();
int web_key_count();
void web_key_drop();
// Waits (the page runs meanwhile) until a key is typed, the break key is pressed or, unless
// it is -1, timeout_ms has passed.
void web_key_wait(int timeout_ms);
// Waits ms; 0 when the break key cut the wait short, 1 otherwise.
int web_sleep(int ms);
// Lets the page run (draw, take keys) in a long stretch of work with no wait.
void web_yield();
void web_tone(double hertz);
void web_tone_off();
// Sends bytes to the printed pages; 0, or the printer's error code when the page's printer is
// switched off.
int web_print(const uint8_t* bytes, int length);
// The program on the console has ended with this exit code.
void web_program_ended(int code);
// The page is being left: the program's hang-up hook (screen.h's set_hangup_hook) runs now.
void web_hang_up();
}

// Set by the page (through web_break_flag_address) when Ctrl-C is typed; cleared here.
extern "C" volatile int32_t web_break_flag;
