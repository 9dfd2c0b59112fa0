// Padding marks from data: a capability, the line's rules, and the exact bytes sent.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "host/terminal/terminfo.h"

namespace {

// Runs a table of capabilities through terminfo_padded, each under its own line rules, and
// compares the whole result, so a missing, extra or misplaced pad byte fails the case.
struct PaddingCase {
    const char* name;
    std::string capability;
    PaddingRules rules;
    // Held as a std::string because the pad is often NUL, which would end a C string early.
    std::string bytes;
};

// At ten bits a character, 38400 baud sends 3.84 characters a millisecond: 5 ms gives 19.2, so 19
// pads, and 2.5 ms gives 9.6, so 10.
constexpr PaddingRules xon_fast{true, -1, 38400, '\0'};
constexpr PaddingRules no_xon_fast{false, -1, 38400, '\0'};

// clang-format off
const PaddingCase cases[] = {
    {"flow control: no padding", "\x1b[6;11H$<5>", xon_fast, "\x1b[6;11H"},
    {"flow control: proportional padding dropped too", "\x1b[L$<2*>x", xon_fast, "\x1b[Lx"},
    {"mandatory padding kept with flow control", "\x1b[?5h$<5/>\x1b[?5l", xon_fast, "\x1b[?5h" + std::string(19, '\0') + "\x1b[?5l"},
    {"no flow control: padding at the line's speed", "\x1b[H$<2.5>", no_xon_fast, "\x1b[H" + std::string(10, '\0')},
    {"no flow control, below the padding speed: none", "\x1b[H$<5>", {false, 9600, 4800, '\0'}, "\x1b[H"},
    {"no flow control, at the padding speed: padded", "\x1b[H$<5>", {false, 9600, 9600, '\0'}, "\x1b[H" + std::string(5, '\0')},
    {"speed unknown: even mandatory padding dropped", "a$<50/>b", {false, -1, 0, '\0'}, "ab"},
    {"the description's pad character", "a$<5/>", {true, -1, 9600, '\x7f'}, "a" + std::string(5, '\x7f')},
    {"not a padding mark: sent as it is", "$<x>$<5$<>", xon_fast, "$<x>$<5$<>"},
};
// clang-format on

class PaddingCases : public ::testing::TestWithParam<PaddingCase> {};

TEST_P(PaddingCases, SendsExactlyTheseBytes) {
    const PaddingCase& c = GetParam();
    EXPECT_EQ(terminfo_padded(c.capability, c.rules), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, PaddingCases, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<PaddingCase>& info) {
                             std::string name;
                             // GoogleTest wants unique names without blanks or punctuation: "a$b"
                             // would become "a_b", so two names differing only in punctuation
                             // would clash. The cast keeps negative chars out of isalnum, where
                             // they are undefined.
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
