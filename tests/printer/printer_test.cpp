// End-to-end tests of the printer as printfile and the displayer drive it. A stalled printer is
// a pipe the test holds open and never reads: it fills, and then takes nothing.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "displayer_steps.h"
#include "terminal_session.h"

namespace fs = std::filesystem;
using e2e::Key;
using e2e::SessionOptions;
using e2e::TerminalSession;
using namespace std::chrono_literals;

namespace {

// Lines of one letter, far more than a pipe holds.
std::string lines_of(char letter, int count) {
    std::string text;
    for (int n = 0; n < count; ++n) text += std::string(60, letter) + "\r\n";
    return text;
}

// A printer that has stopped: the pipe's reader is open and never reads.
struct StoppedPipe {
    fs::path path;
    int reader = -1;
    explicit StoppedPipe(const fs::path& folder) : path(folder / "printer.fifo") {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~StoppedPipe() { close(reader); }
    // Full: a line (a write of up to PIPE_BUF bytes goes in whole or not at all) no longer fits.
    bool full() const {
        int held = 0;
        return ioctl(reader, FIONREAD, &held) == 0 && held > fcntl(reader, F_GETPIPE_SZ) - PIPE_BUF;
    }
};

SessionOptions in(const fs::path& folder) {
    SessionOptions options;
    options.working_directory = folder;
    return options;
}

void start_printfile(TerminalSession& s, const std::string& name) {
    ASSERT_TRUE(s.wait_for_cursor(34, 15)) << s.screen_text();
    s.type_line(name);
}

// The displayer's print-out of listing 1 (shown only, not run), up to the printer's answer.
void start_print_out(TerminalSession& s) {
    steps::choose_example(s, 1, "N");
    ASSERT_TRUE(s.wait_for_text_at(2, 2, std::string(60, 'A'))) << s.screen_text();
    s.press(Key::escape);
    steps::expect_print_question(s);
    s.type("Y");
}

// What a printer that stops taking data does to each program: Ctrl-C ends it as at any other
// wait, and after the time-out it is a printer that is not ready. Each case prints a file far
// larger than the pipe holds, in a folder of its own.
class StalledPrinter : public ::testing::Test {
  protected:
    const fs::path folder = e2e::make_temp_dir("stalled");
    StoppedPipe printer{folder};
    std::unique_ptr<TerminalSession> session;

