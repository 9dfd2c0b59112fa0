// End-to-end tests of the displayer: it runs in an 80 x 25 pseudo-terminal in a folder of its
// own holding test listings (EXAMnn.PAS) and a stand-in example program, and the screen is read
// back through the terminal emulator. Screen places are 1-based (column, row).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "terminal_session.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// options_in puts this clock into its sessions, so the date line on the menu is the same on
// whatever day the tests run. A test that wants another day overwrites fake_time before it builds
// its Displayer.
constexpr const char* monday_7_march_1988 = "1988-03-07 10:00:00";

// Where the displayer puts things, as screen places.
constexpr int choice_prompt_column = 22;  // the main window's text column 5
// The main window's frame starts at column 17, row 4, so its text column 5 and text row 16 are
// screen place 22,20. The choice prompt and the Display & Run question both stand here, one
// written over the other.
constexpr int choice_prompt_row = 20;
// The trailing blanks are part of the match. They reach column 46 and so cover the brackets of the
// run question, which end at column 45; a prompt drawn over without clearing them would not match.
// The first blank in the brackets is the 16th character, at column 22 + 15 = 37, where expect_menu
// wants the cursor.
const std::string choice_prompt = "    Choice :  [  ]       ";
// The blank between the brackets is the 23rd character, so the cursor belongs at column 22 + 22 =
// 44.
const std::string run_question = "Display & Run (Y/N)? [ ]  ";
// Character 25 is the down arrow of code page 437, the same numbering that gives the frame
// characters 186 to 205 used further down. It is added as a char because it is a control code in
// ASCII.
const std::string key_help_text =
    std::string("F1 - HELP      ESC - Escape      PgUp / PgDn     ") + char(25) + " - 1 Line";
// Shown from column 13, its answer blank is the 51st character, hence the cursor at column 63 in
// expect_print_question.
const std::string print_question = "Do you require a PRINT-OUT of the program? (Y/N) [ ]";
const std::string printer_message = "Your PRINTER is NOT turned on !";
const std::string absent_message = "This program is NOT present on this disk";
const std::string return_prompt = "Press any key to return to MENU....";

// The number is padded to two digits: 5 with "PAS" gives EXAM05.PAS. The extension is passed
// without its dot.
std::string example_name(int number, const char* extension) {
    char name[16];
    std::snprintf(name, sizeof name, "EXAM%02d.%s", number, extension);
    return name;
}

// Every line gets a line end, the last one too, so a listing without a final line end has to be
// written out by hand, as one of the listing cases does.
std::string crlf_text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Lines "Line 001 ..." to "Line nnn ...", each telling its own number.
std::vector<std::string> numbered_lines(int count) {
    // Line n is at index n - 1. Up to 999 each line is 28 characters long, well within the 77
    // columns of the text area, so a page of them has one row per line unless a test puts longer
    // lines in.
    std::vector<std::string> lines;
    for (int n = 1; n <= count; ++n) {
        char line[64];
        std::snprintf(line, sizeof line, "Line %03d of the test listing", n);
        lines.push_back(line);
    }
    return lines;
}

std::string blanks(int count) {
    return std::string(size_t(count), ' ');
}

