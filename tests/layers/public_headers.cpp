// Every public header, each usable on its own.
#include "key_codes.h"
#include "real.h"
#include "run_time_error.h"
#include "screen.h"
#include "text.h"
