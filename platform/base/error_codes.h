// The run-time error codes by name: the numbers a program's report and last_io_result() give.
// Here, below every layer, because the host's printer port reports its device errors with them.
#pragma once

namespace error_code {
// Operating system errors.
inline constexpr int file_not_found = 2;
inline constexpr int path_not_found = 3;
inline constexpr int too_many_open_files = 4;
inline constexpr int access_denied = 5;
// Input and output errors.
inline constexpr int disk_read_error = 100;
inline constexpr int disk_write_error = 101;
inline constexpr int file_not_open = 103;
inline constexpr int not_open_for_input = 104;
inline constexpr int not_open_for_output = 105;
inline constexpr int invalid_numeric_format = 106;
// Device errors (the printer).
inline constexpr int printer_not_ready = 152;
inline constexpr int printer_out_of_paper = 159;
inline constexpr int device_write_fault = 160;  // a disk write that wrote nothing, too
inline constexpr int printer_write_fault = device_write_fault;
inline constexpr int device_general_failure = 162;
// Errors that always end the program.
inline constexpr int division_by_zero = 200;
inline constexpr int range_check = 201;     // an index, a subrange or a string's length
inline constexpr int stack_overflow = 202;  // calls too deep, or their frames too large
inline constexpr int floating_point_overflow = 205;
// The square root or logarithm of a bad value; a real too large for trunc or round.
inline constexpr int invalid_argument = 207;
}  // namespace error_code