// resize cuts as well as fills: a text longer than width loses its tail.
std::string padded(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

// A folder laid out as the disk is: listings and example programs by number.
struct DiskFolder {
    // The folder is made as the object is constructed, so a DiskFolder has to come before the
    // options and the Displayer that use its path. Tests that loop over cases build a new one each
    // time round, and no listing or print-out is carried from one case to the next.
    fs::path directory = make_temp_dir("displayer");

    void add_listing(int number, const std::string& contents) const {
        write_file(directory / example_name(number, "PAS"), contents);
    }
    // The program is a link to the fixture example under the disk's naming. create_symlink throws
    // if the name is already there, so a number can be added once per folder. Leaving this call
    // out is how a test gets a missing program.
    void add_example(int number) const {
        fs::create_symlink(FIXTURE_EXAMPLE, directory / example_name(number, "EXE"));
    }
};

// Printer and audio file are left at their defaults; tests that need them set them on the returned
// copy before starting the displayer.
SessionOptions options_in(const DiskFolder& folder) {
    SessionOptions options;
    options.working_directory = folder.directory;
    options.fake_time = monday_7_march_1988;
    return options;
}

// Drives one running displayer by screen states: each expect_ method waits for a state, and the
// choose methods wait for theirs before typing. The ASSERT macros need void methods and, on
// failure, leave just the method they stand in, so a test that must stop there wraps the call in
// ASSERT_NO_FATAL_FAILURE.
class Displayer {
  public:
    explicit Displayer(const SessionOptions& options) : session("displayer", options) {}

    // The prompt's text alone does not show that the menu is ready to take a choice. The cursor
    // must also stand in the brackets, at column 37, which rules out a screen still being drawn
    // elsewhere.
    void expect_menu() {
        ASSERT_TRUE(
            session.wait_for_text_at(choice_prompt_column, choice_prompt_row, choice_prompt))
            << screen();
        ASSERT_TRUE(session.wait_for_cursor(37, 20)) << screen();
    }
    // Types a choice at the menu; for an example, answers the Display & Run question too.
    void choose(const std::string& choice) {
        // Waiting first keeps the typed number from landing in whatever screen came before the
        // menu.
        expect_menu();
        session.type_line(choice);
    }
    // The answer goes in with type, not type_line, since the question takes a single key. An Enter
    // sent after it would be read by the next screen.
    void choose_example(int number, const std::string& run_answer) {
        choose(std::to_string(number));
        expect_run_question();
        session.type(run_answer);
    }
    void expect_run_question() {
        ASSERT_TRUE(session.wait_for_text_at(choice_prompt_column, choice_prompt_row, run_question))
            << screen();
        ASSERT_TRUE(session.wait_for_cursor(44, 20)) << screen();
    }
    void expect_key_help() {
        ASSERT_TRUE(session.wait_for_text_at(8, 24, key_help_text)) << screen();
    }
    void expect_print_question() {
        ASSERT_TRUE(session.wait_for_text_at(13, 24, print_question)) << screen();
        ASSERT_TRUE(session.wait_for_cursor(63, 24)) << screen();
    }
    // The viewer's text area holds these rows (the rest blank); waits until it does.
    void expect_page(const std::vector<std::string>& rows) {
        // The text area is columns 2 to 78 and rows 2 to 24, inside the listing window's frame.
        // Page row 1 is therefore screen row 2, and substr(1, 77) drops the frame column on the
        // left. Rows past the end of the wanted list must be blank, which catches text left over
        // from an earlier page.
        auto matches = [&] {
            for (int row = 1; row <= 23; ++row) {
                const std::string want =
                    padded(row <= int(rows.size()) ? rows[size_t(row - 1)] : "", 77);
                if (session.row_text(row + 1).substr(1, 77) != want) return false;
            }
            return true;
        };
        ASSERT_TRUE(session.wait_until(matches)) << screen();
    }
    // It waits for the menu through choose, so it can be called straight after the last key of a
    // test. The exit status must be 0.
    void exit_from_menu() {
        choose("99");
        EXPECT_EQ(session.wait_for_exit(), 0) << screen();
    }
    std::string screen() const { return "screen:\n" + session.screen_text(); }

    // Public, since tests type keys and read single cells directly. The constructor starts the
    // displayer, so the options must be complete by then.
    TerminalSession session;
};

// The page whose first row shows line `first` of a listing of `count` numbered lines.
std::vector<std::string> numbered_page(int first, int count) {
    const std::vector<std::string> lines = numbered_lines(count);
    std::vector<std::string> rows;
    for (int n = first; n < first + 23; ++n)
        rows.push_back(n >= 1 && n <= count ? lines[n - 1] : "");
    return rows;
}

bool near(int measured, int wanted, double tolerance) {
    return std::abs(measured - wanted) <= tolerance * wanted;
}

// True when the recording holds these tones, one after another, each about as long as given.
bool holds_tones(const std::vector<Tone>& recorded, const std::vector<Tone>& wanted) {
    // Tries every starting place in the recording, so other tones may come before or after, but
    // none between the wanted ones. The bound is written as a sum because the sizes are unsigned:
    // recorded.size() - wanted.size() would wrap round for a recording shorter than the wanted
    // list.
    for (size_t start = 0; start + wanted.size() <= recorded.size(); ++start) {
        bool all = true;
        for (size_t n = 0; n < wanted.size() && all; ++n) {
            const Tone& tone = recorded[start + n];
            all = near(tone.frequency, wanted[n].frequency, 0.03) &&
                  near(tone.milliseconds, wanted[n].milliseconds, 0.3);
        }
        if (all) return true;
    }
    return false;
}

std::string describe(const std::vector<Tone>& tones) {
    std::string text;
    for (const Tone& tone : tones)
        text += std::to_string(tone.frequency) + "Hz/" + std::to_string(tone.milliseconds) + "ms ";
    return text;
}

// ---------------------------------------------------------------------------------------------
// Main menu and command loop

struct ExpectedCell {
    uint8_t character = ' ';
    int foreground = 7;
    int background = 0;
};

// A model of the screen, drawn the way the displayer's windows are and then compared with the real
// one. It starts as light grey blanks on black, so a place that a test doesn't draw must be black.
// Later calls overwrite earlier ones: frame fills its inside with blanks, so it has to come before
// the texts in it.
struct ExpectedScreen {
    ExpectedCell cells[25][80];

    // Draws a double-line box in code page 437: corners 201, 187, 200 and 188, edges 205 across
    // and 186 down. The border takes background and the inside takes text_background. All four
    // sides are included, so a frame from 17 to 62 has text room from 18 to 61.
    void frame(int left, int top, int right, int bottom, int colour, int background,
               int text_background) {
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column) {
                const bool edge_row = row == top || row == bottom;
                const bool edge_column = column == left || column == right;
                uint8_t character = ' ';
                if (edge_row && edge_column)
                    character =
                        row == top ? (column == left ? 201 : 187) : (column == left ? 200 : 188);
                else if (edge_row)
                    character = 205;
                else if (edge_column)
                    character = 186;
                const bool inside = !edge_row && !edge_column;
                at(column, row) = {character, colour, inside ? text_background : background};
            }
    }
    // Sets character and foreground and leaves the background that frame put there, which is why
    // no background is passed. There is no wrapping, so the text must end by column 80.
    void text(int column, int row, int colour, const std::string& text) {
        for (size_t n = 0; n < text.size(); ++n) {
            ExpectedCell& cell = at(column + int(n), row);
            cell.character = uint8_t(text[n]);
            cell.foreground = colour;
        }
    }
    // Turns 1-based screen places into array indexes: column 80, row 25 is cells[24][79]. Neither
    // number is checked.
    ExpectedCell& at(int column, int row) { return cells[row - 1][column - 1]; }

    // Every cell's character and background, and the colour of every visible character.
    void compare_with(const TerminalSession& session) const {
        int differences = 0;
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) {
                const ExpectedCell& want = cells[row - 1][column - 1];
                const Cell got = session.cell(column, row);
                // The foreground of a blank can't be seen, so it is not compared; its background
                // is. A blinking cell counts as different even when all else agrees.
                const bool same = got.character == want.character &&
                                  got.background == want.background && !got.blink &&
                                  (want.character == ' ' || got.foreground == want.foreground);
                // The counter goes up for every differing cell, while details are given for the
                // first ten. A window drawn one column off would otherwise report hundreds of
                // cells; the total still shows in the check after the loop.
                if (!same && ++differences <= 10)
                    ADD_FAILURE() << "cell " << column << "," << row << ": got "
                                  << int(got.character) << " " << got.foreground << "/"
                                  << got.background << ", want " << int(want.character) << " "
                                  << want.foreground << "/" << want.background;
            }
        EXPECT_EQ(differences, 0) << "screen:\n" << session.screen_text();
    }
};

