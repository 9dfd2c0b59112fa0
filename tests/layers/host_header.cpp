// A program reaching below the program services: the build must refuse it.
#include "host/console.h"
