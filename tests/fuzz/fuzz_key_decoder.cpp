// The key decoder over arbitrary terminal input: it always moves on and never reads past
// the bytes it was given.
#include <cstdlib>

#include "host/terminal/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int offset = 0;
    int length = int(size);
    while (offset < length) {
        KeyDecode d = keys_decode(data + offset, length - offset, false);
        if (d.incomplete || d.consumed <= 0 || d.consumed > length - offset) std::abort();
        if (d.count == 2 && d.codes[0] != 0) std::abort();
        offset += d.consumed;
    }
    return 0;
}
