// Text files, number tokens, the reading rule, the write forms and the error codes, read and
// written through real files in a scratch directory.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/printer_port.h"
#include "screen.h"
#include "text.h"

namespace fs = std::filesystem;

namespace {

class TextFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("text-files-" + std::to_string(getpid()));
        fs::create_directories(dir);
        set_io_checking(false);
        last_io_result();
    }
    void TearDown() override {
        set_io_checking(true);
        fs::remove_all(dir);
    }
    std::string make(const std::string& name, const std::string& contents) {
        std::ofstream(dir / name, std::ios::binary) << contents;
        return (dir / name).string();
    }
    std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
};

struct IntegerCase {
    const char* text;
    int16_t value;
    int error;
};

TEST_F(TextFiles, IntegerTokens) {
    const IntegerCase cases[] = {
        {"", 0, 0},                  // nothing at all: 0, no error
        {"   \r\n\r\n  42", 42, 0},  // blanks and line ends are passed over
        {"+7", 7, 0},
        {"-7", -7, 0},
        {"$FF", 255, 0},
        {"$ffff", -1, 0},  // hex digits in either case
        {"65626", 90, 0},  // the low 16 bits, signed
        {"40000", -25536, 0},
        {"2147483647", -1, 0},  // the largest magnitude still read
        {"-2147483647", 1, 0},
        {"12 34", 12, 0},  // the token ends at the blank
        // Bad tokens give 0 and error 106.
        {"2147483648", 0, 106},   // beyond 32 bits
        {"-2147483648", 0, 106},  // the magnitude counts, not the range of the type
        {"abc", 0, 106},          // no digits
        {"7x", 0, 106},           // digits followed at once by a letter
        {"1.5", 0, 106},          // a real is not an integer
        {"$", 0, 106},            // hex mark without digits
        {"$G1", 0, 106},          // not a hex digit
        {"+", 0, 106},            // a sign alone
        {"--5", 0, 106},          // two signs
    };
    for (const IntegerCase& c : cases) {
        TextFile f;
        open_for_reading(f, make("n.txt", c.text));
        ASSERT_EQ(last_io_result(), 0);
        EXPECT_EQ(read_integer(f), c.value) << '"' << c.text << '"';
        EXPECT_EQ(last_io_result(), c.error) << '"' << c.text << '"';
        close_file(f);
        last_io_result();
    }
}

struct RealCase {
    const char* text;
    double value;
    int error;
};

// What reading a real from a file adds to the token grammar (tested with the real itself):
// blanks and line ends before the token, nothing at all, and the error code of a bad token.
TEST_F(TextFiles, RealTokens) {
    const RealCase cases[] = {
        {"30", 30, 0},
        {"  \r\n\t-2.5e+2", -250, 0},
        {"", 0, 0},  // the end of the file reads as 0
        {"30deg", 0, 106},
    };
    for (const RealCase& c : cases) {
        TextFile f;
        open_for_reading(f, make("r.txt", c.text));
        Real r = read_real(f);
        EXPECT_EQ(last_io_result(), c.error) << '"' << c.text << '"';
        EXPECT_NEAR(r.to_double(), c.value, 1e-9 * (1 + std::abs(c.value))) << '"' << c.text << '"';
        close_file(f);
    }
}

TEST_F(TextFiles, ReadingRuleOfCharThenSkip) {
    // After read_char takes the line end of an empty line, skip_line consumes the next line.
    TextFile f;
    open_for_reading(f, make("rule.txt", "A rest\r\n\r\nskipped\r\nC\r\n"));
    EXPECT_EQ(read_char(f), 'A');
    skip_line(f);
    EXPECT_EQ(read_char(f), '\r');
    skip_line(f);
    EXPECT_EQ(read_char(f), 'C');
    skip_line(f);
    EXPECT_TRUE(at_end_of_file(f));
    EXPECT_EQ(read_char(f), 26);  // at the end: 26, not consumed, no error
    EXPECT_EQ(last_io_result(), 0);
}

struct LinesCase {
    const char* name;
    const char* contents;
    int max_length;
    std::vector<std::string> lines;  // read_line then skip_line until the end
};

