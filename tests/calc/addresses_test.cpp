// End-to-end tests of `addresses`: the records of "Address.Dat" on the screen or the printer.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "calc_support.h"
#include "terminal_session.h"

namespace {

using e2e::Key;
using e2e::TerminalSession;

// Drives `addresses` through its dialogue and checks where the records go: to the screen, or to
// the file "LPT1" that stands in for the printer. The tests wait for the cursor at column 42, row
// 14 before answering the first question, and in printer mode at column 52, row 22 before
// confirming. Output is read after the exit, when the listing is complete. Parameterised cases
// vary the address file and the printer's faults; single tests cover refused answers, file name
// case, the file in DISK_DIR and a missing file.
const char two_records[] =
    "Ann Example\r\n1 First Street, Testville\r\n01632 960 001\r\n"
    "Bob Sample\r\n2 Second Avenue, Mocktown\r\n01632 960 002\r\n";

// Builds one record as the printer gets it, closed by an empty line. An empty field still leaves
// its label and the blank after the colon, so printed("", "", "") is three bare labels and not an
// empty string.
std::string printed(const char* name, const char* address, const char* phone) {
    return std::string(" NAME : ") + name + "\r\n ADDRESS : " + address + "\r\n PHONE : " + phone +
           "\r\n\r\n";
}

// Waits for the question, with the cursor where the answer is echoed.
void wait_for_question(TerminalSession& session) {
    // ASSERT_TRUE needs a function that returns void, and its failure leaves this helper only; the
    // calling test goes on with its next line.
    ASSERT_TRUE(session.wait_for_cursor(42, 14)) << session.screen_text();
}

// The expected rows follow from the scrolling: the first line is written on row 25 and eight line
// ends lift it to row 17, while the question moves from row 14 to row 6. The second record starts
// four rows below the first, on row 21.
TEST(CalcAddresses, ScreenModeListsTheRecordsRisingFromTheBottom) {
    TerminalSession session(
        "addresses", calc::in_directory(calc::directory_with({{"Address.Dat", two_records}})));
    wait_for_question(session);
    EXPECT_EQ(calc::row(session, 2),
              "    This program will print the Names, Addresses and Phone Numbers");
    EXPECT_EQ(calc::row(session, 3), "             of people entered into the file 'ADDRESS.DAT'.");
    EXPECT_EQ(calc::row(session, 13), "         Do you want the information sent");
    EXPECT_EQ(calc::row(session, 14), "         to the screen or the printer ?");
    EXPECT_EQ(calc::row(session, 16), "         'S' - Screen,    'P' - Printer.");
    // The first letter of the introduction is sampled for the plain colours, 7 on 0.
    EXPECT_EQ(session.cell(5, 2).foreground, 7);
    EXPECT_EQ(session.cell(5, 2).background, 0);

    session.type_line("s");
    ASSERT_EQ(session.wait_for_exit(), 0);
    // Eight lines written from row 25 scroll everything up by eight rows.
    EXPECT_EQ(calc::row(session, 5), "         Do you want the information sent");
    EXPECT_EQ(calc::row(session, 6), "         to the screen or the printer ?  s");
    EXPECT_EQ(calc::row(session, 17), " NAME : Ann Example");
    EXPECT_EQ(calc::row(session, 18), " ADDRESS : 1 First Street, Testville");
    EXPECT_EQ(calc::row(session, 19), " PHONE : 01632 960 001");
    EXPECT_EQ(calc::row(session, 20), "");
    EXPECT_EQ(calc::row(session, 21), " NAME : Bob Sample");
    EXPECT_EQ(calc::row(session, 22), " ADDRESS : 2 Second Avenue, Mocktown");
    EXPECT_EQ(calc::row(session, 23), " PHONE : 01632 960 002");
}

// Typing the whole word "printer" also shows that the first letter decides and that a small one
// will do.
TEST(CalcAddresses, PrinterModeWarnsThenPrintsAndWritesNothingOnTheScreen) {
    const std::filesystem::path directory = calc::directory_with({{"Address.Dat", two_records}});
    TerminalSession session("addresses", calc::with_printer(directory));
    wait_for_question(session);
    session.type_line("printer");
    // Column 52 is just after the last dot of the prompt on row 22, so the program is waiting for
    // the answer and the warning is already on the screen.
    ASSERT_TRUE(session.wait_for_cursor(52, 22)) << session.screen_text();
    EXPECT_EQ(calc::row(session, 24), "                   MAKE SURE THE PRINTER IS TURNED ON !");
    EXPECT_EQ(calc::row(session, 22), "                       Press ENTER when ready .....");
    // The two samples are the first letters of the warning and of the prompt: both have colour 10,
    // but only the warning blinks.
    const e2e::Cell warning = session.cell(20, 24);
    EXPECT_EQ(warning.foreground, 10);
    EXPECT_TRUE(warning.blink);
    const e2e::Cell prompt = session.cell(24, 22);
    EXPECT_EQ(prompt.foreground, 10);
    EXPECT_FALSE(prompt.blink);

    // ENTER alone is the answer; the skip of the rest of its line takes one more.
    session.press(Key::enter);
    session.press(Key::enter);
    ASSERT_EQ(session.wait_for_exit(), 0);

    EXPECT_EQ(e2e::read_file(directory / "LPT1"),
              printed("Ann Example", "1 First Street, Testville", "01632 960 001") +
                  printed("Bob Sample", "2 Second Avenue, Mocktown", "01632 960 002"));
    // The records must not show on the screen as well, and the warning still on row 24 proves that
    // nothing has scrolled.
    EXPECT_EQ(session.screen_text().find("NAME :"), std::string::npos);
    EXPECT_EQ(calc::row(session, 24), "                   MAKE SURE THE PRINTER IS TURNED ON !");
}

// What the printer receives for a given file: the fields cut to 20, 60 and 20 characters, a
// record cut short read with empty fields, and nothing after a Ctrl-Z.
struct FileCase {
    const char* name;
    std::string contents;
    // The complete expected contents of "LPT1", not an extract; an empty string means that no
    // record is printed.
    std::string printout;
};

void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.name;
}

