// The printer port "LPT1": bound to the file or device named by the environment variable LPT1.
// Each write reaches the device at once; a printer that is not there is looked for again at
// the next write.
#pragma once

#include <cstddef>

// 0 when sent, else the device error code (error_codes.h): printer_not_ready (unset or not
// openable), printer_out_of_paper (no space), printer_write_fault (I/O error),
// device_general_failure (any other failure). A failed send is dropped.
int printer_port_write(const char* data, size_t length);
void printer_port_close();
