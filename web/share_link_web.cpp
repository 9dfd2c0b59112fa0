// The editor's share links in the page: the page opens a link itself (page.js), writing the
// listing into the learner's folder before the editor starts, so the editor is never given one.
#include "share_link.h"

bool is_share_link(const std::string&) {
    return false;
}
bool share_link_file(const std::string&, std::string&, std::string&, std::string& why) {
    why = "a link is opened by the page";
    return false;
}
