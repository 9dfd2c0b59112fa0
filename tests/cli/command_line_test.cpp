// End-to-end tests of the programs' command line: --help, --version and usage errors.
#include <gtest/gtest.h>
int main_placeholder;