// The cut drops the rest of the line, so the next field still starts on its own line: "Bartholomew
// Fenwick-" is exactly 20 characters, and the address follows whole up to its 60th. One extra CR
// LF after a full record counts as an empty name and so starts another record. The literals are
// split after \x1a because the A of "Ann" or the B of "Bob" would otherwise be read as more hex
// digits.
const FileCase file_cases[] = {
    {"LongFieldsAreCut",
     "Bartholomew Fenwick-Ashcombe\r\n" +
         std::string("Flat 7, Canal Wharf, 118 Towpath Street, Middlecombe, West Riding, York") +
         "\r\n01632 960 382 extension 12\r\n",
     printed("Bartholomew Fenwick-", "Flat 7, Canal Wharf, 118 Towpath Street, Middlecombe, West R",
             "01632 960 382 extens")},
    {"EmptyFileWritesNoRecord", "", ""},
    {"CtrlZFirstWritesNoRecord",
     "\x1a"
     "Ann\r\nStreet\r\n123\r\n",
     ""},
    {"NothingAfterCtrlZ",
     "Ann\r\nStreet\r\n123\r\n\x1a"
     "Bob\r\nRoad\r\n456\r\n",
     printed("Ann", "Street", "123")},
    {"AnEmptyLastLineIsOneMoreRecord", "Ann\r\nStreet\r\n123\r\n\r\n",
     printed("Ann", "Street", "123") + printed("", "", "")},
    {"ARecordCutShortHasEmptyFields", "Ann\r\nStreet\r\n123\r\nBob\r\n",
     printed("Ann", "Street", "123") + printed("Bob", "", "")},
    {"ACarriageReturnAloneEndsALine", "Ann\rStreet\r123\r", printed("Ann", "Street", "123")},
};

class AddressFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(AddressFiles, PrintTheRecordsAsRead) {
    const std::filesystem::path directory =
        calc::directory_with({{"Address.Dat", GetParam().contents}});
    TerminalSession session("addresses", calc::with_printer(directory));
    wait_for_question(session);
    session.type_line("P");
    ASSERT_TRUE(session.wait_for_cursor(52, 22));
    // The letter is the answer and the ENTER after it ends the line, so one ENTER is enough here,
    // unlike the answer of ENTER alone.
    session.type_line("y");
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(e2e::read_file(directory / "LPT1"), GetParam().printout);
}