TEST_F(TextFiles, LinesAndTheirEnds) {
    const LinesCase cases[] = {
        {"crlf", "one\r\ntwo\r\n", 80, {"one", "two"}},
        {"cr alone", "one\rtwo", 80, {"one", "two"}},
        // A carriage return anywhere makes a line feed alone a character, even far on.
        {"lf is no line end beside a cr", "one\ntwo\r\n", 80, {"one\ntwo"}},
        {"a cr at the very end", "one\ntwo\nthree\r", 80, {"one\ntwo\nthree"}},
        // No carriage return at all: a Unix file, whose line feeds end its lines.
        {"unix lines", "one\ntwo\n", 80, {"one", "two"}},
        {"unix, last line without end", "one\n\nlast", 80, {"one", "", "last"}},
        {"unix, cut to the maximum", "abcdef\nxy\n", 3, {"abc", "xy"}},
        {"unix, ctrl-z ends the text", "one\ntw\x1ao\n", 80, {"one", "tw"}},
        {"cut to the maximum", "abcdef\r\nxy\r\n", 3, {"abc", "xy"}},
        {"ctrl-z ends the text", "one\r\ntw\x1ao\r\nthree\r\n", 80, {"one", "tw"}},
        {"last line without end", "one\r\nlast", 80, {"one", "last"}},
        {"empty lines", "\r\n\r\nx", 80, {"", "", "x"}},
    };
    for (const LinesCase& c : cases) {
        TextFile f;
        open_for_reading(f, make("l.txt", c.contents));
        std::vector<std::string> got;
        while (!at_end_of_file(f) && got.size() < 10) {
            std::string line;
            read_line(f, line, c.max_length);
            skip_line(f);
            got.push_back(line);
        }
        EXPECT_EQ(got, c.lines) << c.name;
        EXPECT_EQ(last_io_result(), 0) << c.name;
        close_file(f);
    }
}

// A Unix file's lines across the read buffer's edge, by characters: each line end is one
// carriage return (then its line feed), as in a file written here.
TEST_F(TextFiles, UnixLinesReadByCharacters) {
    std::string text;
    for (int i = 0; i < 1500; ++i) text += "line " + std::to_string(i) + "\n";
    TextFile f;
    open_for_reading(f, make("u.txt", text));
    std::string back;
    int lines = 0;
    while (!at_end_of_file(f)) {
        while (!at_end_of_line(f)) back += read_char(f);
        skip_line(f);
        back += '\n';
        ++lines;
    }
    EXPECT_EQ(lines, 1500);
    EXPECT_EQ(back, text);
}

// Writes are held and sent in blocks; they reach the file before it is read back, at its
// closing, and at the exit however the program ends.
TEST_F(TextFiles, HeldOutputReachesTheFileAtEveryFlushPoint) {
    const std::string path = (dir / "out.txt").string();
    {
        TextFile out;
        open_for_writing(out, path);
        write_text(out, "first");
        write_line_end(out);
        EXPECT_EQ(contents(path), "") << "held until a flush point";
        TextFile in;
        open_for_reading(in, path);  // a read of the file: what was written is there
        std::string line;
        read_line(in, line);
        EXPECT_EQ(line, "first");
        close_file(in);
        write_text(out, "second");
        close_file(out);
        EXPECT_EQ(contents(path), "first\r\nsecond");
    }
    // More than a buffer's worth keeps its order.
    {
        TextFile out;
        open_for_writing(out, path);
        std::string expected;
        for (int i = 0; i < 3000; ++i) {
            write_integer(out, i);
            write_line_end(out);
            expected += std::to_string(i) + "\r\n";
        }
        close_file(out);
        EXPECT_EQ(contents(path), expected);
    }
    // In a child, however the program goes on: what it wrote is in the file at its end, and
    // while it waits for a key (before every wait).
    const struct {
        const char* name;
        void (*end)();
        bool waits;  // for a key, which the test gives once it has seen the file
    } endings[] = {
        {"exit", [] { std::exit(0); }, false},
        {"run-time error", [] { error_exit(error_code::division_by_zero); }, false},
        {"break key", [] {
             raise(SIGINT);
             check_break();
         }, false},
        {"key wait", [] {
             read_key();
             std::exit(0);
         }, true},
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.name);
        fs::remove(path);
        int keys[2];
        ASSERT_EQ(pipe(keys), 0);
        pid_t child = fork();
        if (child == 0) {
            // Headless: keys from the pipe, the final screen to nowhere.
            dup2(keys[0], 0);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            close(keys[1]);
            delay_ms(1);  // a wait, before anything is held; the break key's flag from here on
            static TextFile out;
            open_for_writing(out, path);
            write_text(out, e.name);
            e.end();
            _exit(99);
        }
        close(keys[0]);
        int status = 0;
        bool ended = false;
        for (int tries = 0; tries < 20000 && !ended && contents(path) != e.name; ++tries) {
            ended = waitpid(child, &status, WNOHANG) == child;
            usleep(1000);
        }
        EXPECT_EQ(contents(path), e.name);
        if (e.waits) {
            EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "still waiting for a key";
        }
        close(keys[1]);
        if (!ended) waitpid(child, &status, 0);
    }
}

