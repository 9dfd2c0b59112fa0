// The host interface: files (see host/console.h for the whole seam). A file is a handle the
// host gives; standard input and output have their own. Results are the run-time error codes
// of error_codes.h, 0 for success.
#pragma once

#include <cstddef>
#include <string>

inline constexpr int files_standard_input = 0;
inline constexpr int files_standard_output = 1;
inline constexpr int files_standard_error = 2;
// A read or write cut short by a signal: the caller tests the break key and tries again.
inline constexpr long files_interrupted = -1;

// Opens a regular file for reading: a folder, a pipe or a device is refused (access denied),
// as it could hang a read or never end. size: its length when opened. A missing name is
// looked for once more with any case of letters (the disk's names mix cases).
int files_open_for_reading(const std::string& path, int& handle, long long& size);
// Creates or empties a file for writing. A name not there is looked for with any case of
// letters too, as for reading: a single match is the file written (its name kept as it is).
int files_open_for_writing(const std::string& path, int& handle);
// Opens a file to write at its end, made when it is not there (the name found as for writing);
// an end-of-text mark (Ctrl-Z) that ends it is taken off first, so that what is added follows
// the text. size: its length after that, 0 for a new file.
int files_open_for_appending(const std::string& path, int& handle, long long& size);
// Bytes read (0 at the end), files_interrupted, or the negated error code.
long files_read(int handle, void* data, size_t length);
// Bytes written (more than 0), files_interrupted, or the negated error code.
long files_write(int handle, const void* data, size_t length);
void files_close(int handle);
// True when the handle is a terminal (standard output on a terminal is sent line by line).
bool files_is_terminal(int handle);
// True when the first length bytes of a file opened for reading hold this byte; the place
// that reads take is not moved.
bool files_contain_byte(int handle, unsigned char byte, long long length);

// The folder the user started in, where a name the user typed is taken; "" when it is the
// current folder (or not known).
std::string files_user_folder();

// The name of the path's folder that matches its last part whatever the case, when exactly
// one does; "" otherwise.
std::string files_case_insensitive_match(const std::string& path);
// True when the path names something (a file, a folder, anything).
bool files_exist(const std::string& path);
