// Saving in the test's own process: the save replaces the file by a new one (a hard link to
// the old one keeps the old text), a write that fails leaves the file and its folder as they
// were, a link is followed and kept, and the copies kept on a signal never replace each other.
#include "save_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path fresh_folder(const char* name) {
    fs::path dir = fs::temp_directory_path() / (std::string(name) + "-XXXXXX");
    std::string pattern = dir.string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    return pattern;
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The new text is a new file renamed over the old: another name for the old file keeps the
// old text, its mode is kept, and the file's stamp shows the change.
TEST(SaveFile, ReplacesTheFileAsAWhole) {
    fs::path dir = fresh_folder("save-link");
    write(dir / "A.PAS", "old\n");
    fs::permissions(dir / "A.PAS",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_hard_link(dir / "A.PAS", dir / "B.PAS");
    FileStamp before = file_stamp((dir / "A.PAS").string());
    EXPECT_TRUE(same_file_state(before, file_stamp((dir / "A.PAS").string())));

    SaveOutcome outcome = save_file((dir / "A.PAS").string(), "new\n");
    ASSERT_TRUE(outcome.ok) << outcome.why;
    EXPECT_FALSE(outcome.in_place);
    EXPECT_EQ(read(dir / "A.PAS"), "new\n");
    EXPECT_EQ(read(dir / "B.PAS"), "old\n");
    EXPECT_EQ(fs::status(dir / "A.PAS").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_FALSE(same_file_state(before, file_stamp((dir / "A.PAS").string())));
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"A.PAS", "B.PAS"}));
    fs::remove_all(dir);
}

// A symbolic link is followed: the file it names gets the text, the link stays a link.
TEST(SaveFile, FollowsALinkAndKeepsIt) {
    fs::path dir = fresh_folder("save-symlink");
    fs::create_directory(dir / "real");
    write(dir / "real" / "A.PAS", "old\n");
    fs::create_symlink("real/A.PAS", dir / "L.PAS");
    SaveOutcome outcome = save_file((dir / "L.PAS").string(), "new\n");
    ASSERT_TRUE(outcome.ok) << outcome.why;
    EXPECT_TRUE(fs::is_symlink(dir / "L.PAS"));
    EXPECT_EQ(read(dir / "real" / "A.PAS"), "new\n");
    EXPECT_EQ(names_in(dir / "real"), std::vector<std::string>{"A.PAS"});
    fs::remove_all(dir);
}

// A write that fails once the new file exists (here: the file size limit) leaves the old file
// whole and no new file behind in the folder.
TEST(SaveFile, FailedWriteLeavesFileAndFolderAsTheyWere) {
    fs::path dir = fresh_folder("save-fail");
    write(dir / "A.PAS", "old\n");
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    SaveOutcome outcome = save_file((dir / "A.PAS").string(), std::string(5000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.why.empty());
    EXPECT_EQ(read(dir / "A.PAS"), "old\n");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"A.PAS"});
    fs::remove_all(dir);
}

// Written in place (where the folder takes no new file): the new text whole, or, when the write
// fails half-way (the size limit again), the old text put back and its copy aside removed.
TEST(SaveFile, InPlaceWritesWholeOrPutsTheOldTextBack) {
    fs::path dir = fresh_folder("save-in-place");
    fs::path aside = fresh_folder("save-in-place-aside");
    const char* before_tmpdir = std::getenv("TMPDIR");
    std::string kept_tmpdir = before_tmpdir ? before_tmpdir : "";
    ::setenv("TMPDIR", aside.c_str(), 1);
    write(dir / "A.PAS", "old\n");
    SaveOutcome outcome = save_file_in_place((dir / "A.PAS").string(), "newer\n");
    EXPECT_TRUE(outcome.ok) << outcome.why;
    EXPECT_TRUE(outcome.in_place);
    EXPECT_EQ(read(dir / "A.PAS"), "newer\n");

    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    outcome = save_file_in_place((dir / "A.PAS").string(), std::string(5000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    if (before_tmpdir) {
        ::setenv("TMPDIR", kept_tmpdir.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.old_copy.empty());
    EXPECT_EQ(read(dir / "A.PAS"), "newer\n");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"A.PAS"});
    EXPECT_TRUE(names_in(aside).empty());
    fs::remove_all(dir);
    fs::remove_all(aside);
}

// Copies kept on a signal: the first as FILE.PAS.save, the next numbered, none over another,
// each the whole text with the file's line ends; the opening finds them.
TEST(SaveFile, KeptCopiesAreNumberedAndFound) {
    fs::path dir = fresh_folder("save-kept");
    std::string path = (dir / "P.PAS").string();
    std::string first;
    EXPECT_EQ(kept_copies(path, "", first), 0);
    const struct {
        const char* bytes;
        const char* name;
    } cases[] = {
        {"one\r\ntwo\r\n", "P.PAS.save"},
        {"three\n", "P.PAS.save.1"},
        {"four\n", "P.PAS.save.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Text t;
        ASSERT_TRUE(text_load(t, c.bytes));
        char written[4200];
        ASSERT_TRUE(write_kept_copy(path.c_str(), nullptr, t, written, sizeof written));
        EXPECT_EQ(fs::path(written).filename(), c.name);
        EXPECT_EQ(read(written), c.bytes);
    }
    EXPECT_EQ(read(dir / "P.PAS.save"), "one\r\ntwo\r\n");
    EXPECT_EQ(kept_copies(path, "", first), 3);
    EXPECT_EQ(fs::path(first).filename(), "P.PAS.save");

    // A folder that takes no copy (here: there is none): the other folder gets it.
    std::string nowhere = (dir / "missing" / "Q.PAS").string();
    Text t;
    ASSERT_TRUE(text_load(t, "kept\n"));
    char written[4200];
    ASSERT_TRUE(write_kept_copy(nowhere.c_str(), dir.c_str(), t, written, sizeof written));
    EXPECT_EQ(std::string(written), (dir / "Q.PAS.save").string());
    EXPECT_EQ(read(dir / "Q.PAS.save"), "kept\n");
    EXPECT_EQ(kept_copies(nowhere, dir.string(), first), 1);
    EXPECT_EQ(first, (dir / "Q.PAS.save").string());
    fs::remove_all(dir);
}

}  // namespace
