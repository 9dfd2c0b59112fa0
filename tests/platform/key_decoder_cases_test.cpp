// The key decoder from data: terminal bytes to PC key codes, one line a case; and the
// terminal description's key capabilities to the keys they stand for.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "host/terminal/keys.h"
#include "key_codes.h"

namespace {

using namespace scan_code;
// First half of the pair expected for a key without a character of its own; the scan code follows
// it, so the up arrow is {ext, up}.
constexpr int ext = key_code::extended;

// One row feeds both KeyDecoderCases tests. The rows fill the fields by position, so a new field
// belongs at the end, with a default. The bytes come from a plain literal, which a zero byte would
// cut short.
struct KeyCase {
    const char* name;
    std::string bytes;
    // Holds the codes of the first key alone: "ab" gives just 'a'. It is empty for input that
    // waits as well as for input that is dropped; consumed tells the two apart.
    std::vector<int> codes;  // empty: ignored input
    // Counts bytes, not codes: "\x1b[17;2~" is 7. It can be less than the input: the cut-short osc
    // takes the 4 bytes of "\x1b]11" and leaves "\x1b[A" for the next call.
    int consumed;            // 0: incomplete, waits for more
    // Handed to the decoder as its last argument. The same lone "\x1b" consumes 0 bytes when this
    // is true and becomes the esc key, 1 byte, when it is false.
    bool more_may_come = true;
};

// clang-format off
const KeyCase cases[] = {
    {"letter", "a", {'a'}, 1},
    {"enter", "\r", {key_code::enter}, 1},
    {"enter typed ahead in line mode", "\n", {key_code::enter}, 1},
    {"backspace key", "\x7f", {key_code::backspace}, 1},
    {"ctrl-z is a character", "\x1a", {key_code::end_mark}, 1},
    {"f1 ss3", "\x1bOP", {ext, f1}, 3},
    {"f1 linux console", "\x1b[[A", {ext, f1}, 4},
    {"f1 vt220", "\x1b[11~", {ext, f1}, 5},
    {"f5", "\x1b[15~", {ext, f1 + 4}, 5},
    {"f10", "\x1b[21~", {ext, f10}, 5},
    {"f11", "\x1b[23~", {ext, f11}, 5},
    {"f12", "\x1b[24~", {ext, f12}, 5},
    {"shift-f6", "\x1b[17;2~", {ext, shift_f1 + 5}, 7},
    {"ctrl-f1", "\x1b[1;5P", {ext, ctrl_f1}, 6},
    {"alt-f10", "\x1b[21;3~", {ext, alt_f1 + 9}, 7},
    {"up", "\x1b[A", {ext, up}, 3},
    {"down", "\x1b[B", {ext, down}, 3},
    {"down ss3", "\x1bOB", {ext, down}, 3},
    // The keypad in application mode: its keys are the main keyboard's.
    {"keypad 0", "\x1bOp", {'0'}, 3},
    {"keypad 7", "\x1bOw", {'7'}, 3},
    {"keypad 9", "\x1bOy", {'9'}, 3},
    {"keypad enter", "\x1bOM", {key_code::enter}, 3},
    {"keypad point", "\x1bOn", {'.'}, 3},
    {"keypad minus", "\x1bOm", {'-'}, 3},
    {"keypad star", "\x1bOj", {'*'}, 3},
    {"left", "\x1b[D", {ext, left}, 3},
    {"right", "\x1b[C", {ext, right}, 3},
    {"home", "\x1b[H", {ext, home}, 3},
    {"end", "\x1b[F", {ext, end}, 3},
    {"page up", "\x1b[5~", {ext, page_up}, 4},
    {"page down", "\x1b[6~", {ext, page_down}, 4},
    {"insert", "\x1b[2~", {ext, insert}, 4},
    {"delete", "\x1b[3~", {ext, del}, 4},
    {"ctrl-left", "\x1b[1;5D", {ext, ctrl_left}, 6},
    {"ctrl-page-down", "\x1b[6;5~", {ext, ctrl_page_down}, 6},
    {"shift-up is up", "\x1b[1;2A", {ext, up}, 6},
    {"alt-x", "\x1bx", {ext, alt_x}, 2},
    {"alt-q", "\x1bQ", {ext, alt_q}, 2},
    {"alt-1",
     "\x1b"
     "1",
     {ext, alt_1},
     2},
    {"shift-tab", "\x1b[Z", {ext, shift_tab}, 3},
    {"two keys: first only", "ab", {'a'}, 1},
    {"utf-8 e acute", "\xc3\xa9", {130}, 2},
    {"utf-8 box corner", "\xe2\x95\x94", {201}, 3},
    {"utf-8 pound sign", "\xc2\xa3", {156}, 2},
    // Ignored input.
    {"euro has no code page 437 code", "\xe2\x82\xac", {}, 3},
    {"unknown sequence", "\x1b[99~", {}, 5},
    {"stray continuation byte", "\x80", {}, 1},
    {"unknown csi with a private parameter", "\x1b[?1;2c", {}, 7},
    // Reports and control strings the terminal sends are swallowed whole.
    {"x10 mouse report", "\x1b[M !!", {}, 6},
    {"osc ended by bel", "\x1b]11;rgb:0000/0000/0000\x07", {}, 24},
    {"osc ended by st", "\x1b]11;rgb:0/0/0\x1b\\", {}, 16},
    {"dcs ended by st", "\x1bP1$r0m\x1b\\", {}, 9},
    {"apc ended by st", "\x1b_x\x1b\\", {}, 5},
    {"osc cut short by another sequence", "\x1b]11\x1b[A", {}, 4},
    // Incomplete input waits while more may come.
    {"lone esc waits", "\x1b", {}, 0},
    {"csi alone waits", "\x1b[", {}, 0},
    {"csi with a digit waits", "\x1b[1", {}, 0},
    {"parameter half typed waits", "\x1b[17;", {}, 0},
    {"half a utf-8 character waits", "\xe2\x95", {}, 0},
    {"half a mouse report waits", "\x1b[M ", {}, 0},
    {"an open osc waits", "\x1b]11;rgb", {}, 0},
    {"osc with esc last waits for st", "\x1b]0;t\x1b", {}, 0},
    // Once nothing more can come, a prefix is taken as what it is so far.
    {"lone esc at the end is the esc key", "\x1b", {key_code::esc}, 1, false},
    {"osc still open at the end is dropped", "\x1b]11;rg", {}, 7, false},
    {"esc p alone at the end is alt-p", "\x1bP", {ext, alt_q + 9}, 2, false},
};
// clang-format on

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyDecoderCases : public ::testing::TestWithParam<KeyCase> {
  protected:
    // The described sequences are set apart from the decode call and so outlast a test in the same
    // process. Clearing them first keeps this table on the built-in forms, whatever ran before.
    void SetUp() override { keys_set_terminal_sequences({}); }
};

TEST_P(KeyDecoderCases, GivesTheseCodes) {
    const KeyCase& c = GetParam();
    // The decoder takes unsigned bytes and a length; the cast keeps bytes such as 0xc3 from being
    // read as negative characters.
    KeyDecode d = keys_decode(reinterpret_cast<const uint8_t*>(c.bytes.data()), int(c.bytes.size()),
                              c.more_may_come);
    // A row has no separate field for waiting: consumed 0 stands for it, so the flag and the count
    // must agree.
    EXPECT_EQ(d.incomplete, c.consumed == 0);
    EXPECT_EQ(d.consumed, c.consumed);
    // Only the first count entries are meaningful. Comparing whole vectors checks the number of
    // codes as well as their values, and a count of 0 matches an empty list.
    EXPECT_EQ(std::vector<int>(d.codes, d.codes + d.count), c.codes);
}

// Every incomplete prefix still gives something once nothing more can come: no key is lost
// and the decoder never stalls.
TEST_P(KeyDecoderCases, NothingWaitsAtTheEndOfInput) {
    const KeyCase& c = GetParam();
    // The fixed false overrides the row's own more_may_come, so "\x1b[17;", which waits in the
    // test above, has to be settled here.
    KeyDecode d =
        keys_decode(reinterpret_cast<const uint8_t*>(c.bytes.data()), int(c.bytes.size()), false);
    EXPECT_FALSE(d.incomplete);
    // A reader that advances by consumed would loop forever on 0. The codes are not checked, since
    // input such as an open osc is rightly dropped without any.
    EXPECT_GT(d.consumed, 0);
}

// Googletest accepts only letters, digits and underscores in a parameter's name, so "f1 ss3"
// becomes f1_ss3. Names must stay unique within a table after this: "alt-x" and "alt x" would
// collide.
std::string test_name(const char* text) {
    std::string name;
    for (const char* p = text; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, KeyDecoderCases, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             // Without this the tests would be numbered by position; with it a
                             // failure names its row.
                             return test_name(info.param.name);
                         });

// A terminal's description: capability name to the bytes it names.
std::map<std::string, std::string> description;
// The loader hands over nothing but a capability name, so the map has to be reached through the
// file-level variable. A capability the row leaves out gives an empty string, and find adds no
// entry for it.
std::string look_up(const char* capability) {
    auto found = description.find(capability);
    return found == description.end() ? std::string() : found->second;
}

// Has no consumed count or more_may_come: the test expects the whole of bytes to be taken, with
// more input still possible.
struct DescribedKeyCase {
    const char* name;
    // May name more keys than the one sent: "arrows" describes up and down but sends down's bytes,
    // so mixing up the two would show.
    std::map<std::string, std::string> description;
    std::string bytes;
    std::vector<int> codes;
};

// clang-format off
const DescribedKeyCase described_cases[] = {
    {"an odd f1 of its own", {{"kf1", "\x1b[[Z"}}, "\x1b[[Z", {ext, f1}},
    {"kf10", {{"kf10", "\x1b[[0"}}, "\x1b[[0", {ext, f10}},
    {"kf11 and kf12 are f11 and f12", {{"kf12", "\x1b[[L"}}, "\x1b[[L", {ext, f12}},
    {"kf13 is shift-f1", {{"kf13", "\x1b[[M"}}, "\x1b[[M", {ext, shift_f1}},
    {"kf22 is shift-f10", {{"kf22", "\x1b[[V"}}, "\x1b[[V", {ext, shift_f1 + 9}},
    {"arrows", {{"kcuu1", "\x1b[[u"}, {"kcud1", "\x1b[[d"}}, "\x1b[[d", {ext, down}},
    {"left and right", {{"kcub1", "\x1b[[l"}, {"kcuf1", "\x1b[[r"}}, "\x1b[[r", {ext, right}},
    {"home and end", {{"khome", "\x1b[[h"}, {"kend", "\x1b[[e"}}, "\x1b[[e", {ext, end}},
    {"page up", {{"kpp", "\x1b[[p"}}, "\x1b[[p", {ext, page_up}},
    {"page down", {{"knp", "\x1b[[n"}}, "\x1b[[n", {ext, page_down}},
    {"insert", {{"kich1", "\x1b[[i"}}, "\x1b[[i", {ext, insert}},
    {"delete", {{"kdch1", "\x1b[[x"}}, "\x1b[[x", {ext, del}},
    // A single byte described as a key stays the character: Backspace is not Delete.
    {"one-byte description stays a character", {{"kdch1", "\x7f"}}, "\x7f", {key_code::backspace}},
    {"the common forms still work beside it", {{"kf1", "\x1b[[Z"}}, "\x1bOP", {ext, f1}},
    {"kent is enter", {{"kent", "\x1b[[E"}}, "\x1b[[E", {key_code::enter}},
};
// clang-format on

void PrintTo(const DescribedKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class DescribedKeyCases : public ::testing::TestWithParam<DescribedKeyCase> {
  protected:
    // Drops the row's sequences, so that they can't change what a later test in this process
    // decodes.
    void TearDown() override { keys_set_terminal_sequences({}); }
};

TEST_P(DescribedKeyCases, TheDescriptionNamesTheKey) {
    const DescribedKeyCase& c = GetParam();
    // Must come before the load, because look_up reads this variable and would otherwise answer
    // from the previous row.
    description = c.description;
    keys_load_terminal_sequences(look_up);
    KeyDecode d =
        keys_decode(reinterpret_cast<const uint8_t*>(c.bytes.data()), int(c.bytes.size()), true);
    // Also catches a decoder that goes on waiting after the last byte, since it would report 0
    // here.
    EXPECT_EQ(d.consumed, int(c.bytes.size()));
    EXPECT_EQ(std::vector<int>(d.codes, d.codes + d.count), c.codes);
}

INSTANTIATE_TEST_SUITE_P(Table, DescribedKeyCases, ::testing::ValuesIn(described_cases),
                         [](const ::testing::TestParamInfo<DescribedKeyCase>& info) {
                             // Names need to be unique only within one table, so "insert" can
                             // stand in both.
                             return test_name(info.param.name);
                         });

}  // namespace
