// The parts of C++20 that the web build's C++ library (emscripten 3.1.6's) lacks, given here
// for the web build only (forced in by web/CMakeLists.txt), so that the platform's code stays
// what both compilers take unchanged.
#pragma once

#include <bit>
#include <cstring>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
             is_trivially_copyable_v<From>)
To bit_cast(const From& from) noexcept {
    To to;
    std::memcpy(&to, &from, sizeof(To));
    return to;
}
}  // namespace std
#endif