// compare_with looks at the screen once and does not wait, so expect_menu has to come first. The
// frames end at column 79, which leaves column 80 to be checked as black and blank.
TEST(MainMenu, ThreeWindowsCellForCell) {
    DiskFolder folder;
    Displayer displayer(options_in(folder));
    displayer.expect_menu();

    ExpectedScreen menu;
    menu.frame(1, 1, 79, 3, 1, 7, 7);
    menu.text(61, 2, 11, "Mon 7 Mar 1988");
    menu.text(22, 2, 9, "KALDOVERANTH PROGRAM DISPLAYER");
    menu.text(5, 2, 11, "MAIN MENU");
    menu.frame(1, 23, 79, 25, 1, 7, 7);
    menu.text(3, 24, 14, "90-Help   91-Notice");
    menu.text(33, 24, 11, "Select by number.");
    menu.text(60, 24, 14, "92-List   99-Exit");
    menu.frame(17, 4, 62, 22, 15, 0, 0);
    const struct {
        int row;
        const char* text;
    } lines[] = {
        {2, "This program will display"},
        {3, "and / or run the program"},
        {4, "entered below.  A list of"},
        {5, "all programs is given once"},
        {6, "92 is entered."},
        {8, "Enter the following :"},
        {10, "1. The program number."},
        {11, "2. Whether you want display"},
        {12, "   only, or both display and"},
        {13, "   execution."},
    };
    // The rows in the table count from the window's top frame at screen row 4, so row 2 is shown
    // on screen row 6 and row 13 on row 17.
    for (const auto& line : lines) menu.text(22, line.row + 4, 15, line.text);
    menu.text(22, 20, 4, choice_prompt);

    menu.compare_with(displayer.session);
    EXPECT_EQ(displayer.session.cursor_column(), 37);
    EXPECT_EQ(displayer.session.cursor_row(), 20);
    displayer.exit_from_menu();
}

TEST(MainMenu, DateLineFromTheClock) {
    const struct {
        const char* clock;
        const char* date_line;
    } cases[] = {
        {"1988-03-07 10:00:00", "Mon 7 Mar 1988"},
        {"1999-12-25 23:30:00", "Sat 25 Dec 1999"},
    };
    for (const auto& c : cases) {
        DiskFolder folder;
        SessionOptions options = options_in(folder);
        options.fake_time = c.clock;
        Displayer displayer(options);
        displayer.expect_menu();
        // The two added blanks show that nothing follows the year. A one-digit day has neither a
        // zero nor a blank before it, so the line is 14 characters long for 7 March and 15 for 25
        // December.
        EXPECT_TRUE(displayer.session.wait_for_text_at(61, 2, std::string(c.date_line) + "  "))
            << c.clock << "\n"
            << displayer.screen();
        EXPECT_EQ(displayer.session.cell(61, 2).foreground, 11);
        displayer.exit_from_menu();
    }
}

TEST(MainMenu, NinetyNineEndsAtOnceOnABlackScreen) {
    DiskFolder folder;
    folder.add_listing(1, "a disk here: no word of where the disk was looked for\r\n");
    Displayer displayer(options_in(folder));
    displayer.choose("99");
    EXPECT_EQ(displayer.session.wait_for_exit(), 0);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(displayer.session.row_text(row), blanks(80));
    // The output is searched rather than the screen, because a question shown for a moment and
    // then cleared would leave no trace on the final screen. 99 has to end the program without
    // asking it.
    EXPECT_EQ(displayer.session.output().find("Display & Run"), std::string::npos);
}

// Choices that dispatch nothing: after the Display & Run question the menu simply comes back.
class ChoiceThatDispatchesNothing : public ::testing::TestWithParam<const char*> {};

// Listing 27 is put on the disk so that a displayer which did open number 27 would show its text;
// with no such file, a wrong dispatch would be harder to tell from a right one.
TEST_P(ChoiceThatDispatchesNothing, AsksTheRunQuestionAndDrawsTheMenuAgain) {
    DiskFolder folder;
    folder.add_listing(27, crlf_text({"must never be shown"}));
    Displayer displayer(options_in(folder));
    displayer.choose(GetParam());
    displayer.expect_run_question();
    EXPECT_EQ(displayer.session.cell(22, 20).foreground, 4);
    displayer.session.type("x7");  // refused without a sign
    // The question is on the screen before and after the refused keys, so looking for it at once
    // would prove nothing. Waiting until the displayer asks for input again makes sure that x and
    // 7 have been read.
    ASSERT_TRUE(displayer.session.wait_for_input());
    displayer.expect_run_question();
    displayer.session.type("n");
    displayer.expect_menu();
    displayer.exit_from_menu();
    const std::string output = displayer.session.output();
    EXPECT_EQ(output.find("must never"), std::string::npos);
    EXPECT_EQ(output.find("PRINT-OUT"), std::string::npos);
}

