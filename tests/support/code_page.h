// The harness's code page 437 table as the terminal model reads cells back (private to the
// harness; the public conversions are in terminal_session.h).
#pragma once

#include <cstdint>

namespace e2e::detail {

// The code of a glyph as the renderer sends it, or '?' for a glyph with no code.
uint8_t cp437_code(char32_t glyph);

}  // namespace e2e::detail
