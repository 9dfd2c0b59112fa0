// The host interface: printer bytes (see host/console.h for the whole seam).
// The printer port "LPT1": bound to the file or device named by the environment variable LPT1
// (a relative name is taken from the folder the program started in). Text is held until a
// line end, and each run of whole lines is appended in one write, so that two print-outs to one
// file never mix their lines: a device gets every line at its line end, a file its lines in runs
// sent before every wait and at the end. A write never blocks without end: the break key ends the
// wait, and a printer that takes nothing for printer_timeout_seconds is not ready. A printer that
// is not there is looked for again at the next write.
#pragma once

#include <cstddef>

// How long a printer may take nothing before the send fails as "not ready".
inline constexpr int printer_timeout_seconds = 10;

// Result of a send besides the device error codes: the break key was pressed while the
// printer was waited for (what was held is dropped).
inline constexpr int printer_broken = -1;

// What the printer's waits need of the rest of the console. The host's modules do not include
// each other, so the services give these; a hook not given is skipped.
struct PrinterPortHooks {
    void (*show_screen)() = nullptr;      // a send must wait: the screen shows what was written
    bool (*break_pending)() = nullptr;    // the break key ends a wait
    void (*release_console)() = nullptr;  // before a message on standard error at the exit
};
void printer_port_set_hooks(const PrinterPortHooks& hooks);

// Makes a relative LPT1 absolute, from the current folder, so that it still names the same
// file after a change of folder and in the programs started from here.
void printer_port_pin_path();

// 0 when taken, else the device error code (error_codes.h): printer_not_ready (unset, not
// openable, or taking nothing for the time-out), printer_out_of_paper (no space),
// printer_write_fault (I/O error), device_general_failure (any other failure); or
// printer_broken. A failed send drops what was held.
int printer_port_write(const char* data, size_t length);
// Sends the whole lines held (a printer file's run), before every wait: what was printed is
// in the file whenever the program waits. A failure is reported by the next write.
void printer_port_send_lines();
// Sends what is held, line end or not (at exit).
int printer_port_flush();
void printer_port_close();