// The values lie beside the limits: 0 and -5 below the programs, 27 above the highest, 89 and 93
// on either side of 90 to 92, and 98 and 100 on either side of 99.
INSTANTIATE_TEST_SUITE_P(Numbers, ChoiceThatDispatchesNothing,
                         ::testing::Values("0", "-5", "27", "89", "93", "98", "100"));

// Not a number: the menu comes back at once, without the question and without an error.
TEST(MainMenu, ChoiceThatIsNotANumberBringsTheMenuBack) {
    for (const char* typed : {"abc", "7x", "99999999999"}) {
        DiskFolder folder;
        // Listing 7 is there for the choice "7x": if the leading digit were taken and the rest
        // dropped, the question and this text would turn up in the output.
        folder.add_listing(7, crlf_text({"must never be shown"}));
        Displayer displayer(options_in(folder));
        displayer.choose(typed);
        displayer.expect_menu();
        displayer.exit_from_menu();
        const std::string output = displayer.session.output();
        EXPECT_EQ(output.find("Display & Run"), std::string::npos) << typed;
        EXPECT_EQ(output.find("must never"), std::string::npos) << typed;
    }
}

// 65626 keeps its low 16 bits: 90.
class HelpChoice : public ::testing::TestWithParam<const char*> {};

TEST_P(HelpChoice, ShowsTheHelpScreenUntilAnyKey) {
    DiskFolder folder;
    Displayer displayer(options_in(folder));
    displayer.choose(GetParam());
    TerminalSession& session = displayer.session;
    ASSERT_TRUE(session.wait_for_text_at(33, 6, "HELP")) << displayer.screen();

    ExpectedScreen help;
    // The help window is the only thing drawn in the model, so any cell of the main menu still
    // showing outside columns 10 to 70 or rows 5 to 21 counts as a difference.
    help.frame(10, 5, 70, 21, 15, 0, 0);
    help.text(33, 6, 15, "HELP");
    help.text(33, 7, 15, "----");
    help.text(13, 9, 14, "COMMAND                             OPERATION");
    // Characters 27 and 217 are a left arrow and a lower right corner in code page 437, together
    // the sign of the Enter key. The empty std::string makes the additions join characters instead
    // of adding numbers.
    help.text(15, 11, 11, std::string() + char(27) + char(217) + "       : Enters your selection.");
    help.text(12, 12, 11, "CHOICE [ ]  : Enter the number of your choice.");
    help.text(13, 14, 11, "   90      : Obtains help.");
    help.text(13, 15, 11, "   91      : Author Info.");
    help.text(13, 16, 11, "   92      : Program Listing.");
    help.text(13, 17, 11, "   99      : Exits from the program.");
    help.text(30, 19, 11, "Press SPACE BAR when ready....");
    help.compare_with(session);

    // The screen asks for the space bar, but another key must do as well.
    session.type("x");
    displayer.expect_menu();
    displayer.exit_from_menu();
}

// 65626 - 65536 = 90, so the second choice has to lead to the same screen as the first.
INSTANTIATE_TEST_SUITE_P(Choices, HelpChoice, ::testing::Values("90", "65626"));

TEST(MainMenu, NoticeScreenUntilAnyKey) {
    DiskFolder folder;
    Displayer displayer(options_in(folder));
    displayer.choose("91");
    TerminalSession& session = displayer.session;
    ASSERT_TRUE(session.wait_for_text_at(18, 10, "This program displays example Pascal programs."))
        << displayer.screen();
    EXPECT_TRUE(session.wait_for_text_at(18, 11, "This menu was written by :"));
    // Just the layout of these lines is checked, not their wording: blanks in columns 18 to 24,
    // then a visible character in column 25. Index 24 of row_text and column 25 of cell are the
    // same place.
    for (int row : {13, 14, 15}) {
        EXPECT_EQ(session.row_text(row).substr(17, 7), blanks(7))
            << "each notice line begins with seven blanks";
        EXPECT_NE(session.row_text(row)[24], ' ');
        EXPECT_EQ(session.cell(25, row).foreground, 15);
    }
    EXPECT_EQ(session.cell(15, 7).character, 201);
    EXPECT_EQ(session.cell(65, 18).character, 188);
    session.press(Key::f5);
    displayer.expect_menu();
    displayer.exit_from_menu();
}

TEST(MainMenu, ListOfProgramsIsShownButNeitherPrintedNorRun) {
    DiskFolder folder;
    fs::copy_file(fs::path(SOURCE_DIR) / "disk" / "FileList.doc",
                  folder.directory / "FileList.doc");
    SessionOptions options = options_in(folder);
    // A printer is set up so that a print-out made by mistake would leave a file behind for the
    // last check to find.
    options.printer = folder.directory / "printer.txt";
    Displayer displayer(options);
    displayer.choose("92");
    displayer.expect_key_help();
    displayer.session.type(" ");
    ASSERT_TRUE(displayer.session.wait_for_text("LIST OF ALL PROGRAMS")) << displayer.screen();
    // Row 24 is the last row of the text area, so finding this entry there shows that the list
    // fills the first page.
    ASSERT_TRUE(displayer.session.wait_for_text_at(2, 24, " 16   SINE")) << displayer.screen();
    displayer.session.press(Key::escape);
    displayer.expect_menu();
    displayer.exit_from_menu();
    EXPECT_EQ(displayer.session.output().find("PRINT-OUT"), std::string::npos);
    EXPECT_FALSE(fs::exists(options.printer));
}

// ---------------------------------------------------------------------------------------------
// Listing viewer

