// `tutorial-disk edit LINK`: a link of the web page that carries a listing opens in the
// terminal's editor as a new file of the current folder, never over one there; a link that is
// not right is refused before anything is written. The links are of version 1 as the page
// makes them today: a later disk must open them the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor_steps.h"

namespace {

namespace fs = std::filesystem;
using e2e::SessionOptions;
using e2e::TerminalSession;
using namespace editor_steps;

// Listing 1 of the disk, and a listing of a learner's own.
constexpr const char* listing_1_link =
    "http://127.0.0.1:8000/"
    "index.html#share=1~EXAM01.PAS~g95pCTtAF3S8tqtvQEgk5oXa9DzOFVLywuYtM8Bn3mZA50Ahh_qA74tMAm"
    "-Hg93c4-Tq7ukHb0TADqvNBG1kc_"
    "VzAUuklebkKBSX5BeAT8zNhJzRCzIelDRAhmfmQafDYKZbgeajwSaBdqbpQO6bhKlOhBxvBDIZNGGoR-"
    "LRqam5BSWVyMUKJEoA";
constexpr const char* own_link = "#share=1~OWN.PAS~g1-5WI4yOQE_VRg8f5qCpAEA";
constexpr const char* own_text = "program own;\r\nbegin\r\n  writeln('shared');\r\nend.\r\n";

TEST(ShareLink, OpensAsANewFileNeverOverOneThere) {
    fs::path dir = e2e::make_temp_dir("editor-link");
    e2e::write_file(dir / "EXAM01.PAS", "{mine}\r\n");
    {
        Editor ed(file_args(dir, listing_1_link));
        ASSERT_TRUE(ed.ready()) << ed.s.screen_text();
        EXPECT_EQ(ed.s.row_text(1).substr(0, 14), " EXAM01-2.PAS ");
        ed.s.type(ctrl('q'));
        EXPECT_EQ(ed.s.wait_for_exit(), 0);
    }
    EXPECT_EQ(e2e::read_file(dir / "EXAM01.PAS"), "{mine}\r\n");
    EXPECT_EQ(e2e::read_file(dir / "EXAM01-2.PAS"),
              e2e::read_file(fs::path(DISK_DIR) / "EXAM01.PAS"));
    // The same link again: the file that holds its text, not a third copy.
    {
        Editor ed(file_args(dir, listing_1_link));
        ASSERT_TRUE(ed.ready()) << ed.s.screen_text();
        EXPECT_EQ(ed.s.row_text(1).substr(0, 14), " EXAM01-2.PAS ");
        ed.s.type(ctrl('q'));
        EXPECT_EQ(ed.s.wait_for_exit(), 0);
    }
    EXPECT_FALSE(fs::exists(dir / "EXAM01-3.PAS"));
    {
        Editor ed(file_args(dir, own_link));
        ASSERT_TRUE(ed.ready()) << ed.s.screen_text();
        ed.s.type(ctrl('q'));
        EXPECT_EQ(ed.s.wait_for_exit(), 0);
    }
    EXPECT_EQ(e2e::read_file(dir / "OWN.PAS"), own_text);
}

TEST(ShareLink, LinksThatAreNotRightAreRefused) {
    fs::path dir = e2e::make_temp_dir("editor-bad-link");
    const struct {
        std::string link;
        const char* message;
    } cases[] = {
        {"#share=2~A.PAS~g1-5WI4yOQE_VRg8f5qCpAEA", "another version"},
        {"#share=1~..~g1-5WI4yOQE_VRg8f5qCpAEA", "no file name"},
        {"#share=1~sub/A.PAS~g1-5WI4yOQE_VRg8f5qCpAEA", "no file name"},
        {"#share=1~A.PAS~g1-5WI4yOQE_VRg8f5", "cut short"},
        {"#share=1~A.PAS~!!", "not of the form"},
        {"#share=1~A.PAS", "not of the form"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        TerminalSession s("editlisting", file_args(dir, c.link));
        EXPECT_EQ(s.wait_for_exit(), 2);
        EXPECT_NE(s.output().find(c.message), std::string::npos) << s.output();
    }
    EXPECT_TRUE(fs::is_empty(dir)) << "nothing written";
}

}  // namespace