    // printfile with that file given, or the displayer printing listing 1.
    TerminalSession& start(const std::string& program) {
        bool printfile = program == "printfile";
        e2e::write_file(folder / (printfile ? "long.txt" : "EXAM01.PAS"), lines_of('A', 3000));
        SessionOptions options = in(folder);
        options.printer = printer.path;
        session = std::make_unique<TerminalSession>(program, options);
        if (printfile) {
            start_printfile(*session, "long.txt");
        } else {
            start_print_out(*session);
        }
        return *session;
    }
};

TEST_F(StalledPrinter, PrintfileEndsOnCtrlC) {
    TerminalSession& s = start("printfile");
    ASSERT_TRUE(s.wait_for_text("CONTROL-C to terminate.")) << s.screen_text();
    ASSERT_TRUE(s.wait_until([&] { return printer.full(); }));
    s.press(Key::ctrl_c);
    EXPECT_EQ(s.wait_for_exit(), 255) << s.screen_text();
    EXPECT_NE(s.screen_text().find("^C"), std::string::npos) << s.screen_text();
}

TEST_F(StalledPrinter, PrintfileTimesOutAsNotReady) {
    TerminalSession& s = start("printfile");
    EXPECT_EQ(s.wait_for_exit(30000ms), 152) << s.screen_text();
    EXPECT_NE(s.screen_text().find("Runtime error 152 at "), std::string::npos) << s.screen_text();
}

TEST_F(StalledPrinter, DisplayerPrintOutEndsOnCtrlC) {
    TerminalSession& s = start("displayer");
    ASSERT_TRUE(s.wait_until([&] { return printer.full(); }));
    s.press(Key::ctrl_c);
    EXPECT_EQ(s.wait_for_exit(), 255) << s.screen_text();
}

// The print-out stops with the warning beep, as for any printer failing part way, and the
// menu comes back.
TEST_F(StalledPrinter, DisplayerPrintOutTimesOutAndCarriesOn) {
    TerminalSession& s = start("displayer");
    ASSERT_TRUE(s.wait_for_text_at(22, 20, "    Choice :  [  ]", 30000ms)) << s.screen_text();
    steps::exit_from_menu(s);
}

// Two print-outs at once into one printer file: every line arrives whole.
TEST(PrinterFile, TwoPrintOutsAtOnceNeverMixTheirLines) {
    const fs::path folder = e2e::make_temp_dir("two");
    constexpr int count = 5000;
    e2e::write_file(folder / "a.txt", lines_of('A', count));
    e2e::write_file(folder / "b.txt", lines_of('B', count));
    SessionOptions options = in(folder);
    options.printer = folder / "printout";
    TerminalSession first("printfile", options);
    TerminalSession second("printfile", options);
    start_printfile(first, "a.txt");
    start_printfile(second, "b.txt");
    EXPECT_EQ(first.wait_for_exit(20000ms), 0);
    EXPECT_EQ(second.wait_for_exit(20000ms), 0);
    std::istringstream printed(e2e::read_file(options.printer));
    int as = 0, bs = 0, mixed = 0;
    for (std::string line; std::getline(printed, line);) {
        if (line == std::string(60, 'A') + "\r")
            ++as;
        else if (line == std::string(60, 'B') + "\r")
            ++bs;
        else
            ++mixed;
    }
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(as, count);
    EXPECT_EQ(bs, count);
}

// LPT1 naming the file being printed: what the file held when it was opened is printed once
// after it, and the program ends.
TEST(PrinterFile, PrintingOntoItsOwnInputEnds) {
    const fs::path folder = e2e::make_temp_dir("own-input");
    e2e::write_file(folder / "source.txt", "one\r\ntwo\n");
    SessionOptions options = in(folder);
    options.printer = folder / "source.txt";
    TerminalSession s("printfile", options);
    start_printfile(s, "source.txt");
    EXPECT_EQ(s.wait_for_exit(), 0) << s.screen_text();
    EXPECT_EQ(e2e::read_file(folder / "source.txt"), "one\r\ntwo\none\r\ntwo\n\r\n");
}

// A relative LPT1 is a file of the folder the user started in, even when the displayer goes
// to its own folder for the disk.
TEST(PrinterFile, RelativeNameIsTakenWhereTheUserStarted) {
    const fs::path folder = e2e::make_temp_dir("relative");
    SessionOptions options = in(folder);
    options.environment = {{"LPT1", "printout.txt"}};
    TerminalSession s(std::string(DISK_DIR) + "/displayer", options);
    steps::choose_example(s, 1, "N");
    s.press(Key::escape);
    steps::expect_print_question(s);
    s.type("Y");
    steps::exit_from_menu(s);
    const std::string listing = e2e::read_file(fs::path(DISK_DIR) / "EXAM01.PAS");
    const std::string first_line = listing.substr(0, listing.find('\r'));
    EXPECT_NE(e2e::read_file(folder / "printout.txt").find(first_line), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::path(DISK_DIR) / "printout.txt"));
}

}  // namespace

namespace {

// A printer file whose last lines cannot be written (a file size limit: the write fails with
// EFBIG) is a printer fault at the end, never a success.
TEST(PrinterFile, AFailureAtTheEndIsNoSuccess) {
    const fs::path folder = e2e::make_temp_dir("file-limit");
    e2e::write_file(folder / "source.txt", lines_of('A', 100));  // 6200 bytes, one run
    SessionOptions options = in(folder);
    options.printer = folder / "printout";
    options.arguments = {"-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\"",
                         e2e::program_path("printfile").string()};
    e2e::PipeResult r = e2e::run_with_pipes("/bin/sh", "source.txt\n", options);
    EXPECT_EQ(r.exit_code, 162) << r.output << r.errors;
    EXPECT_NE(r.errors.find("printfile: the printer failed at the end: error 162"),
              std::string::npos)
        << r.errors;
}

}  // namespace
