// countwhile: counts from 1 to 20 on the screen with a loop that tests its flag before each
// pass.
#include <cstdint>

#include "screen.h"
#include "text.h"

namespace {

int16_t count;
bool done;

}  // namespace

int main() {
    clear_screen();
    count = 0;
    done = false;
    while (!done) {
        count = count + 1;
        write_text("   The count is ");
        write_integer(count);
        write_line_end();
        if (count == 20) done = true;
    }
    return 0;
}
