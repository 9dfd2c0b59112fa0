// The pseudo-terminal a session's program runs on (private to the harness): opened in known
// modes and size, and its modes in the form `stty -g` prints.
#pragma once

#include <sys/ioctl.h>
#include <termios.h>

#include <string>

namespace e2e::detail {

// Like `stty sane` on a UTF-8 terminal, independent of whatever terminal runs the tests.
termios sane_modes();

// A new pseudo-terminal in the given modes and size: its master side in `master` and its
// device's name in `slave_name`, its slave side returned open. Both are closed on exec from
// the start, so that a session started on another thread meanwhile cannot hand them to its
// program (which would keep this terminal open after this program's end). Throws on failure.
int open_terminal_pair(int& master, std::string& slave_name, const termios& modes,
                       const winsize& size);

// The `stty -g` form: iflag:oflag:cflag:lflag and every control character, in hex.
std::string modes_text(const termios& modes);

}  // namespace e2e::detail
