// Every F-key action has a Ctrl or Alt key that common terminals pass through, doing the same
// while editing and while stopped, and shown in the help window and the key row.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor_steps.h"

namespace {

namespace fs = std::filesystem;
using e2e::Key;
using namespace editor_steps;

std::string alt(char letter) {
    return std::string("\x1b") + letter;
}

TEST(EditorKeyAliases, DoWhatTheirFKeysDo) {
    fs::path dir = e2e::make_temp_dir("editor-aliases");
    e2e::write_file(dir / "A.PAS",
                    "program p;\nvar n: integer;\nbegin\n  n := 1;\n  n := 2;\n"
                    "  n := 3;\nend.\n");
    Editor ed(file_args(dir, "A.PAS"));
    ASSERT_TRUE(ed.ready());
    EXPECT_NE(ed.s.row_text(25).find("F5 Run/^R"), std::string::npos) << ed.s.row_text(25);
    EXPECT_NE(ed.s.row_text(25).find("F10 Step/M-N"), std::string::npos);
    EXPECT_EQ(ed.s.row_text(25).substr(0, 11), "F1 Help/M-H");

    ed.s.type(alt('h'));  // F1
    ASSERT_TRUE(ed.s.wait_for_text("Keys of the editor"));
    for (const char* shown : {"F5 Ctrl-R", "F10 Alt-N", "F9 Ctrl-B", "Shift-F11 o Alt-O"})
        EXPECT_NE(ed.s.screen_text().find(shown), std::string::npos) << shown;
    ed.s.type(" ");
    ASSERT_TRUE(ed.s.wait_until(
        [&] { return ed.s.screen_text().find("Keys of the editor") == std::string::npos; }));

    const struct {
        std::string keys;
        const char* status;  // what the F-key's action says
    } cases[] = {
        {ctrl('e'), "no errors (F5 checks the text)"},                     // F8
        {alt('c'), "no exercise: tutorial-disk learn NN-K opens one"},     // F6, with no exercise
        {alt('g'), "no exercise: tutorial-disk learn NN-K opens one"},     // Shift-F7
        {"\x1b[B\x1b[B\x1b[B\x1b[B" + ctrl('b'), "breakpoint on line 5"},  // F9
        {alt('n'), "stopped at line 4, step 1"},                           // F10 starts it
        {alt('n'), "stopped at line 5, step 2"},                           // and steps over
        {alt('b'), "stopped at line 4, step 1"},                           // Shift-F10: back
        {ctrl('r'), "stopped at line 5"},  // F5: on to the breakpoint
        {std::string(1, '\x1b'), "the run is ended"},
        {alt('i'), "stopped at line 4, step 1"},  // F11 starts it too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        ed.s.type(c.keys);
        ASSERT_TRUE(ed.status_has(c.status)) << ed.status();
    }
    // While stopped the row shows the step letters and F4's key, whole to its last key.
    std::string stopped_keys = ed.s.row_text(25);
    for (const char* shown : {"F10 Over/n", "F11 Into/s", "F5 Go/c", "F4 Screen/M-P", "Esc End"})
        EXPECT_NE(stopped_keys.find(shown), std::string::npos) << shown << "\n" << stopped_keys;
    ed.s.press(Key::escape);
    ASSERT_TRUE(ed.status_has("the run is ended"));
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
}

}  // namespace
