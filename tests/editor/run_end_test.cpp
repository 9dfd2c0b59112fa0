// Where a run ends and why, through the terminal: the program's last screen kept until a key
// (which is taken, never typed into the text), Ctrl-C and run-time errors stopping the run at
// their line with the variables in view, and the data files a listing copy needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor_steps.h"

namespace {

namespace fs = std::filesystem;
using e2e::Key;
using namespace editor_steps;

const std::string return_prompt = "Press any key to return to the editor";

// After F5 and after the last step: the program's screen with the question under its output;
// the key that answers it is taken, so the text stays as it was.
TEST(EditorRunEnd, LastScreenStaysUntilAKeyWhichIsTaken) {
    fs::path dir = e2e::make_temp_dir("editor-end");
    const std::string source =
        "program p;\nvar n : integer;\nbegin\n  n := 3;\n  writeln('The count is ', n);\nend.\n";
    e2e::write_file(dir / "P.PAS", source);
    Editor ed(file_args(dir, "P.PAS"));
    ASSERT_TRUE(ed.ready());
    ed.s.press(Key::f5);
    ASSERT_TRUE(ed.s.wait_for_text_at(1, 1, "The count is 3"));
    ASSERT_TRUE(ed.s.wait_for_text_at(1, 3, return_prompt)) << ed.s.screen_text();
    ASSERT_TRUE(ed.s.wait_for_input());
    EXPECT_EQ(ed.s.row_text(25).find("Help"), std::string::npos);  // the editor is not back yet
    ed.s.type(" ");
    ASSERT_TRUE(ed.status_has("ended, exit code 0"));
    EXPECT_FALSE(ed.title_changed());

    // Stepping past the end with n: the last n ends it, the next one answers the question.
    ed.s.press(Key::f10);
    ASSERT_TRUE(ed.status_has("stopped at line 4,"));
    ed.s.type("n");
    ASSERT_TRUE(ed.status_has("stopped at line 5,"));
    ed.s.type("n");
    ASSERT_TRUE(ed.status_has("stopped at line 6,"));
    ed.s.type("n");
    ASSERT_TRUE(ed.s.wait_for_text_at(1, 3, return_prompt)) << ed.s.screen_text();
    ASSERT_TRUE(ed.s.wait_for_input());
    ed.s.type("n");
    ASSERT_TRUE(ed.status_has("ended, exit code 0"));
    ASSERT_TRUE(ed.s.wait_for_input());
    EXPECT_FALSE(ed.title_changed()) << ed.s.screen_text();
    ed.s.type(ctrl('q'));  // nothing changed: no question
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
    EXPECT_EQ(e2e::read_file(dir / "P.PAS"), source);
}

// `edit 18` and `edit 19`: the data files the listings read come beside the copy, so that F5
// runs as on the disk; a file of that name here already (in any case) is the learner's and
// stays as it is.
TEST(EditorRunEnd, ListingCopiesBringTheirDataFiles) {
    const fs::path disk = DISK_DIR;
    {
        Editor ed(listing_number_args(18));
        ASSERT_TRUE(ed.ready());
        EXPECT_EQ(e2e::read_file(ed.dir() / "Numbers.dat"), e2e::read_file(disk / "Numbers.dat"));
        ed.s.press(Key::f5);
        ASSERT_TRUE(ed.s.wait_for_text("The Total is")) << ed.s.screen_text();
        ASSERT_TRUE(ed.s.wait_for_text(return_prompt));
        ed.s.type(" ");
        ASSERT_TRUE(ed.status_has("ended, exit code 0")) << ed.status();
        ed.s.type(ctrl('q'));
        EXPECT_EQ(ed.s.wait_for_exit(), 0);
    }
    {
        Editor ed(listing_number_args(19));
        ASSERT_TRUE(ed.ready());
        EXPECT_EQ(e2e::read_file(ed.dir() / "Address.Dat"), e2e::read_file(disk / "Address.Dat"));
        ed.s.type(ctrl('q'));
        EXPECT_EQ(ed.s.wait_for_exit(), 0);
    }
    // The learner's own numbers, and a copy of the listing made before: both kept; the data
    // file is not added beside them in another case.
    fs::path dir = e2e::make_temp_dir("editor-data");
    e2e::write_file(dir / "NUMBERS.DAT", "5\r\n");
    e2e::write_file(dir / "EXAM18.PAS", "program mine; begin end.\n");
    {
        Editor ed(listing_number_args(18, dir));
        ASSERT_TRUE(ed.ready());
        ed.s.type(ctrl('q'));
        EXPECT_EQ(ed.s.wait_for_exit(), 0);
    }
    EXPECT_EQ(e2e::read_file(dir / "NUMBERS.DAT"), "5\r\n");
    EXPECT_EQ(e2e::read_file(dir / "EXAM18.PAS"), "program mine; begin end.\n");
    EXPECT_FALSE(fs::exists(dir / "Numbers.dat"));
    // A copy made before, without its data file: the data file comes now.
    fs::remove(dir / "NUMBERS.DAT");
    {
        Editor ed(listing_number_args(18, dir));
        ASSERT_TRUE(ed.ready());
        ed.s.type(ctrl('q'));
        EXPECT_EQ(ed.s.wait_for_exit(), 0);
    }
    EXPECT_EQ(e2e::read_file(dir / "Numbers.dat"), e2e::read_file(disk / "Numbers.dat"));
}

}  // namespace