// Opens example 5 (shown only) and dismisses the first key help bar with `dismiss`.
void open_listing(Displayer& displayer, const std::string& dismiss = " ") {
    // This waits for the key help bar, which comes on the first view in a session, so it can be
    // called once per Displayer. Later views start with choose_example alone.
    displayer.choose_example(5, "n");
    displayer.expect_key_help();
    displayer.session.type(dismiss);
}

TEST(ListingViewer, PagesThroughThirtyLines) {
    DiskFolder folder;
    folder.add_listing(5, crlf_text(numbered_lines(30)));
    Displayer displayer(options_in(folder));
    open_listing(displayer);

    const std::string pg_up = key_bytes(Key::page_up);
    const std::string pg_dn = key_bytes(Key::page_down);
    const std::string down = key_bytes(Key::down);
    const struct {
        std::string keys;
        int first_line;  // the line on the page's first row
        const char* why;
    } steps[] = {
        {"", 1, "the first page: lines 1-23"},
        {pg_up, 1, "PgUp at the first page stays there"},
        {down, 2, "Down scrolls one line, as a page drawn afresh"},
        {down, 3, "and again"},
        {pg_up, 1, "PgUp after fewer than 22 Downs goes back to the first page"},
        {pg_dn, 23, "PgDn moves 22 lines: lines 23-30 on rows 1-8, empty below"},
        {pg_dn, 45, "past the end: an empty page"},
        {down, 46, "Down past the end"},
        {pg_up, 24, "PgUp moves 22 lines back"},
        {pg_up, 2, "and again"},
        {pg_up, 1, "clamped at the first page"},
        {"Q", 23, "Q acts as PgDn"},
        {"I", 1, "I acts as PgUp"},
        {"P", 2, "P acts as Down"},
        {"q", 2, "lower-case letters do nothing"},
        {"i", 2, "nor does i"},
        {pg_up, 1, "PgUp from line 2"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.why);
        displayer.session.type(step.keys);
        // Until the keys are dealt with: a key that should change nothing must have had its
        // chance to change the page before the page is looked at.
        ASSERT_TRUE(displayer.session.wait_for_input());
        // A wrong page would make every later step fail too, so the test stops at the first one.
        ASSERT_NO_FATAL_FAILURE(displayer.expect_page(numbered_page(step.first_line, 30)));
    }
    displayer.session.press(Key::escape);
    displayer.expect_print_question();
    displayer.session.type("n");
    displayer.expect_menu();
    displayer.exit_from_menu();
}

struct ListingCase {
    const char* why;
    std::string listing;
    std::string keys;               // typed once the first page is shown
    std::vector<std::string> rows;  // the text area's rows from the first; the rest blank
};

std::vector<ListingCase> listing_cases() {
    std::vector<ListingCase> cases;

    std::vector<std::string> long_listing = numbered_lines(540);
    std::string last_page_keys;
    for (int n = 0; n < 22; ++n) last_page_keys += key_bytes(Key::page_down);
    cases.push_back({"only the first 500 lines are kept", crlf_text(long_listing), last_page_keys,
                     numbered_page(485, 500)});

    // A line is cut to 80 characters, so at most 3 run over into the next row. The next listing
    // line is then written from the start of that same row: "D" over "xyz" leaves "Dyz", an empty
    // line leaves "b" as it is, and "45678" is lost. A line of exactly 77 characters takes one
    // row, with no blank row before "G".
    const std::string a77(77, 'A'), c77(77, 'C'), e77(77, 'E'), f77(77, 'F');
    cases.push_back({"lines of 77 to 80 characters carry on into the next row",
                     crlf_text({a77 + "b", "", c77 + "xyz", "D", e77 + "123" + "45678", "", f77,
                                "G", "the end"}),
                     "",
                     {a77, "b", c77, "Dyz", e77, "123", f77, "G", "the end"}});

    std::vector<std::string> last_row = numbered_lines(30);
    last_row[22] = std::string(77, 'Z');
    std::vector<std::string> scrolled(last_row.begin() + 1, last_row.begin() + 23);
    cases.push_back({"77 characters on the last row scroll the page up one row",
                     crlf_text(last_row), "", scrolled});

    cases.push_back({"Ctrl-Z ends the text",
                     "first line\r\nsecond \x1a rest of it\r\nthird line\r\n",
                     "",
                     {"first line", "second "}});

    cases.push_back(
        {"a file without line ends is one line", "only line, no end", "", {"only line, no end"}});
    return cases;
}

class ListingShown : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ListingShown, AsTheScreenShowsIt) {
    const ListingCase& c = GetParam();
    DiskFolder folder;
    folder.add_listing(5, c.listing);
    Displayer displayer(options_in(folder));
    open_listing(displayer);
    displayer.session.type(c.keys);
    displayer.expect_page(c.rows);
    displayer.session.press(Key::escape);
    displayer.expect_print_question();
    displayer.session.type("N");
    displayer.expect_menu();
    displayer.exit_from_menu();
}

INSTANTIATE_TEST_SUITE_P(Listings, ListingShown, ::testing::ValuesIn(listing_cases()));

struct KeyHelpCase {
    const char* why;
    std::string dismiss;  // the key that closes the first bar
    std::string opener;   // then, on the first page, a key that shows the bar again
    std::string closer;   // and the key that closes it
    int first_line;       // the page shown at the end; 0: the viewer has ended
};