// Without the variable, and for an absolute name, names are the current folder's as ever; with
// it, a file marked as the user's is taken in the user's folder.
TEST_F(TextFiles, TheUsersFolder) {
    make("mine.txt", "the user's\r\n");
    fs::create_directories(dir / "disk");
    std::ofstream(dir / "disk" / "mine.txt") << "the disk's\r\n";
    const fs::path here = fs::current_path();
    fs::current_path(dir / "disk");
    auto first_line = [](bool users) {
        TextFile f;
        if (users) take_in_user_folder(f);
        open_for_reading(f, "mine.txt");
        std::string line;
        read_line(f, line);
        close_file(f);
        return line;
    };
    unsetenv("TUTORIAL_DISK_USER_FOLDER");
    EXPECT_EQ(first_line(true), "the disk's");
    setenv("TUTORIAL_DISK_USER_FOLDER", dir.c_str(), 1);
    EXPECT_EQ(first_line(true), "the user's");
    EXPECT_EQ(first_line(false), "the disk's") << "the disk's own files stay the disk's";
    unsetenv("TUTORIAL_DISK_USER_FOLDER");
    fs::current_path(here);
}

TEST_F(TextFiles, BinaryBytesSurviveReading) {
    std::string data("a\0b\xff\r\n", 6);
    TextFile f;
    open_for_reading(f, make("bin.dat", data));
    std::string line;
    read_line(f, line, 80);
    EXPECT_EQ(line, std::string("a\0b\xff", 4));
}

TEST_F(TextFiles, EndOfLineTests) {
    TextFile f;
    open_for_reading(f, make("e.txt", "ab\r\n"));
    EXPECT_FALSE(at_end_of_line(f));
    read_char(f);
    read_char(f);
    EXPECT_TRUE(at_end_of_line(f));
    EXPECT_FALSE(at_end_of_file(f));
    skip_line(f);
    EXPECT_TRUE(at_end_of_line(f));
    EXPECT_TRUE(at_end_of_file(f));
}

TEST_F(TextFiles, WriteForms) {
    std::string path = (dir / "out.txt").string();
    TextFile f;
    open_for_writing(f, path);
    write_text(f, "ab", 5);
    write_text(f, "toolong", 3);  // never cut
    write_text(f, 'c', 2);
    write_integer(f, -42, 5);
    write_integer(f, 7);
    write_real(f, Real(-0.00001), 8, 4);
    write_real(f, Real(0.5), 8, 4);
    write_real(f, Real(0));
    write_line_end(f);
    close_file(f);
    EXPECT_EQ(last_io_result(), 0);
    EXPECT_EQ(contents(path), "   abtoolong c  -427 -0.0000  0.5000 0.0000000000E+00\r\n");
}

TEST_F(TextFiles, OpeningErrors) {
    make("Address.Dat", "x");
    make("twin.txt", "a");
    make("TWIN.TXT", "b");
    fs::create_directories(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zeros");
    struct Case {
        std::string name;
        int error;
    } cases[] = {
        {(dir / "Address.Dat").string(), 0},
        {(dir / "ADDRESS.DAT").string(), 0},  // a single match of another case is used
        {(dir / "Twin.Txt").string(), 2},     // two candidates: no guess
        {(dir / "missing.txt").string(), 2},
        {(dir / "nowhere" / "missing.txt").string(), 3},  // the path does not exist
        {(dir / "folder").string(), 5},                   // a directory is no text file
        {(dir / "pipe").string(), 5},   // nor a pipe: its opening or reading could wait for ever
        {(dir / "zeros").string(), 5},  // nor a device: /dev/zero would never end
    };
    for (const Case& c : cases) {
        TextFile f;
        open_for_reading(f, c.name);
        EXPECT_EQ(last_io_result(), c.error) << c.name;
        if (c.error == 0) close_file(f);
    }
    // A file without read permission, opened by an ordinary user: as root, in a child that
    // has become the user nobody, since root reads every file.
    std::string locked = make("locked.txt", "x");
    chmod(locked.c_str(), 0);
    std::string readable = make("readable.txt", "x");
    const passwd* nobody = getpwnam("nobody");
    ASSERT_TRUE(geteuid() != 0 || nobody != nullptr);
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
                               setuid(nobody->pw_uid) != 0)) {
            _exit(100);
        }
        TextFile f;
        open_for_reading(f, readable);  // the folder itself is open to the user
        if (last_io_result() != 0) _exit(101);
        close_file(f);
        open_for_reading(f, locked);
        _exit(last_io_result());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
}

