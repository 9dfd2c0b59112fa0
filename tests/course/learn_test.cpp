// learn NN-K through the installed command as a learner meets it, in a pseudo-terminal: the
// exercise's starting file copied here and opened in the editor, a copy there already opened
// as it is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "terminal_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::Key;
using e2e::SessionOptions;
using e2e::TerminalSession;
using namespace std::chrono_literals;

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CourseLearn, OpensTheExerciseInTheEditorAndNeverCopiesOverTheLearnersText) {
    fs::path prefix = fs::temp_directory_path() / ("course_learn_" + std::to_string(getpid()));
    fs::path here = prefix / "here";
    fs::create_directories(here);
    ASSERT_EQ(std::system(("cmake --install " + std::string(BUILD_DIR) + " --prefix " +
                           prefix.string() + " >/dev/null")
                              .c_str()),
              0);
    SessionOptions o;
    o.working_directory = here;
    o.environment = {{"XDG_STATE_HOME", (prefix / "state").string()}};
    o.arguments = {"learn", "--course", COURSE_FIXTURE, "01-2"};
    {
        TerminalSession s((prefix / "bin" / "tutorial-disk").string(), o);
        ASSERT_TRUE(s.wait_for_text("program ask;")) << s.screen_text();
        EXPECT_TRUE(s.wait_for_text("01-2.PAS")) << s.screen_text();
        ASSERT_TRUE(s.wait_for_input());
        s.type("{ mine }");
        s.type("\x13");  // Ctrl-S
        ASSERT_TRUE(s.wait_for_input());
        s.type("\x11");  // Ctrl-Q
        EXPECT_EQ(s.wait_for_exit(), 0);
    }
    EXPECT_TRUE(fs::exists(here / "FACTOR.DAT"));
    EXPECT_NE(contents(here / "01-2.PAS").find("{ mine }"), std::string::npos);
    // Again: the learner's copy as it is.
    {
        TerminalSession s((prefix / "bin" / "tutorial-disk").string(), o);
        ASSERT_TRUE(s.wait_for_text("{ mine }")) << s.screen_text();
        ASSERT_TRUE(s.wait_for_input());
        s.type("\x11");
        EXPECT_EQ(s.wait_for_exit(), 0);
    }
    fs::remove_all(prefix);
}

}  // namespace
