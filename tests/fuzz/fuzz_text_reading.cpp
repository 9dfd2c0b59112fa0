// Text-file reading over arbitrary bytes (line ends, Ctrl-Z, long lines, NUL and 0xFF): the
// reads always make progress, never fail, and a line never exceeds its maximum.
#include <cstdlib>
#include <string>

#include "memory_file.h"
#include "text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    int max_length = 1 + data[0] % 100;
    set_io_checking(false);
    TextFile f;
    open_for_reading(f, memory_file(data + 1, size - 1));
    if (last_io_result() != 0) std::abort();
    std::string line;
    for (size_t step = 0; step < 3 * size + 10 && !at_end_of_file(f); ++step) {
        switch (step % 3) {
            case 0:
                read_line(f, line, max_length);
                if (int(line.size()) > max_length || line.find('\r') != std::string::npos)
                    std::abort();
                break;
            case 1:
                while (!at_end_of_line(f)) read_char(f);
                break;
            default:
                skip_line(f);
        }
        if (last_io_result() != 0) std::abort();
    }
    if (!at_end_of_file(f)) std::abort();  // every third step moves on by a line at least
    close_file(f);
    return 0;
}
