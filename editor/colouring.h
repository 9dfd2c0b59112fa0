// The listing coloured as a programming editor colours it: reserved words, strings, comments
// and numbers, over the disk's yellow on black for the rest. Pure: a row's bytes in, an ink
// a byte out, with the comment a row starts and ends inside carried from row to row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class Ink : uint8_t { text, word, string, comment, number };

// What a row starts inside, from the rows above: no comment, a { } comment, a (* *) one.
enum class OpenComment : uint8_t { none, brace, star };

// The inks of `row`'s bytes into `inks` (one a byte; nullptr: only the state is wanted);
// gives the comment the next row starts inside.
OpenComment colour_row(const std::string& row, OpenComment open, std::vector<Ink>* inks);

// The colour of an ink, yellow on black for the plain text.
uint8_t ink_attribute(Ink ink);

// A word, bracket or keyword that opens or closes a block at `column` of row `row`: the place
// of the one that matches it (begin/case/record and end, repeat and until, brackets), skipping
// strings and comments; the search goes from it to its match only. `starts`: the comment each
// row starts inside, as far as it is known (the rest is worked out). False when there is none
// there or it has no match.
struct TextPlace {
    int row = 0;
    int column = 0;
    int length = 0;
};
bool find_match(const std::vector<std::string>& rows, const std::vector<OpenComment>& starts,
                int row, int column, TextPlace& here, TextPlace& match);
