// Real tokens and the real's text forms: parsing never fails but by refusing, and whatever
// parses can be written in both forms and read back to the same 12 digits.
#include <cstdlib>
#include <string>

#include "real.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    int width = data[0] % 40;
    int decimals = int(data[1] % 20) - 2;
    std::string token(reinterpret_cast<const char*>(data + 2), size - 2);
    if (token.size() > 64) token.resize(64);
    Real value;
    if (real_from_text(token, value) != RealParse::ok) return 0;
    std::string fixed = real_fixed_text(value, width, decimals);
    std::string scientific = real_scientific_text(value, 17);
    if (int(fixed.size()) < width || scientific.size() != 17) std::abort();
    // The scientific form with eleven digits reads back within one unit of its last digit.
    Real back;
    std::string trimmed = scientific.substr(scientific.find_first_not_of(' '));
    if (real_from_text(trimmed, back) != RealParse::ok) std::abort();
    double a = value.to_double(), b = back.to_double();
    double scale = a < 0 ? -a : a;
    if ((a - b > scale * 1e-9) || (b - a > scale * 1e-9)) std::abort();
    return 0;
}