INSTANTIATE_TEST_SUITE_P(CalcAddresses, AddressFiles, ::testing::ValuesIn(file_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CalcAddresses, RefusedAnswersAskAgain) {
    TerminalSession session(
        "addresses", calc::in_directory(calc::directory_with({{"Address.Dat", two_records}})));
    wait_for_question(session);
    // A blank before the letter: the first character is the blank, which is refused.
    session.type(" S");
    // Waiting for the echo first makes sure that there is something on the screen for the refusal
    // to wipe out.
    ASSERT_TRUE(session.wait_for_text_at(42, 14, " S"));
    session.press(Key::enter);
    // The question fills columns 10 to 39 and the six blanks reach column 45, so this matches only
    // when the refused " S" in columns 42 and 43 is gone.
    ASSERT_TRUE(session.wait_for_text_at(10, 14, "to the screen or the printer ?      "));
    ASSERT_TRUE(session.wait_for_cursor(42, 14));

    session.type_line("Screen");
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_NE(session.screen_text().find(" NAME : Bob Sample"), std::string::npos);
}

// The file is stored in capitals here and as "Address.Dat" in the other tests; both spellings must
// be found, also where the file system tells them apart.
TEST(CalcAddresses, FindsTheFileWhateverTheCaseOfItsName) {
    TerminalSession session(
        "addresses", calc::in_directory(calc::directory_with({{"ADDRESS.DAT", two_records}})));
    wait_for_question(session);
    session.type_line("s");
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(calc::row(session, 21), " NAME : Bob Sample");
}

TEST(CalcAddresses, TheDisksOwnFileListsEveryRecord) {
    // Run in a copy, so that the test leaves the disk as it found it.
    const std::filesystem::path directory = e2e::make_temp_dir("calc");
    std::filesystem::copy_file(std::filesystem::path(DISK_DIR) / "Address.Dat",
                               directory / "Address.Dat");
    TerminalSession session("addresses", calc::with_printer(directory));
    wait_for_question(session);
    session.type_line("p");
    ASSERT_TRUE(session.wait_for_cursor(52, 22));
    session.type_line("ok");
    ASSERT_EQ(session.wait_for_exit(), 0);
    const std::string printout = e2e::read_file(directory / "LPT1");
    EXPECT_NE(printout.find(" NAME : Margaret Ellsworthy\r\n"), std::string::npos) << printout;
    // The line end directly after the hyphen, the 20th character, shows that the name was cut; the
    // address below is checked in the same way at 60 characters.
    EXPECT_NE(printout.find(" NAME : Bartholomew Fenwick-\r\n"), std::string::npos);
    EXPECT_NE(printout.find(" ADDRESS : Flat 7, Canal Wharf, 118 Towpath Street, Middlecombe, "
                            "West R\r\n"),
              std::string::npos);
    // Ending on a full record and its empty line shows that the listing ran to the end without an
    // extra empty record.
    EXPECT_TRUE(printout.ends_with(" PHONE : 01632 960 047\r\n\r\n"));
}

TEST(CalcAddresses, AMissingFileIsError2BeforeAnythingIsShown) {
    TerminalSession session("addresses");
    EXPECT_EQ(session.wait_for_exit(), 2);
    EXPECT_TRUE(calc::has_runtime_error(session.screen_text(), 2));
    EXPECT_EQ(session.screen_text().find("This program"), std::string::npos);
}

class AddressPrinterFaults : public ::testing::TestWithParam<calc::PrinterFault> {};

// The question and the warning must still appear with a faulty printer: the error may come only
// after the confirmation. The code, 152 or 159, is expected twice, as the exit code and in the
// report on the screen.
TEST_P(AddressPrinterFaults, EndWithThePrintersCode) {
    TerminalSession session(
        "addresses",
        calc::with_fault(calc::directory_with({{"Address.Dat", two_records}}), GetParam()));
    wait_for_question(session);
    session.type_line("p");
    ASSERT_TRUE(session.wait_for_cursor(52, 22));
    session.type_line("y");
    EXPECT_EQ(session.wait_for_exit(), GetParam().code);
    EXPECT_TRUE(calc::has_runtime_error(session.screen_text(), GetParam().code));
}

INSTANTIATE_TEST_SUITE_P(CalcAddresses, AddressPrinterFaults,
                         ::testing::ValuesIn(calc::printer_faults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
