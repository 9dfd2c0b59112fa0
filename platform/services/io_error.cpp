// The checking switch and the look at the pending input/output error (io_error.h keeps them).
#include "io_error.h"

#include "text.h"

void set_io_checking(bool on) {
    io_state::checking = on;
}

bool io_checking() {
    return io_state::checking;
}

int last_io_result() {
    int code = io_state::pending_error;
    io_state::pending_error = 0;
    return code;
}
