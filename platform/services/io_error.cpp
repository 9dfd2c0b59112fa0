// The checking switch and the look at the pending input/output error (io_error.h keeps them).
#include "io_error.h"

#include "text.h"

// Reads and changes the state that every IoGuard tests. A failure recorded by io_fail stays
// pending, and guarded operations do nothing until last_io_result takes it. With checking off, the
// program must therefore take the code itself before input or output resumes.
void set_io_checking(bool on) {
    // Switching on with an error already pending ends nothing here; the next IoGuard to be
    // destroyed does that.
    io_state::checking = on;
}

bool io_checking() {
    return io_state::checking;
}

int last_io_result() {
    int code = io_state::pending_error;
    // Clearing lets io_fail record a new failure, so a second call in a row gives 0.
    io_state::pending_error = 0;
    return code;
}

// Gives string literals, never null, so callers must not free them.
const char* run_time_error_meaning(int code) {
    switch (code) {
        case error_code::file_not_found: return "file not found";
        case error_code::path_not_found: return "path not found";
        case error_code::too_many_open_files: return "too many open files";
        case error_code::access_denied: return "file access denied";
        case error_code::disk_read_error: return "disk read error";
        case error_code::disk_write_error: return "disk write error";
        case error_code::file_not_open: return "file not open";
        case error_code::not_open_for_input: return "file not open for input";
        case error_code::not_open_for_output: return "file not open for output";
        case error_code::invalid_numeric_format: return "invalid numeric format";
        case error_code::printer_not_ready: return "printer not ready";
        case error_code::printer_out_of_paper: return "printer out of paper";
        case error_code::device_write_fault: return "device write fault";
        case error_code::device_general_failure: return "device failure";
        case error_code::division_by_zero: return "division by zero";
        case 201: return "range check error";  // the listing runner's
        case 202: return "stack overflow";
        case error_code::floating_point_overflow: return "floating point overflow";
        case 207: return "invalid floating point operation";
        // Codes without a case, 0 included, get this general wording.
        default: return "run-time error";
    }
}
