// End-to-end tests of `printfile`: any text file copied to the printer, a line end per line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <ostream>
#include <string>

#include "calc_support.h"
#include "terminal_session.h"

namespace {

using e2e::Key;
using e2e::TerminalSession;

// Waits for the name prompt, with the cursor where the name is echoed.
void wait_for_prompt(TerminalSession& session) {
    ASSERT_TRUE(session.wait_for_cursor(34, 15)) << session.screen_text();
}

struct PrintCase {
    const char* name;
    std::string contents;
    std::string printout;
};

void PrintTo(const PrintCase& c, std::ostream* out) {
    *out << c.name;
}

const PrintCase print_cases[] = {
    {"CrLfLines", "first line\r\nsecond line\r\n", "first line\r\nsecond line\r\n"},
    {"ALastLineWithoutALineEndGetsOne", "one\r\ntwo", "one\r\ntwo\r\n"},
    {"EmptyFilePrintsNothing", "", ""},
    {"AnEmptyLineIsOneLineEnd", "a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n"},
    {"CarriageReturnsAlone", "a\rb\r", "a\r\nb\r\n"},
    // A file with no carriage return at all is a Unix file: its line feeds end its lines.
    {"UnixLinesAreLines", "a\nb\nc\n", "a\r\nb\r\nc\r\n"},
    // With a carriage return anywhere, a line feed alone ends no line: it is printed as it stands.
    {"LineFeedsAloneInADosFileAreCharacters", "a\nb\nc\r\n", "a\nb\nc\r\n"},
    {"TabsAndFormFeedsPassUnchanged", "a\tb\fc\r\n", "a\tb\fc\r\n"},
    {"CtrlZEndsTheFile",
     "ab\r\ncd\x1a"
     "ef\r\ngh\r\n",
     "ab\r\ncd\r\n"},
    {"CodePage437CharactersPassUnchanged", "\xc9\xcd\xbb \x82t\xe9\r\n",
     "\xc9\xcd\xbb \x82t\xe9\r\n"},
};

class PrintFiles : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintFiles, ReachThePrinterLineByLine) {
    const std::filesystem::path directory =
        calc::directory_with({{"source.txt", GetParam().contents}});
    TerminalSession session("printfile", calc::with_printer(directory));
    wait_for_prompt(session);
    session.type_line("source.txt");
    ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_text();
    EXPECT_EQ(e2e::read_file(directory / "LPT1"), GetParam().printout);
    EXPECT_EQ(calc::screen(session), "") << "the screen is cleared at the end";
}

INSTANTIATE_TEST_SUITE_P(CalcPrintFile, PrintFiles, ::testing::ValuesIn(print_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CalcPrintFile, ThePromptScreen) {
    TerminalSession session("printfile");
    wait_for_prompt(session);
    EXPECT_EQ(calc::row(session, 12),
              "         This program will print out the file you ENTER here...");
    EXPECT_EQ(calc::row(session, 15), "                   FILENAME.....");
    EXPECT_EQ(session.cell(10, 12).foreground, 3);
    EXPECT_EQ(session.cell(20, 15).foreground, 3);
}

TEST(CalcPrintFile, ANameIsCutTo20Characters) {
    const std::filesystem::path directory = calc::directory_with(
        {{"abcdefghijklmnopqrst", "the twenty\r\n"}, {"abcdefghijklmnopqrstuvw", "the long\r\n"}});
    TerminalSession session("printfile", calc::with_printer(directory));
    wait_for_prompt(session);
    session.type_line("abcdefghijklmnopqrstuvw");
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(e2e::read_file(directory / "LPT1"), "the twenty\r\n");
}

TEST(CalcPrintFile, AMissingFileIsError2AndThePromptStays) {
    const std::filesystem::path directory = e2e::make_temp_dir("calc");
    TerminalSession session("printfile", calc::with_printer(directory));
    wait_for_prompt(session);
    session.type_line("nosuch.txt");
    EXPECT_EQ(session.wait_for_exit(), 2);
    EXPECT_TRUE(calc::has_runtime_error(session.screen_text(), 2));
    EXPECT_EQ(calc::row(session, 15), "                   FILENAME..... nosuch.txt");
    EXPECT_EQ(e2e::read_file(directory / "LPT1"), "");
}

TEST(CalcPrintFile, TheEmptyNamePrintsTheLinesTypedUntilCtrlZ) {
    const std::filesystem::path directory = e2e::make_temp_dir("calc");
    TerminalSession session("printfile", calc::with_printer(directory));
    wait_for_prompt(session);
    session.press(Key::enter);
    ASSERT_TRUE(session.wait_for_text_at(15, 12, "PRINTING in PROGRESS..... "));
    session.type_line("hello printer");
    session.type_line("");
    session.type_line("last line");
    session.type_line("\x1a");
    ASSERT_EQ(session.wait_for_exit(), 0) << session.screen_text();
    EXPECT_EQ(e2e::read_file(directory / "LPT1"), "hello printer\r\n\r\nlast line\r\n");
}

// A printer that fails ends the program with its code; the screen keeps the progress text.
class PrintFilePrinterFaults : public ::testing::TestWithParam<calc::PrinterFault> {};

TEST_P(PrintFilePrinterFaults, EndWithThePrintersCode) {
    TerminalSession session(
        "printfile",
        calc::with_fault(calc::directory_with({{"source.txt", "some text\r\n"}}), GetParam()));
    wait_for_prompt(session);
    session.type_line("source.txt");
    EXPECT_EQ(session.wait_for_exit(), GetParam().code);
    EXPECT_TRUE(calc::has_runtime_error(session.screen_text(), GetParam().code));
    EXPECT_NE(session.screen_text().find("PRINTING in PROGRESS"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(CalcPrintFile, PrintFilePrinterFaults,
                         ::testing::ValuesIn(calc::printer_faults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CalcPrintFile, CtrlCStopsThePrintingWithExitCode255) {
    // The printer is a pipe the test stops reading, so the printing is surely still going when
    // the break key comes, however fast the machine copies.
    std::string line(79, 'x');
    line += "\r\n";
    std::string contents;
    for (int i = 0; i < 40000; ++i) contents += line;
    const std::filesystem::path directory = calc::directory_with({{"long.txt", contents}});
    const std::filesystem::path printout = directory / "LPT1";
    ASSERT_EQ(mkfifo(printout.c_str(), 0600), 0);
    const int reader = open(printout.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    TerminalSession session("printfile", calc::with_printer(directory));
    wait_for_prompt(session);
    session.type_line("long.txt");
    // The printing has begun and waits for the printer: its pipe is full.
    ASSERT_TRUE(session.wait_until([&] {
        int held = 0;
        return ioctl(reader, FIONREAD, &held) == 0 && held > fcntl(reader, F_GETPIPE_SZ) - PIPE_BUF;
    }));
    session.press(Key::ctrl_c);
    EXPECT_EQ(session.wait_for_exit(), 255);
    std::string printed;
    char block[65536];
    for (long n; (n = read(reader, block, sizeof block)) > 0;) printed.append(block, size_t(n));
    close(reader);
    EXPECT_LT(printed.size(), contents.size()) << "the break must stop the printing";
    EXPECT_EQ(printed, contents.substr(0, printed.size())) << "what was sent stays printed";
    EXPECT_NE(session.screen_text().find("CONTROL-C to terminate."), std::string::npos)
        << "the screen is not cleared";
}

}  // namespace
