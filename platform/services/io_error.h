// The pending input/output error and the checking switch, as the text and number services
// share them. Not for programs: they see set_io_checking and last_io_result (text.h).
#pragma once

// Keeps the first failure's code until last_io_result() takes it.
void io_fail(int code);
bool io_error_pending();

// Held by every text-file operation for its whole length, so that no operation can forget the
// rule: while an error is pending the operation does nothing (proceed() is false), and on
// leaving, with checking on, a pending error ends the program through error_exit.
class IoGuard {
  public:
    IoGuard() = default;
    IoGuard(const IoGuard&) = delete;
    IoGuard& operator=(const IoGuard&) = delete;
    ~IoGuard();
    bool proceed() const { return !io_error_pending(); }
};