// Writing and appending by name: the case rule of reading (a single file of another case is
// the one written, its name kept), and lines added in the line ends the file already has.
TEST_F(TextFiles, WritingAndAppendingByName) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // there before
        bool append;
        const char* name;  // given to the opening
        std::vector<std::pair<std::string, std::string>> after;  // every file of the folder
    } cases[] = {
        {"writing finds a name of another case", {{"log.txt", "old\r\n"}}, false, "LOG.TXT",
         {{"log.txt", "new\r\n"}}},
        {"appending finds it too", {{"log.txt", "old\r\n"}}, true, "Log.Txt",
         {{"log.txt", "old\r\nnew\r\n"}}},
        {"the exact name comes first", {{"log.txt", "a\r\n"}, {"LOG.TXT", "b\r\n"}}, true,
         "LOG.TXT", {{"LOG.TXT", "b\r\nnew\r\n"}, {"log.txt", "a\r\n"}}},
        {"two of other cases: no guess, a new file",
         {{"twin.txt", "a\r\n"}, {"TWIN.TXT", "b\r\n"}}, false, "Twin.txt",
         {{"TWIN.TXT", "b\r\n"}, {"Twin.txt", "new\r\n"}, {"twin.txt", "a\r\n"}}},
        {"a file of LF lines gets LF lines", {{"unix.txt", "one\ntwo\n"}}, true, "unix.txt",
         {{"unix.txt", "one\ntwo\nnew\n"}}},
        {"a Unix file's end-of-text mark goes first", {{"unix.txt", "one\n\x1a"}}, true,
         "unix.txt", {{"unix.txt", "one\nnew\n"}}},
        {"an empty file gets the disk's CR LF", {{"empty.txt", ""}}, true, "empty.txt",
         {{"empty.txt", "new\r\n"}}},
        {"a new file too", {}, true, "made.txt", {{"made.txt", "new\r\n"}}},
        {"writing over a Unix file starts it afresh in CR LF", {{"unix.txt", "one\n"}}, false,
         "unix.txt", {{"unix.txt", "new\r\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& [name, text] : c.files) make(name, text);
        TextFile f;
        if (c.append)
            open_for_appending(f, (dir / c.name).string());
        else
            open_for_writing(f, (dir / c.name).string());
        write_text(f, "new");
        write_line_end(f);
        close_file(f);
        EXPECT_EQ(last_io_result(), 0);
        std::vector<std::pair<std::string, std::string>> after;
        for (const auto& e : fs::directory_iterator(dir))
            after.emplace_back(e.path().filename().string(), contents(e.path().string()));
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, c.after);
    }
}

// A file that grows while it is read (a print-out onto its own input) still ends: at the size
// it had when it was opened.
TEST_F(TextFiles, AFileIsReadAsFarAsItReachedWhenOpened) {
    std::string path = make("grows.txt", "one\r\n");
    TextFile f;
    open_for_reading(f, path);
    std::ofstream(path, std::ios::binary | std::ios::app) << "two\r\n";
    std::string line;
    read_line(f, line);
    skip_line(f);
    EXPECT_EQ(line, "one");
    EXPECT_TRUE(at_end_of_file(f));
    close_file(f);
    EXPECT_EQ(last_io_result(), 0);
}

TEST_F(TextFiles, WritingToAPipeWithNoReaderFailsAtOnce) {
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    TextFile f;
    open_for_writing(f, (dir / "pipe").string());
    EXPECT_EQ(last_io_result(), 5);
}

TEST_F(TextFiles, ReopeningReadsFromTheStartAgain) {
    TextFile f;
    open_for_reading(f, make("again.txt", "first\r\nsecond\r\n"));
    std::string line;
    read_line(f, line, 80);
    skip_line(f);
    open_for_reading(f);
    read_line(f, line, 80);
    EXPECT_EQ(line, "first");
}

TEST_F(TextFiles, NamesAreCutTo79Characters) {
    TextFile f;
    open_for_reading(f, std::string(100, 'n'));
    EXPECT_EQ(std::string(f.name).size(), 79u);
    last_io_result();
}

TEST_F(TextFiles, PendingErrorStopsReadsAndWritesUntilTaken) {
    TextFile in;
    open_for_reading(in, make("p.txt", "abc 12\r\n"));
    TextFile missing;
    open_for_reading(missing, (dir / "none").string());  // error 2 now pending
    EXPECT_EQ(read_char(in), 26);                        // does nothing meanwhile
    EXPECT_EQ(last_io_result(), 2);
    EXPECT_EQ(last_io_result(), 0);  // taken once, then cleared
    EXPECT_EQ(read_char(in), 'a');   // and reading goes on where it was
}

TEST_F(TextFiles, ClosingAClosedFileIsAnError) {
    TextFile f;
    close_file(f);
    EXPECT_EQ(last_io_result(), 103);
    std::string s;
    read_line(f, s);
    EXPECT_EQ(last_io_result(), 103);
}

TEST(Checking, PendingErrorEndsTheProgramWhenCheckingIsOn) {
    EXPECT_EXIT(
        {
            set_io_checking(false);
            TextFile f;
            open_for_reading(f, "/nonexistent/file");
            set_io_checking(true);
            TextFile out;
            open_for_writing(out, "/dev/null");  // the next checked operation reports it
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(
        {
            TextFile f;
            open_for_reading(f, "/nonexistent-file-here");
        },
        ::testing::ExitedWithCode(2), "");
}

TEST(Printer, DeviceErrors) {
    fs::path dir = fs::temp_directory_path() / ("printer-" + std::to_string(getpid()));
    fs::create_directories(dir);
    set_io_checking(false);
    last_io_result();
    struct Case {
        const char* lpt1;  // nullptr: unset
        int error;
    } cases[] = {
        {nullptr, 152},             // no printer bound: not ready
        {"/nonexistent/lpt", 152},  // cannot be opened: not ready
        {"/dev/full", 159},         // no space: out of paper
    };
    for (const Case& c : cases) {
        if (c.lpt1)
            setenv("LPT1", c.lpt1, 1);
        else
            unsetenv("LPT1");
        open_printer();
        write_text(printer, "x");
        write_line_end(printer);
        EXPECT_EQ(last_io_result(), c.error) << (c.lpt1 ? c.lpt1 : "unset");
    }
    // A printer that comes on later is found; a file gets its whole lines at the next wait.
    std::string path = (dir / "printout").string();
    setenv("LPT1", path.c_str(), 1);
    write_text(printer, "one");
    write_line_end(printer);
    write_text(printer, "tw");
    EXPECT_EQ(last_io_result(), 0);
    printer_port_send_lines();
    std::ifstream in(path, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(got, "one\r\n");
    // A device that fails while it is written to: a write fault. A terminal whose other end
    // has gone answers writes with an I/O error.
    printer_port_close();
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    setenv("LPT1", ptsname(master), 1);
    write_text(printer, "a\r\n");
    EXPECT_EQ(last_io_result(), 0);
    close(master);
    write_text(printer, "b\r\n");
    EXPECT_EQ(last_io_result(), 160);
    unsetenv("LPT1");
    set_io_checking(true);
    fs::remove_all(dir);
}

TEST(Random, SequenceFromAKnownSeed) {
    set_random_seed(0);
    std::vector<int> got;
    for (int i = 0; i < 6; ++i) got.push_back(random_below(100));
    EXPECT_EQ(got, (std::vector<int>{0, 56, 29, 76, 86, 17}));
    set_random_seed(12345);
    got.clear();
    for (int i = 0; i < 5; ++i) got.push_back(random_below(6));
    EXPECT_EQ(got, (std::vector<int>{0, 3, 5, 5, 2}));
    EXPECT_EQ(random_seed(), 2721613530u);
    EXPECT_EQ(random_below(0), 0);
}

TEST(Characters, UpperCaseAndWrapping) {
    EXPECT_EQ(upper_case('a'), 'A');
    EXPECT_EQ(upper_case('z'), 'Z');
    EXPECT_EQ(upper_case('A'), 'A');
    EXPECT_EQ(upper_case('1'), '1');
    EXPECT_EQ(upper_case(char(0x82)), char(0x82));  // only a-z change
    EXPECT_EQ(add16(30000, 30000), -5536);
    EXPECT_EQ(mul16(200, 200), -25536);
    EXPECT_EQ(mul16(3000, 11), -32536);
    EXPECT_EQ(sub16(-32768, 1), 32767);
}

}  // namespace
