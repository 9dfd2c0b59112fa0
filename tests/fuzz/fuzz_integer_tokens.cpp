// Integer tokens read from arbitrary text: every read gives a value or error 106, never more.
#include <cstdlib>

#include "memory_file.h"
#include "text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    set_io_checking(false);
    TextFile f;
    open_for_reading(f, memory_file(data, size));
    if (last_io_result() != 0) std::abort();
    for (int reads = 0; reads < 1000 && !at_end_of_file(f); ++reads) {
        read_integer(f);
        int error = last_io_result();
        if (error != 0 && error != 106) std::abort();
        if (error == 106) skip_line(f);  // a bad token is consumed; go on with the next line
    }
    close_file(f);
    last_io_result();
    return 0;
}
