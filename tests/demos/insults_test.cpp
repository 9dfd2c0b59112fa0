// End-to-end tests of insults: the menu and its refused selections, the message screens, every
// message of each list being drawn, and the end.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "demo_support.h"
#include "terminal_session.h"
#include "text.h"

namespace demos {
namespace {

using e2e::Key;
using e2e::TerminalSession;

const std::vector<std::string_view> insults = {
    "You're a Goanna !",
    "You're a Pig !",
    "You smell !",
    "You're a Goose !",
    "You great git !",
    "Get your big foot out of your mouth !",
    "You wear orthopedic gumboots !",
    "If you had a brain, you'd be dangerous !",
    "If I insulted you, you wouldn't get it anyway !",
    "Man or Mouse ? ....squeak up !",
    "You always looked good in those clothes !",
};
const std::vector<std::string_view> compliments = {
    "You have such skillful hands !",
    "What a wonderful person !",
    "I like you're hair !",
    "I like you're taste in clothes !",
    "You smell like a sweet rose !",
    "Your intelligence is astounding !",
    "What can I say...you're excellent !",
    "What a brilliant sense of humour !",
    "You're so kind !",
    "You have very good people skills !",
    "You're programming skill is noteworthy !",
};
const std::vector<std::string_view> praises = {
    "A perfect gift!  Thank you !", "Well done !",        "Excellent work !",
    "Thank you for your concern !", "An excellent job !", "A job well done !",
};

constexpr std::string_view prompt = "Make your selection and press ENTER...      ";

struct MenuLine {
    int column, row;
    std::string_view text;
};
constexpr MenuLine menu_lines[] = {
    {5, 2, "This is a demo program to illustrate one type of menu system !"},
    {20, 8, "1...Compute an Insult"},
    {20, 10, "2...Compute a Complement"},
    {20, 12, "3...Compute Praise"},
    {20, 14, "4...Quit Program"},
};

// The menu rows as they stand before any answer: every line but the prompt row.
void expect_menu_lines(const TerminalSession& session) {
    for (const MenuLine& line : menu_lines) {
        EXPECT_EQ(session.row_text(line.row), row_with(line.column, line.text));
    }
}

void wait_for_menu(TerminalSession& session) {
    ASSERT_TRUE(session.wait_for_text_at(15, 20, prompt)) << session.screen_text();
    ASSERT_TRUE(session.wait_for_cursor(55, 20)) << session.screen_text();
}

// A message screen shows only its message and the key prompt.
void expect_message_screen(TerminalSession& session, std::string_view message) {
    ASSERT_TRUE(session.wait_for_text_at(50, 24, "Hit any key....")) << session.screen_text();
    for (int row = 1; row <= 25; ++row) {
        std::string expected = row == 12   ? row_with(20, message)
                               : row == 24 ? row_with(50, "Hit any key....")
                                           : blank_row();
        EXPECT_EQ(session.row_text(row), expected) << "row " << row;
    }
    EXPECT_EQ(session.cell(20, 12).foreground, 10);
    EXPECT_EQ(session.cell(50, 24).foreground, 10);
}

TEST(Insults, MenuIsLightGreenAndWaitsAtColumn55) {
    TerminalSession session("insults");
    wait_for_menu(session);
    expect_menu_lines(session);
    for (const MenuLine& line : menu_lines) {
        e2e::Cell cell = session.cell(line.column, line.row);
        EXPECT_EQ(cell.foreground, 10) << line.text;
        EXPECT_EQ(cell.background, 0) << line.text;
        EXPECT_FALSE(cell.blink) << line.text;
    }
    EXPECT_EQ(session.cell(15, 20).foreground, 10);
}

// With the clock frozen the seed is known, so every draw can be replayed here. The selections
// go through the lists until each entry of each has been shown at least once.
TEST(Insults, EveryEntryOfEachListIsDrawn) {
    constexpr int minutes = 0, seconds = 0;
    set_random_seed(clock_seed(minutes, seconds));
    struct Choice {
        std::string_view line;
        const std::vector<std::string_view>* messages;
    };
    const Choice choices[] = {{"1", &insults}, {"2 and more", &compliments}, {"3", &praises}};
    std::vector<std::pair<std::string_view, std::string_view>> plan;  // (line, message)
    for (const Choice& choice : choices) {
        std::set<size_t> seen;
        while (seen.size() < choice.messages->size()) {
            ASSERT_LT(plan.size(), 300u) << "the generator never reaches some entry";
            size_t drawn = random_below(uint16_t(choice.messages->size()));
            ASSERT_LT(drawn, choice.messages->size());
            seen.insert(drawn);
            plan.emplace_back(choice.line, (*choice.messages)[drawn]);
        }
    }

    TerminalSession session("insults", frozen_clock(minutes, seconds));
    for (const auto& [line, message] : plan) {
        SCOPED_TRACE(std::string(message));
        wait_for_menu(session);
        answer_at(session, 55, 20, line);
        expect_message_screen(session, message);
        session.type("k");
    }
    wait_for_menu(session);
    answer_at(session, 55, 20, "4");
    EXPECT_EQ(session.wait_for_exit(), 0);
}

// An extended key ends the pause by itself; its second code must not reach the menu, so the
// next line's selection still counts. "4" then ends the program with the menu left on the
// screen and the cursor below the prompt.
TEST(Insults, ExtendedKeyEndsThePauseAndFourLeavesTheMenu) {
    Launched launched("insults", 7, 0);
    TerminalSession& session = launched.session();
    wait_for_menu(session);
    answer_at(session, 55, 20, "1");
    ASSERT_TRUE(session.wait_for_text_at(50, 24, "Hit any key...."));
    session.press(Key::f1);
    wait_for_menu(session);
    answer_at(session, 55, 20, "3");
    ASSERT_TRUE(session.wait_for_text_at(50, 24, "Hit any key....")) << session.screen_text();
    bool is_praise = false;
    for (std::string_view praise : praises) {
        is_praise = is_praise || text_at(session, 20, 12, int(praise.size())) == praise;
    }
    EXPECT_TRUE(is_praise) << session.row_text(12);
    session.press(Key::down);
    wait_for_menu(session);
    answer_at(session, 55, 20, "4");
    ASSERT_TRUE(launched.wait_for_program_end());
    expect_menu_lines(session);
    EXPECT_EQ(text_at(session, 15, 20, 44), "Make your selection and press ENTER...  4   ");
    EXPECT_EQ(session.cursor_column(), 1);
    EXPECT_EQ(session.cursor_row(), 21);
    EXPECT_EQ(launched.finish(), 0);
}

}  // namespace
}  // namespace demos