const KeyHelpCase key_help_cases[] = {
    {"any key closes the first bar", " ", "", "", 1},
    {"PgDn closing the first bar turns the page at once", key_bytes(Key::page_down), "", "", 23},
    {"F1 then Esc ends the viewer", " ", key_bytes(Key::f1), key_bytes(Key::escape), 0},
    {"F1 then Q pages down", " ", key_bytes(Key::f1), "Q", 23},
    {"F1 then PgDn: the second code acts next", " ", key_bytes(Key::f1), key_bytes(Key::page_down),
     23},
    {"F1 then another key only closes the bar", " ", key_bytes(Key::f1), "x", 1},
    {"; acts as F1", " ", ";", key_bytes(Key::escape), 0},
};

class KeyHelp : public ::testing::TestWithParam<KeyHelpCase> {};

TEST_P(KeyHelp, BarOverTheListing) {
    const KeyHelpCase& c = GetParam();
    DiskFolder folder;
    folder.add_listing(5, crlf_text(numbered_lines(30)));
    Displayer displayer(options_in(folder));
    TerminalSession& session = displayer.session;
    displayer.choose_example(5, "n");
    displayer.expect_key_help();

    // The bar stands in its own frame over the bottom of the listing window.
    EXPECT_EQ(session.cell(1, 1).character, 201);
    EXPECT_EQ(session.cell(79, 1).character, 187);
    EXPECT_EQ(session.cell(5, 23).character, 201);
    EXPECT_EQ(session.cell(75, 25).character, 188);
    EXPECT_EQ(session.cell(8, 24).foreground, 15);
    EXPECT_EQ(session.cell(8, 24).background, 0);

    session.type(c.dismiss);
    if (!c.opener.empty()) {
        // The page without the bar has to be seen before the opener is typed; otherwise the wait
        // for the second bar could be met by the first one still on the screen.
        displayer.expect_page(numbered_page(1, 30));
        session.type(c.opener);
        displayer.expect_key_help();
        session.type(c.closer);
    }
    // Here the closer has already ended the viewer, so no Escape is sent: it would go to the
    // print-out question instead.
    if (c.first_line == 0) {
        displayer.expect_print_question();
        session.type("n");
    } else {
        displayer.expect_page(numbered_page(c.first_line, 30));
        // The bar is gone and the listing window's frame is whole again.
        EXPECT_EQ(session.cell(1, 25).character, 200);
        EXPECT_EQ(session.cell(5, 25).character, 205);
        EXPECT_EQ(session.cell(75, 25).character, 205);
        session.press(Key::escape);
        displayer.expect_print_question();
        session.type("n");
    }
    displayer.expect_menu();
    displayer.exit_from_menu();
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyHelp, ::testing::ValuesIn(key_help_cases));

TEST(ListingViewer, KeyHelpBarOnlyOnFirstUse) {
    DiskFolder folder;
    folder.add_listing(5, crlf_text(numbered_lines(30)));
    Displayer displayer(options_in(folder));
    open_listing(displayer);
    displayer.expect_page(numbered_page(1, 30));
    displayer.session.press(Key::escape);
    displayer.expect_print_question();
    displayer.session.type("n");
    displayer.choose_example(5, "n");
    displayer.expect_page(numbered_page(1, 30));
    const std::string output = displayer.session.output();
    // The first and the last place found are the same when the text was written exactly once. That
    // it was written at all is known from open_listing, which waited for it.
    EXPECT_EQ(output.find("F1 - HELP"), output.rfind("F1 - HELP")) << "the bar came twice";
    displayer.session.press(Key::escape);
    displayer.expect_print_question();
    displayer.session.type("n");
    displayer.exit_from_menu();
}

// An absent listing: the bar first on first use, then the message; the print-out question
// still follows, and Y there prints nothing.
TEST(ListingViewer, AbsentListingIsReportedAndNothingIsPrinted) {
    DiskFolder folder;
    SessionOptions options = options_in(folder);
    options.printer = folder.directory / "printer.txt";
    Displayer displayer(options);
    TerminalSession& session = displayer.session;
    displayer.choose_example(26, "n");
    displayer.expect_key_help();
    session.type(" ");
    ASSERT_TRUE(session.wait_for_text_at(18, 11, absent_message)) << displayer.screen();
    EXPECT_EQ(session.cell(10, 10).character, 201);
    EXPECT_EQ(session.cell(70, 12).character, 188);
    EXPECT_EQ(session.cell(18, 11).foreground, 15);
    session.type(" ");
    displayer.expect_print_question();
    EXPECT_EQ(session.row_text(11).find(absent_message), std::string::npos);
    session.type("Y");
    displayer.expect_menu();
    // The displayer may create the printer file while finding out whether the printer is ready, so
    // an empty file is accepted; what must not be there is any text.
    EXPECT_FALSE(fs::exists(options.printer) && !read_file(options.printer).empty());

    // After the first use the message comes without the bar.
    displayer.choose_example(26, "n");
    ASSERT_TRUE(session.wait_for_text_at(18, 11, absent_message)) << displayer.screen();
    session.type(" ");
    displayer.expect_print_question();
    session.type("n");
    displayer.exit_from_menu();
}

TEST(ListingViewer, PgDnClosingTheFirstBarAlsoDismissesTheAbsentMessage) {
    DiskFolder folder;
    Displayer displayer(options_in(folder));
    displayer.choose_example(26, "n");
    displayer.expect_key_help();
    // PgDn's first code closes the bar and its second answers the message, so the message can be
    // gone before a test could see it. The next state to wait for is the print-out question.
    displayer.session.press(Key::page_down);
    displayer.expect_print_question();
    displayer.session.type("n");
    displayer.exit_from_menu();
}

// ---------------------------------------------------------------------------------------------
// Print-out

std::vector<std::string> print_listing_lines() {
    std::vector<std::string> lines = numbered_lines(520);
    lines[1] = std::string(80, 'W');
    lines[2] = std::string(80, 'X') + "cut off";
    lines[3] = "";
    return lines;
}

