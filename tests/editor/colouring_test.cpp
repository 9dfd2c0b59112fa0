// The colouring scan and the search for a block's other end, in the test's own process: one
// case a row of letters, each the ink of the byte above it.
#include "colouring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// t text, w reserved word, s string, c comment, n number.
std::string inks_of(const std::string& row, OpenComment open, OpenComment* after = nullptr) {
    std::vector<Ink> inks;
    OpenComment end = colour_row(row, open, &inks);
    if (after) *after = end;
    std::string out;
    for (Ink i : inks) out += "twscn"[int(i)];
    return out;
}

TEST(Colouring, InksOfARow) {
    const struct {
        const char* row;
        OpenComment open;
        const char* inks;
        OpenComment after;
    } cases[] = {
        {"BEGIN x := 12; End", OpenComment::none, "wwwwwttttttnnttwww", OpenComment::none},
        {"writeln('it''s {not} a comment');", OpenComment::none,
         "ttttttttssssssssssssssssssssssstt", OpenComment::none},
        {"x { a } y (* b *) z", OpenComment::none, "ttccccctttccccccctt", OpenComment::none},
        {"for i := 1..10 do", OpenComment::none, "wwwttttttnttnntww", OpenComment::none},
        {"x := $FF + 2.5e3;", OpenComment::none, "tttttnnntttnnnnnt", OpenComment::none},
        {"a { open", OpenComment::none, "ttcccccc", OpenComment::brace},
        {"still } end", OpenComment::brace, "ccccccctwww", OpenComment::none},
        {"still (* not closed", OpenComment::star, "ccccccccccccccccccc", OpenComment::star},
        {"begin_x endx", OpenComment::none, "tttttttttttt", OpenComment::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        OpenComment after{};
        EXPECT_EQ(inks_of(c.row, c.open, &after), c.inks);
        EXPECT_EQ(after, c.after);
    }
    EXPECT_EQ(ink_attribute(Ink::text), 0x0E);  // the disk's yellow on black stays
}

// The cursor on one end of a block (a place of the row below), the other end found, past
// strings and comments and whatever is nested between.
TEST(Colouring, BlockEndsMatch) {
    const std::vector<std::string> rows = {
        "program p;",                             // 0
        "begin",                                  // 1
        "  repeat",                               // 2
        "    case x of 1: a[(i)] := 'end' end;",  // 3
        "  until f(x) { end }",                   // 4
        "end.",                                   // 5
    };
    const struct {
        int row, column;
        bool found;
        int match_row, match_column;
    } cases[] = {
        {1, 0, true, 5, 0},                         // begin .. end.
        {5, 2, true, 1, 0},                         // from the end's last letter
        {2, 4, true, 4, 2},                         // repeat .. until
        {4, 3, true, 2, 2},   {3, 4, true, 3, 33},  // case .. end, past the string 'end'
        {3, 18, true, 3, 22},                       // [ .. ]
        {3, 19, true, 3, 21},                       // ( .. )
        {3, 22, true, 3, 18}, {4, 9, true, 4, 11},  // f( .. )
        {4, 15, false, 0, 0},                       // "end" in a comment is no block word
        {0, 0, false, 0, 0},                        // program: not a block word
        {3, 29, false, 0, 0},                       // inside the string
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + ":" + std::to_string(c.column));
        TextPlace here, match;
        ASSERT_EQ(find_match(rows, {}, c.row, c.column, here, match), c.found);
        if (!c.found) continue;
        EXPECT_EQ(match.row, c.match_row);
        EXPECT_EQ(match.column, c.match_column);
    }
}

}  // namespace
