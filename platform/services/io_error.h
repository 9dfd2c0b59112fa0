// The pending input/output error and the checking switch, as the text and number services
// share them. Not for programs: they see set_io_checking and last_io_result (text.h).
#pragma once

#include "run_time_error.h"
#include "text.h"

// The state itself is in text.h (io_state), so that the tests every operation makes cost no
// call (printfile makes several for each character it prints).

// Keeps the first failure's code until last_io_result() takes it.
inline void io_fail(int code) {
    if (io_state::pending_error == 0) io_state::pending_error = code;
}
inline bool io_error_pending() {
    return io_state::pending_error != 0;
}

// Held by every text-file operation for its whole length, so that no operation can forget the
// rule: while an error is pending the operation does nothing (proceed() is false), and on
// leaving, with checking on, a pending error ends the program through error_exit.
class IoGuard {
  public:
    IoGuard() = default;
    IoGuard(const IoGuard&) = delete;
    IoGuard& operator=(const IoGuard&) = delete;
    ~IoGuard() {
        if (io_state::checking && io_state::pending_error != 0) error_exit(io_state::pending_error);
    }
    bool proceed() const { return !io_error_pending(); }
};
