// A link of the web page that carries a listing (index.html#share=1~NAME~DATA), opened in the
// terminal as in the page: the listing written as a new file of the current folder.
#pragma once

#include <string>

// The word is such a link (or its fragment alone).
bool is_share_link(const std::string& word);

// The link's listing, written as a new file here: NAME, or NAME-2.PAS, NAME-3.PAS, ... when a
// file of that name holds another text (one that holds the same is opened as it is). Gives
// its path and bytes; false with why when the link is not right or the file cannot be written.
bool share_link_file(const std::string& link, std::string& path, std::string& bytes,
                     std::string& why);
