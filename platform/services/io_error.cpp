// The pending input/output error and the checking switch.
#include "io_error.h"

#include "run_time_error.h"
#include "text.h"

namespace {

int pending_error = 0;  // 0: none; else the first failure's code since the last look
bool checking = true;   // a failure ends the program at the end of its operation

}  // namespace

void io_fail(int code) {
    if (pending_error == 0) pending_error = code;
}

bool io_error_pending() {
    return pending_error != 0;
}

IoGuard::~IoGuard() {
    if (checking && pending_error != 0) error_exit(pending_error);
}

void set_io_checking(bool on) {
    checking = on;
}

bool io_checking() {
    return checking;
}

int last_io_result() {
    int code = pending_error;
    pending_error = 0;
    return code;
}
