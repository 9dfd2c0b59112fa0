// A stand-in for an example program: writes one line in green on the console it finds and
// ends, leaving the cursor just after the text.
#include "screen.h"
#include "text.h"

int main() {
    set_text_colour(10);
    write_text("The example ran here.");
    return 0;
}
