// Line answers across the programs: ENTER alone is a line end taken as the answer, after which
// the skip to the next line takes one more line; and a refused answer rewrites only its
// question. One table each, a case a program and question.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "terminal_session.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

std::string text_at(const TerminalSession& s, int column, int row, size_t length) {
    return s.row_text(row).substr(size_t(column - 1), length);
}

std::string row_with(int column, const std::string& text) {
    std::string row(80, ' ');
    row.replace(size_t(column - 1), text.size(), text);
    return row;
}

const char two_records[] =
    "Ann Example\r\n1 First Street, Testville\r\n01632 960 001\r\n"
    "Bob Sample\r\n2 Second Avenue, Mocktown\r\n01632 960 002\r\n";

SessionOptions address_folder(bool printer) {
    SessionOptions o;
    o.working_directory = make_temp_dir("lines");
    write_file(o.working_directory / "Address.Dat", two_records);
    if (printer) o.printer = o.working_directory / "LPT1";
    return o;
}

using Step = std::function<void(TerminalSession&)>;

struct EnterAloneCase {
    const char* name;
    const char* program;
    std::function<SessionOptions()> options;
    Step reach;               // up to the question, the cursor where its answer goes
    int column, row;          // where the lone ENTER leaves the cursor; 0: not looked at
    Step still;               // what shows that one ENTER was not enough
    const char* second_line;  // the line the skip takes
    Step after;               // what follows it
};