// Where two texts part, in a few words, rather than the whole of a long print-out.
std::string first_difference(const std::string& got, const std::string& want) {
    if (got == want) return "";
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    // Shows up to 20 characters before the difference. The test for at < 20 avoids an unsigned
    // subtraction below zero. When one text is the beginning of the other, at is the shorter one's
    // length, which substr still accepts.
    const size_t from = at < 20 ? 0 : at - 20;
    return "differ at byte " + std::to_string(at) + " of " + std::to_string(got.size()) + "/" +
           std::to_string(want.size()) + ": got \"" + got.substr(from, 50) + "\", want \"" +
           want.substr(from, 50) + "\"";
}

// The listing as the printer receives it: each line cut to 80 characters.
std::string printed(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line.substr(0, 80) + "\r\n";
    return text;
}

TEST(PrintOut, ReadyPrinterGetsTwoBlankLinesAndTheWholeListing) {
    DiskFolder folder;
    const std::vector<std::string> lines = print_listing_lines();
    folder.add_listing(5, crlf_text(lines));
    SessionOptions options = options_in(folder);
    options.printer = folder.directory / "printer.txt";
    Displayer displayer(options);
    open_listing(displayer);
    displayer.session.press(Key::escape);
    displayer.expect_print_question();
    displayer.session.type("y");
    displayer.expect_menu();
    // The file is read after the menu has come back, when the print-out is over. Each blank line
    // in front is a space and a line end, not an empty line.
    EXPECT_EQ(first_difference(read_file(options.printer), " \r\n \r\n" + printed(lines)), "");
    displayer.exit_from_menu();
}

class PrintAnswer : public ::testing::TestWithParam<const char*> {};

TEST_P(PrintAnswer, NoLeavesThePrinterAlone) {
    DiskFolder folder;
    folder.add_listing(5, crlf_text(numbered_lines(3)));
    SessionOptions options = options_in(folder);
    options.printer = folder.directory / "printer.txt";
    Displayer displayer(options);
    open_listing(displayer);
    displayer.session.press(Key::escape);
    displayer.expect_print_question();
    displayer.session.type("x");  // neither: asked again
    // As with the run question, the same text stands there before and after the refused key, so
    // the key must have been read before the screen is looked at.
    ASSERT_TRUE(displayer.session.wait_for_input());
    displayer.expect_print_question();
    displayer.session.type(GetParam());
    displayer.expect_menu();
    EXPECT_FALSE(fs::exists(options.printer));
    displayer.exit_from_menu();
}

INSTANTIATE_TEST_SUITE_P(Answers, PrintAnswer, ::testing::Values("N", "n"));

// Printers that fail both tests: the message and its tone once, then nothing is printed.
class PrinterOff : public ::testing::TestWithParam<const char*> {};

TEST_P(PrinterOff, MessageOnceAndNothingPrinted) {
    DiskFolder folder;
    folder.add_listing(5, crlf_text(numbered_lines(3)));
    SessionOptions options = options_in(folder);
    const std::string printer = GetParam();
    // On Linux /dev/full can be opened but every write to it fails for lack of space, while a path
    // in an absent folder can't be opened at all. The two cases cover a printer failing at either
    // point.
    options.printer =
        printer.empty() ? folder.directory / "no-such-folder" / "printer.txt" : fs::path(printer);
    options.audio_file = folder.directory / "speaker.raw";
    Displayer displayer(options);
    TerminalSession& session = displayer.session;
    open_listing(displayer);
    session.press(Key::escape);
    displayer.expect_print_question();
    session.type("Y");
    ASSERT_TRUE(session.wait_for_text_at(20, 24, printer_message)) << displayer.screen();
    EXPECT_EQ(session.cell(8, 23).character, 201);
    session.type(" ");
    displayer.expect_menu();
    EXPECT_EQ(session.output().find(printer_message), session.output().rfind(printer_message));
    displayer.exit_from_menu();
    // /dev/full exists whatever the displayer does, so the check is limited to regular files,
    // which a print-out would have had to create.
    EXPECT_FALSE(fs::exists(options.printer) && fs::is_regular_file(options.printer));
    const std::vector<Tone> tones = tones_in(options.audio_file);
    EXPECT_TRUE(holds_tones(tones, {{262, 200}})) << describe(tones);
}

// "": a file in a folder that does not exist; /dev/full: out of paper.
INSTANTIATE_TEST_SUITE_P(Printers, PrinterOff, ::testing::Values("", "/dev/full"));

TEST(PrintOut, PrinterTurnedOnAtTheMessageGetsOneBlankLine) {
    DiskFolder folder;
    const std::vector<std::string> lines = numbered_lines(40);
    folder.add_listing(5, crlf_text(lines));
    SessionOptions options = options_in(folder);
    const fs::path printer_folder = folder.directory / "printer-later";
    options.printer = printer_folder / "printer.txt";
    Displayer displayer(options);
    open_listing(displayer);
    displayer.session.press(Key::escape);
    displayer.expect_print_question();
    displayer.session.type("y");
    ASSERT_TRUE(displayer.session.wait_for_text_at(20, 24, printer_message)) << displayer.screen();
    // The folder is made while the message waits for a key: late enough for the first try to have
    // failed, early enough for the second, after the key, to succeed. Just one blank line then
    // comes before the listing, against two for a printer that was ready from the start.
    fs::create_directory(printer_folder);
    displayer.session.type(" ");
    displayer.expect_menu();
    EXPECT_EQ(first_difference(read_file(options.printer), " \r\n" + printed(lines)), "");
    displayer.exit_from_menu();
}

