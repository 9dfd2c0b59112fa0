// A listing's real constant as the machine holds it.
#pragma once

#include <string_view>

#include "real.h"

namespace runner {

// A number token (digits [. digits] [E [sign] digits]) as a real: its exact decimal value cut
// toward zero to the real's 40 bits, so that a constant the type holds exactly stays exact and
// any other is the value next to it on the side of zero (6.283 is the value just below it, as
// the example programs hold it). Invalid where the platform's reading of the token is.
RealParse real_constant_from_text(std::string_view token, Real& value);

}  // namespace runner
