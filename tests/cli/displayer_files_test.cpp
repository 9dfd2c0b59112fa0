// End-to-end tests of the displayer's files and folders: names that are not regular files,
// names in another case, a start from another folder, and keys typed ahead in headless mode
// reaching the program it starts.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "displayer_steps.h"
#include "terminal_session.h"

namespace fs = std::filesystem;
using e2e::SessionOptions;
using e2e::TerminalSession;

namespace {

SessionOptions in(const fs::path& directory) {
    SessionOptions options;
    options.working_directory = directory;
    return options;
}

// Each of these listing names must count as absent at once: a read of any of them would block
// or never end.
TEST(DisplayerFiles, ANameThatIsNotARegularFileIsAbsent) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a pipe with no writer", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a device", [](const fs::path& p) { fs::create_symlink("/dev/urandom", p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = e2e::make_temp_dir("not-regular");
        c.make(folder / "EXAM01.PAS");
        TerminalSession s("displayer", in(folder));
        steps::choose_example(s, 1, "N");
        ASSERT_TRUE(s.wait_for_text_at(18, 11, steps::absent_message)) << s.screen_text();
        s.type(" ");
        steps::expect_print_question(s);
        s.type("Y");  // nothing to print: the printer is not even tried
        steps::exit_from_menu(s);
    }
}

TEST(DisplayerFiles, ListingAndProgramFoundWhateverTheCaseOfTheirNames) {
    const fs::path folder = e2e::make_temp_dir("cases");
    e2e::write_file(folder / "exam05.pas", "the lower-case listing\r\n");
    fs::create_symlink(FIXTURE_EXAMPLE, folder / "Exam05.Exe");
    TerminalSession s("displayer", in(folder));
    steps::choose_example(s, 5, "Y");
    ASSERT_TRUE(s.wait_for_text_at(2, 2, "the lower-case listing")) << s.screen_text();
    s.press(e2e::Key::escape);
    steps::expect_print_question(s);
    s.type("N");
    ASSERT_TRUE(s.wait_for_text_at(1, 1, "The example ran here.")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_text("Press any key to return to MENU....")) << s.screen_text();
    s.type(" ");
    steps::exit_from_menu(s);
}

// build/disk/displayer started from a folder without the disk works in its own folder.
TEST(DisplayerFiles, StartedFromAnotherFolderWorksInItsOwn) {
    TerminalSession s(std::string(DISK_DIR) + "/displayer", in(e2e::make_temp_dir("elsewhere")));
    steps::expect_menu(s);
    s.type_line("92");
    ASSERT_TRUE(s.wait_for_text_at(8, 24, steps::key_help_text)) << s.screen_text();
    s.type(" ");
    ASSERT_TRUE(s.wait_until([&] {
        return s.screen_text().find(steps::file_list_heading) != std::string::npos;
    })) << s.screen_text();
    s.press(e2e::Key::escape);
    steps::exit_from_menu(s);
}

TEST(DisplayerFiles, NoDiskHereNorBesideItSaysWhereItLooked) {
    const fs::path folder = e2e::make_temp_dir("no-disk");
    e2e::PipeResult r = e2e::run_with_pipes("displayer", "99\r", in(folder));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.errors.find("are not in " + fs::canonical(folder).string()), std::string::npos)
        << r.errors;
    // In the disk's own folder nothing is said.
    r = e2e::run_with_pipes(std::string(DISK_DIR) + "/displayer", "99\r", in(DISK_DIR));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.errors, "");
}

// Headless, the displayer reads no further ahead than the keys it takes: the rest of standard
// input is the multiplication program's (3, EXAM03.EXE).
TEST(DisplayerFiles, HeadlessKeysTypedAheadReachTheStartedProgram) {
    e2e::PipeResult r = e2e::run_with_pipes(std::string(DISK_DIR) + "/displayer",
                                            "3\rY \033N6\r7\rx99\r", in(DISK_DIR));
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("The Answer is : 42"), std::string::npos) << r.output;
}

}  // namespace
