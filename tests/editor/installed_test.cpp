// The editor through the installed command: `tutorial-disk edit NN` finds the disk's listing
// beside itself, copies it into the folder it was typed in and opens it; its refusals come
// before anything is written; the command's help names it and its list of programs does not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor_steps.h"

namespace {

namespace fs = std::filesystem;
using e2e::PipeResult;
using e2e::SessionOptions;
using namespace editor_steps;

fs::path installed_prefix() {
    static fs::path prefix = [] {
        fs::path p = e2e::make_temp_dir("editor-install");
        std::string command = "cmake --install '" + std::string(BUILD_DIR) + "' --prefix '" +
                              p.string() + "' >/dev/null";
        if (std::system(command.c_str()) != 0) return fs::path();
        return p;
    }();
    return prefix;
}

TEST(EditorInstalled, EditCopiesTheListingHereAndOpensIt) {
    fs::path prefix = installed_prefix();
    ASSERT_FALSE(prefix.empty());
    fs::path dir = e2e::make_temp_dir("editor-here");
    SessionOptions options;
    options.working_directory = dir;
    options.arguments = {"edit", "7"};
    Editor ed{[&] {
        return e2e::TerminalSession((prefix / "bin/tutorial-disk").string(), options);
    }};
    ASSERT_TRUE(ed.ready()) << ed.s.screen_text();
    EXPECT_EQ(ed.s.row_text(1).substr(0, 12), " EXAM07.PAS ");
    EXPECT_EQ(e2e::read_file(dir / "EXAM07.PAS"),
              e2e::read_file(prefix / "share/tutorial-disk/EXAM07.PAS"));
    ed.s.type(ctrl('q'));
    EXPECT_EQ(ed.s.wait_for_exit(), 0);
    expect_terminal_sane(ed.s);
}

TEST(EditorInstalled, RefusalsAndHelp) {
    fs::path prefix = installed_prefix();
    ASSERT_FALSE(prefix.empty());
    fs::path dir = e2e::make_temp_dir("editor-here");
    std::string command = (prefix / "bin/tutorial-disk").string();
    const struct {
        std::vector<std::string> arguments;
        int exit_code;
        const char* message;
    } cases[] = {
        {{"edit", "7"}, 2, "needs a terminal"},  // pipes, not a terminal
        {{"edit"}, 2, "edit takes a listing"},
        {{"editlisting"}, 2, "no program named 'editlisting'"},  // not a program of the disk
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SessionOptions options;
        options.working_directory = dir;
        options.arguments = c.arguments;
        PipeResult r = e2e::run_with_pipes(command, "", options);
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    }
    EXPECT_TRUE(fs::is_empty(dir));
    SessionOptions options;
    options.arguments = {"--help"};
    PipeResult help = e2e::run_with_pipes(command, "", options);
    EXPECT_NE(help.output.find("tutorial-disk edit NN|FILE.PAS"), std::string::npos);
    EXPECT_EQ(help.output.find("editlisting"), std::string::npos) << help.output;
}

}  // namespace
