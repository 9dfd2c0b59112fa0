// The terminal host: the console (host/console.h), the keyboard (host/keyboard.h) and the
// clock (host/clock.h) over a Unix terminal. This header holds what the terminal host's own
// files share beyond those interfaces: the signals and the hand-over around a launch.
// A program whose standard output is not a terminal runs headless: keys are the bytes of
// standard input, nothing is drawn, and the final screen goes to standard output as text at
// the end.
#pragma once

#include <sys/types.h>

#include "host/clock.h"
#include "host/console.h"
#include "host/keyboard.h"

bool terminal_headless();

// The break key, resize, stop, continue and fatal signals; installed once.
void signals_install();
// The started program a termination (SIGTERM, SIGHUP) is passed on to, 0 for none; while one
// runs, a stop signal leaves the terminal to it.
void signals_forward_to(pid_t child);

// Around running another program on the same terminal.
void terminal_before_launch();
void terminal_after_launch(bool child_drew);