TEST(EnterAlone, TakesASecondLine) {
    const EnterAloneCase cases[] = {
        {"border: the answer, then the skipped line ends the program", "border",
         [] { return SessionOptions{}; },
         [](TerminalSession& s) {
             ASSERT_TRUE(s.wait_for_text_at(30, 14, "And this is a border...."));
             ASSERT_TRUE(s.wait_for_cursor(57, 14));
         },
         1, 15, [](TerminalSession& s) { EXPECT_TRUE(s.running()); }, "x",
         [](TerminalSession& s) { EXPECT_EQ(s.wait_for_exit(), 0); }},
        {"insults: refused, and the skipped line is discarded though it is a choice", "insults",
         [] { return SessionOptions{}; },
         [](TerminalSession& s) {
             ASSERT_TRUE(s.wait_for_text_at(15, 20, "Make your selection and press ENTER..."));
             ASSERT_TRUE(s.wait_for_cursor(55, 20));
         },
         1, 21, nullptr, "3",
         [](TerminalSession& s) {
             ASSERT_TRUE(s.wait_for_input());
             EXPECT_EQ(s.cursor_column(), 55);
             EXPECT_EQ(s.cursor_row(), 20);
             EXPECT_EQ(s.row_text(21), row_with(1, "3"));
             EXPECT_EQ(s.screen_text().find("Hit any key"), std::string::npos);
             s.type_line("4");
             EXPECT_EQ(s.wait_for_exit(), 0);
         }},
        {"colourask: refused, and the skipped line is discarded though it is a y", "colourask",
         [] { return SessionOptions{}; },
         [](TerminalSession& s) {
             ASSERT_TRUE(s.wait_for_text_at(20, 12, "Do you have a colour monitor?"));
             ASSERT_TRUE(s.wait_for_cursor(50, 12));
         },
         1, 13, nullptr, "y",
         [](TerminalSession& s) {
             ASSERT_TRUE(s.wait_for_input());
             EXPECT_EQ(s.cursor_column(), 50);
             EXPECT_EQ(s.cursor_row(), 12);
             EXPECT_EQ(s.row_text(13), row_with(1, "y"));
             EXPECT_EQ(s.bell_count(), 0) << "the discarded line was taken as the answer";
             s.type_line("n");
             EXPECT_EQ(s.wait_for_exit(), 0);
         }},
        {"addresses, screen or printer: refused once the skipped line is in", "addresses",
         [] { return address_folder(false); },
         [](TerminalSession& s) { ASSERT_TRUE(s.wait_for_cursor(42, 14)); }, 1, 15, nullptr, "x",
         [](TerminalSession& s) {
             ASSERT_TRUE(s.wait_for_cursor(42, 14));
             s.type_line("Screen");
             ASSERT_EQ(s.wait_for_exit(), 0);
             EXPECT_NE(s.screen_text().find(" NAME : Bob Sample"), std::string::npos);
         }},
        {"addresses, printer ready: the printing starts at the second ENTER", "addresses",
         [] { return address_folder(true); },
         [](TerminalSession& s) {
             ASSERT_TRUE(s.wait_for_cursor(42, 14));
             s.type_line("printer");
             ASSERT_TRUE(s.wait_for_cursor(52, 22));
         },
         0, 0,
         [](TerminalSession& s) {
             EXPECT_TRUE(s.running());
             EXPECT_EQ(read_file(s.working_directory() / "LPT1"), "");
         },
         "",
         [](TerminalSession& s) {
             ASSERT_EQ(s.wait_for_exit(), 0);
             EXPECT_NE(read_file(s.working_directory() / "LPT1").find(" NAME : Bob Sample"),
                       std::string::npos);
         }},
        {"noughts, the title: the board waits for one more line", "noughts",
         [] { return SessionOptions{}; },
         [](TerminalSession& s) {
             for (const char* answer : {"y", "Anne", "Bob", "1988"}) {
                 ASSERT_TRUE(s.wait_for_input());
                 s.type_line(answer);
             }
             ASSERT_TRUE(s.wait_for_text_at(60, 24, "HIT ENTER!"));
         },
         0, 0,
         [](TerminalSession& s) { EXPECT_EQ(text_at(s, 30, 18, 25), "** NOUGHTS AND CROSSES **"); },
         "",
         [](TerminalSession& s) { EXPECT_TRUE(s.wait_for_text_at(60, 5, "Player 1's move...")); }},
    };
    for (const EnterAloneCase& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalSession s(c.program, c.options());
        c.reach(s);
        if (testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(s.wait_for_input());
        s.press(Key::enter);
        ASSERT_TRUE(s.wait_for_input()) << "one ENTER is not enough";
        if (c.column != 0) {
            EXPECT_EQ(s.cursor_column(), c.column);
            EXPECT_EQ(s.cursor_row(), c.row) << "the question must not come back yet";
        }
        if (c.still) c.still(s);
        s.type_line(c.second_line);
        c.after(s);
    }
}

// Answers refused one after the other: only the question is written again, its trailing
// blanks erasing the first four characters of the answer; every other row stays as it was.
struct RefusedAnswersCase {
    const char* program;
    int column, row;                                            // where the question starts
    const char* question;                                       // with its trailing blanks
    int answer_column;                                          // where the answer is echoed
    std::vector<std::pair<const char*, const char*>> refusals;  // line, what stays after it
    const char* accepted;                                       // ends the program
};

TEST(RefusedAnswers, RewriteOnlyTheQuestion) {
    const RefusedAnswersCase cases[] = {
        {"insults",
         15,
         20,
         "Make your selection and press ENTER...      ",
         55,
         {
             {"0", ""},         // below the choices
             {"5", ""},         // above them
             {"x", ""},         // a letter
             {" 1", ""},        // a blank first: the 1 does not count
             {"+4+", ""},       // another sign first
             {"abcdef", "ef"},  // too long for the blanks: its tail stays
         },
         "4"},
        {"colourask",
         20,
         12,
         "Do you have a colour monitor?     ",
         50,
         {
             {"x", ""},       // another letter
             {" y", ""},      // a blank first
             {"1", ""},       // a digit
             {"maybe", "e"},  // too long for the blanks: its last letter stays
         },
         "n"},
    };
    for (const RefusedAnswersCase& c : cases) {
        SCOPED_TRACE(c.program);
        TerminalSession s(c.program);
        ASSERT_TRUE(s.wait_for_text_at(c.column, c.row, c.question)) << s.screen_text();
        ASSERT_TRUE(s.wait_for_cursor(c.answer_column, c.row));
        ASSERT_TRUE(s.wait_for_input());
        std::vector<std::string> before;
        for (int row = 1; row <= 25; ++row) before.push_back(s.row_text(row));
        for (const auto& [line, left_over] : c.refusals) {
            SCOPED_TRACE(line);
            s.type(line);
            ASSERT_TRUE(s.wait_for_text_at(c.answer_column, c.row, line));
            s.press(Key::enter);
            ASSERT_TRUE(s.wait_for_input());
            EXPECT_EQ(s.cursor_column(), c.answer_column);
            EXPECT_EQ(s.cursor_row(), c.row);
            EXPECT_EQ(text_at(s, c.column, c.row, std::string(c.question).size()), c.question);
            EXPECT_EQ(text_at(s, c.answer_column + 4, c.row, std::string(left_over).size()),
                      left_over);
            for (int row = 1; row <= 25; ++row) {
                if (row != c.row) {
                    EXPECT_EQ(s.row_text(row), before[size_t(row - 1)]) << row;
                }
            }
        }
        s.type_line(c.accepted);
        EXPECT_EQ(s.wait_for_exit(), 0);
    }
}

}  // namespace
