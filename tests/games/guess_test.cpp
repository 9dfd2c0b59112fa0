// End-to-end tests of guess: the screen, the verdicts and their beep, the two lists of wrong
// guesses and their rows, and the praise for a right guess. The secret number comes from the
// clock-seeded generator: the tests freeze the clock and draw it in-process as the program does.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "game_support.h"
#include "terminal_session.h"
#include "text.h"

namespace {

using e2e::TerminalSession;
using games::text_at;

constexpr int blue = 1, red = 4, light_grey = 7, light_green = 10;
constexpr int too_low = 0, too_high = 101;  // wrong whatever the secret is

std::string padded(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

constexpr int clock_hours = 14, clock_minutes = 5, clock_seconds = 42;

class GuessGame : public ::testing::Test {
  protected:
    GuessGame() : session("guess", games::frozen_clock(clock_hours, clock_minutes, clock_seconds)) {
        set_random_seed(games::clock_seed(clock_hours, clock_minutes, clock_seconds));
        secret = int(random_below(100)) + 1;
    }

    // Types one guess and waits until the program asks for the next or has ended.
    void guess(int value) {
        int bells = session.bell_count();
        session.type_line(std::to_string(value));
        session.wait_for_input();             // the next question, or the end
        int beeps = value == secret ? 0 : 1;  // a right guess is quiet
        EXPECT_EQ(session.bell_count(), bells + beeps) << "guess " << value;
    }

    void expect_verdict(const std::string& text, int foreground, int shift = 0) {
        const int row = 15 - shift;
        EXPECT_EQ(text_at(session, 30, row, 19), text + std::string(19 - text.size(), ' '));
        EXPECT_EQ(session.cell(30, row).foreground, foreground);
        EXPECT_TRUE(session.cell(30, row).blink);
    }

    TerminalSession session;
    int secret = 0;
};

TEST_F(GuessGame, ScreenShowsHeadingsQuestionAndPrompt) {
    ASSERT_TRUE(session.wait_for_text_at(20, 10, "What is your guess ......."));
    ASSERT_TRUE(session.wait_for_cursor(46, 10));
    EXPECT_EQ(text_at(session, 3, 2, 7), "TOO LOW");
    EXPECT_EQ(text_at(session, 3, 3, 8), "------- ");
    EXPECT_EQ(text_at(session, 68, 2, 8), "TOO HIGH");
    EXPECT_EQ(text_at(session, 68, 3, 9), "-------- ");
    EXPECT_EQ(text_at(session, 20, 5, 42), "I've thought of a number between 1 and 100");
    const std::pair<int, int> blue_places[] = {{3, 2}, {68, 3}, {20, 5}, {20, 10}};
    for (auto [column, row] : blue_places) {
        EXPECT_EQ(session.cell(column, row).foreground, blue);
        EXPECT_EQ(session.cell(column, row).background, light_grey);
    }
    EXPECT_EQ(session.cell(1, 1).background, light_grey);
    EXPECT_EQ(session.cell(80, 25).background, light_grey);
}

TEST_F(GuessGame, WrongGuessesBeepAndAreListedOnTheirOwnRows) {
    ASSERT_TRUE(session.wait_for_cursor(46, 10));
    guess(too_high);
    expect_verdict("Too high !", red);
    EXPECT_EQ(text_at(session, 71, 4, 4), "101 ");
    EXPECT_EQ(session.cell(71, 4).foreground, blue);
    EXPECT_FALSE(session.cell(71, 4).blink);

    // The shorter verdict erases the longer one; the new prompt erases the old answer.
    guess(-7);
    expect_verdict("Too low !", red);
    EXPECT_EQ(text_at(session, 6, 5, 3), "-7 ");
    EXPECT_EQ(text_at(session, 6, 4, 3), "   ");
    EXPECT_EQ(text_at(session, 71, 5, 3), "   ");
    EXPECT_EQ(text_at(session, 20, 10, 34), "What is your guess .......        ");

    if (secret > 1) {
        guess(secret - 1);
        EXPECT_EQ(text_at(session, 6, 6, 3), padded(std::to_string(secret - 1), 3));
    }
    if (secret < 100) {
        guess(secret + 1);
        EXPECT_EQ(text_at(session, 71, secret > 1 ? 7 : 6, 4),
                  padded(std::to_string(secret + 1), 4));
    }
}

struct PraiseCase {
    int wrong_guesses;
    const char* praise;
};

class GuessPraise : public GuessGame, public ::testing::WithParamInterface<PraiseCase> {};

TEST_P(GuessPraise, RightGuessIsPraisedByTheCountAndEndsTheGame) {
    ASSERT_TRUE(session.wait_for_cursor(46, 10));
    for (int i = 0; i < GetParam().wrong_guesses; i++) guess(i % 2 ? too_high : too_low);
    guess(secret);
    ASSERT_EQ(session.wait_for_exit(), 0);
    int shift = games::final_screen_shift(session, 30, 20, GetParam().praise);
    ASSERT_GE(shift, 0) << session.screen_text();
    expect_verdict("Spot On!", light_green, shift);
    EXPECT_EQ(session.cell(30, 20 - shift).foreground, light_green);
    EXPECT_TRUE(session.cell(30, 20 - shift).blink);
}

INSTANTIATE_TEST_SUITE_P(ByCount, GuessPraise,
                         ::testing::Values(PraiseCase{0, "WELL DONE!"}, PraiseCase{9, "WELL DONE!"},
                                           PraiseCase{10, "Took you damn long enough!!!"}),
                         [](const auto& info) {
                             return "AfterWrong" + std::to_string(info.param.wrong_guesses);
                         });

TEST_F(GuessGame, GuessesBelowTheScreenFollowTheVerdict) {
    ASSERT_TRUE(session.wait_for_cursor(46, 10));
    for (int i = 1; i <= 21; i++) guess(too_high);
    EXPECT_EQ(text_at(session, 71, 24, 4), "101 ");
    guess(too_low);  // the 22nd: on the last row
    EXPECT_EQ(text_at(session, 6, 25, 2), "0 ");
    guess(too_high);  // the 23rd: no row left, so right after the verdict
    EXPECT_EQ(text_at(session, 30, 15, 20), "Too high !      101 ");
    guess(-3);
    EXPECT_EQ(text_at(session, 30, 15, 17), "Too low !      -3");
    EXPECT_EQ(session.cell(45, 15).foreground, blue);
    EXPECT_TRUE(session.running());
}

}  // namespace
