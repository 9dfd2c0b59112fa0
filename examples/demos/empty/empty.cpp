// empty: a program whose body does nothing. It uses no screen service, so it leaves the
// terminal and the screen exactly as it found them.
#include "text.h"

int main() {
    use_standard_console();
    return 0;
}