// The printer (a pipe read by the test) goes away part way through a print-out: the print-out
// stops with the warning beep and the displayer carries on.
TEST(PrintOut, PrinterFailingPartWayStopsWithTheWarningBeep) {
    DiskFolder folder;
    // These lines come to about 92,000 bytes, and a Linux pipe holds 65,536 by default. The
    // displayer therefore can't have written everything before the reader closes, and a later
    // write has to fail.
    const std::vector<std::string> lines = numbered_lines(3000);  // far more than a pipe holds
    folder.add_listing(5, crlf_text(lines));
    const fs::path fifo = folder.directory / "printer.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reading end is opened before the displayer starts, so the printer has a reader from the
    // outset; O_NONBLOCK lets open return with no writer there yet. O_CLOEXEC keeps a started
    // program from inheriting the descriptor, since a second open reading end would keep the pipe
    // alive after the close below.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    SessionOptions options = options_in(folder);
    options.printer = fifo;
    options.audio_file = folder.directory / "speaker.raw";
    Displayer displayer(options);
    open_listing(displayer);
    displayer.session.press(Key::escape);
    displayer.expect_print_question();

    // Take the first lines the printer receives, then pull the plug.
    std::string received;
    // Reading runs beside the test so that the pipe is already being emptied when the answer is
    // typed. The thread writes to received, which the test reads after join and not before.
    std::thread printer([&] {
        const std::string wanted = " \r\n \r\n" + lines[0] + "\r\n" + lines[1] + "\r\n";
        char buffer[256];
        while (received.size() < wanted.size()) {
            pollfd ready{reader, POLLIN, 0};
            // Five seconds without data end the loop, so a displayer that prints nothing makes the
            // comparison fail instead of hanging the test.
            if (poll(&ready, 1, 5000) <= 0) break;
            // Asking for no more than is still missing makes received end exactly after the second
            // line, however the writes were split up.
            const ssize_t n =
                read(reader, buffer, std::min(sizeof buffer, wanted.size() - received.size()));
            if (n <= 0) {
                if (n < 0 && errno == EAGAIN) continue;
                break;
            }
            received.append(buffer, size_t(n));
        }
        // With the last reader gone, the displayer's next write to the pipe fails: this is the
        // printer going away.
        close(reader);
    });
    displayer.session.type("y");
    printer.join();
    EXPECT_EQ(received, " \r\n \r\n" + lines[0] + "\r\n" + lines[1] + "\r\n");
    displayer.expect_menu();
    displayer.exit_from_menu();
    const std::vector<Tone> tones = tones_in(options.audio_file);
    // The warning beep is three tones in this order, each of 100 ms.
    EXPECT_TRUE(holds_tones(tones, {{200, 100}, {350, 100}, {100, 100}})) << describe(tones);
}

// ---------------------------------------------------------------------------------------------
// Example launch

struct LaunchCase {
    const char* name;
    std::string answer;  // to the Display & Run question
    bool present;        // the example's program is on the disk
    bool runs;           // the run is tried: the return prompt follows
    std::string back;    // the key typed at the return prompt
};

// Each case has its own disk and displayer, so the key help bar comes up every time. runs and
// present are separate because a missing program is still tried and still leads to the return
// prompt.
TEST(ExampleLaunch, RunsAfterTheListingOnlyWhenTheAnswerIsYes) {
    const LaunchCase cases[] = {
        {"Y", "Y", true, true, key_bytes(Key::f2)},
        {"y", "y", true, true, key_bytes(Key::f2)},
        // Shift-F6's second code is 89, Y.
        {"Shift-F6", key_bytes(Key::shift_f6), true, true, key_bytes(Key::f2)},
        {"a missing program still gives the prompt", "Y", false, true, "q"},
        {"N: shown only", "N", true, false, ""},
    };
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.name);
        DiskFolder folder;
        folder.add_listing(5, crlf_text(numbered_lines(3)));
        if (c.present) folder.add_example(5);
        Displayer displayer(options_in(folder));
        TerminalSession& session = displayer.session;
        displayer.choose_example(5, c.answer);
        displayer.expect_key_help();
        session.type(" ");
        displayer.expect_page(numbered_page(1, 3));
        session.press(Key::escape);
        displayer.expect_print_question();
        session.type("n");
        if (!c.runs) {
            displayer.expect_menu();
            displayer.exit_from_menu();
            EXPECT_EQ(session.output().find("The example ran"), std::string::npos);
            EXPECT_EQ(session.output().find(return_prompt), std::string::npos);
            continue;
        }
        // The example leaves one line of output on row 1, so the prompt stands on row 2. It stands
        // there for a missing program too, with row 1 blank.
        ASSERT_TRUE(session.wait_for_text_at(1, 2, return_prompt)) << displayer.screen();
        if (c.present) {
            EXPECT_EQ(session.row_text(1).substr(0, 21), "The example ran here.");
            // The example writes in colour 10. The checks on row 2 make sure this colour does not
            // carry over to the displayer's prompt, which must be 7 on 0.
            EXPECT_EQ(session.cell(1, 1).foreground, 10);
        } else {
            EXPECT_EQ(session.row_text(1), blanks(80));
        }
        EXPECT_EQ(session.cell(1, 2).foreground, 7) << "the displayer's own colours";
        EXPECT_EQ(session.cell(1, 2).background, 0);
        // The prompt is 35 characters long from column 1, so the cursor waits at column 36.
        EXPECT_TRUE(session.wait_for_cursor(36, 2));
        session.type(c.back);
        displayer.expect_menu();
        displayer.exit_from_menu();
    }
}

}  // namespace
