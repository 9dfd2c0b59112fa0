// Taking and giving back the terminal: its modes, the alternate screen, the signals, the
// keyboard bytes and the flush of the renderer. A program whose standard output is not a
// terminal runs headless: keys are the bytes of standard input, nothing is drawn, and the
// final screen goes to standard output as text at the end.
#pragma once

#include <sys/types.h>

#include "host/keys.h"

// Takes the terminal (or goes headless) on first call; later calls do nothing.
void terminal_take();
bool terminal_taken();
bool terminal_headless();

// Sends what changed on the screen, and any bells, in one write.
void terminal_flush();
// Flushes when the last flush is a while ago, so that a long stretch of work with no wait
// (printing a file, say) still shows its screen as it goes.
void terminal_flush_if_due();
void terminal_ring_bell();

enum class KeyWait { key, broken, ended };
// Waits for one key (flushing first); broken: the break key; ended: headless input is over.
KeyWait terminal_read_key(KeyDecode& key);
// True when a key can be read without waiting.
bool terminal_key_ready();
// Empties the keyboard: the type-ahead and what the terminal holds.
void terminal_drop_typeahead();

// The break key (Ctrl-C): a flag set by the signal, tested by the platform.
void signals_install();
bool break_pending();
void break_clear();
// The started program a termination (SIGTERM, SIGHUP) is passed on to, 0 for none; while one
// runs, a stop signal leaves the terminal to it.
void signals_forward_to(pid_t child);
// The program's hang-up hook (screen.h's set_hangup_hook).
void signals_set_hangup_hook(bool (*hook)());
// Sleeps for a relative interval; false when the break key interrupted it.
bool terminal_sleep_ns(long long nanoseconds);

// Around running another program on the same terminal.
void terminal_before_launch();
void terminal_after_launch(bool child_drew);

// For the standard console on a terminal in line mode: Ctrl-Z is typed as a character (the
// end of the text) instead of suspending the program. Undone by terminal_release.
void terminal_keep_end_mark_key();

// Gives the terminal back: modes as found, normal screen, final screen written. Safe to call
// twice. Runs at exit.
void terminal_release();
