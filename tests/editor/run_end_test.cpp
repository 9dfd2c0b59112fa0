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

}  // namespace
