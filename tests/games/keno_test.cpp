// End-to-end tests of keno: the board and its frame, the picks and their marks, the twenty
// draws, the rating of every match count and the games that follow. The draws come from the
// clock-seeded generator: the tests freeze the clock and replay the program's draws in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game_support.h"
#include "terminal_session.h"
#include "text.h"

namespace {

using e2e::Cell;
using e2e::TerminalSession;
using games::enter;
using games::text_at;

constexpr int blue = 1, cyan = 3, red = 4, magenta = 5, dark_grey = 8, light_green = 10,
              light_cyan = 11;
constexpr uint8_t light_shade = 176, medium_shade = 177;

// Where number n (1 to 100) stands on the board: its five-column field, its mark the last two.
int field_column(int n) {
    return 11 + 5 * ((n - 1) % 10);
}
int board_row(int n) {
    return 4 + 2 * ((n - 1) / 10);
}
int mark_column(int n) {
    return field_column(n) + 3;
}

std::string field_text(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%5d", n);
    return text;
}

// The next game's twenty draws, as the program makes them from the generator's current state.
std::vector<int> next_draws() {
    std::vector<int> drawn;
    while (drawn.size() < 20) {
        int n = int(random_below(100)) + 1;
        if (std::find(drawn.begin(), drawn.end(), n) == drawn.end()) drawn.push_back(n);
    }
    return drawn;
}

bool contains(const std::vector<int>& numbers, int n) {
    return std::find(numbers.begin(), numbers.end(), n) != numbers.end();
}

// Eight different picks of which exactly `matches` are among the draws.
std::vector<int> picks_with(const std::vector<int>& drawn, int matches) {
    std::vector<int> picks(drawn.begin(), drawn.begin() + matches);
    for (int n = 1; picks.size() < 8; n++) {
        if (!contains(drawn, n)) picks.push_back(n);
    }
    return picks;
}

constexpr int clock_hours = 9, clock_minutes = 30, clock_seconds = 15;

class KenoGame : public ::testing::Test {
  protected:
    KenoGame() : session("keno", games::frozen_clock(clock_hours, clock_minutes, clock_seconds)) {
        set_random_seed(games::clock_seed(clock_hours, clock_minutes, clock_seconds));
    }

    void wait_for_pick_prompt(int k) {
        std::string prompt = "Enter your 8 numbers .... Number " + std::to_string(k) + " :";
        ASSERT_TRUE(session.wait_for_text_at(12, 24, prompt));
        ASSERT_TRUE(session.wait_for_cursor(49, 24));
    }

    void enter_picks(const std::vector<int>& picks) {
        for (size_t k = 0; k < picks.size(); k++) {
            wait_for_pick_prompt(int(k) + 1);
            session.type_line(std::to_string(picks[k]));
        }
        ASSERT_TRUE(session.wait_for_text_at(20, 24, "Do you want another game ?"));
    }

    void expect_mark(int n, uint8_t character, int foreground, bool blink) {
        SCOPED_TRACE(testing::Message() << "mark of " << n);
        for (int column : {mark_column(n), mark_column(n) + 1}) {
            Cell shown = session.cell(column, board_row(n));
            EXPECT_EQ(shown.character, character);
            EXPECT_EQ(shown.foreground, foreground);
            EXPECT_EQ(shown.blink, blink);
        }
    }

    void expect_fresh_board() {
        for (int n = 1; n <= 100; n++) {
            EXPECT_EQ(text_at(session, field_column(n), board_row(n), 5), field_text(n)) << n;
        }
    }

    TerminalSession session;
};

TEST_F(KenoGame, BoardShowsTitleNumbersAndFrame) {
    wait_for_pick_prompt(1);
    EXPECT_EQ(text_at(session, 4, 1, 73),
              "        MIRVELAK DEMO GAME OF KENO          A Tutorial Example           ");
    EXPECT_EQ(session.cell(12, 1).foreground, light_cyan);
    EXPECT_EQ(session.cell(12, 1).background, blue);
    EXPECT_EQ(session.cell(77, 1).background, cyan);
    expect_fresh_board();
    EXPECT_EQ(session.cell(15, 4).foreground, magenta);
    EXPECT_EQ(session.cell(15, 4).background, cyan);
    for (int row = 4; row <= 22; row++) {
        EXPECT_EQ(session.cell(10, row).character, 186) << row;
        if (row % 2 == 1) {
            EXPECT_EQ(text_at(session, 11, row, 51), std::string(51, ' ')) << row;
        }
    }
    EXPECT_EQ(text_at(session, 10, 23, 53),
              std::string(1, char(200)) + std::string(51, char(205)) + " ");
    EXPECT_EQ(session.cell(10, 23).foreground, magenta);
    EXPECT_EQ(text_at(session, 12, 24, 45), "Enter your 8 numbers .... Number 1 :         ");
    EXPECT_EQ(session.cell(12, 24).foreground, light_green);
    EXPECT_EQ(session.cell(80, 25).background, cyan);
}

TEST_F(KenoGame, PicksAndTwentyDifferentDrawsAreMarked) {
    std::vector<int> drawn = next_draws();
    std::vector<int> picks = picks_with(drawn, 0);
    for (size_t k = 0; k < 7; k++) {
        wait_for_pick_prompt(int(k) + 1);
        enter(session, std::to_string(picks[k]));
        expect_mark(picks[k], medium_shade, light_green, false);
        // The answer field is cleared for the next pick.
        EXPECT_EQ(text_at(session, 46, 24, 11), " :         ");
    }
    wait_for_pick_prompt(8);
    enter(session, std::to_string(picks[7]));
    ASSERT_TRUE(session.wait_for_text_at(20, 24, "Do you want another game ?"));

    for (int n : picks) expect_mark(n, medium_shade, light_green, false);
    for (int n : drawn) expect_mark(n, light_shade, blue, false);
    int marked = 0;
    for (int n = 1; n <= 100; n++) {
        if (session.cell(mark_column(n), board_row(n)).character == light_shade) marked++;
    }
    EXPECT_EQ(marked, 20);

    EXPECT_EQ(text_at(session, 65, 12, 10), "You got 0 ");
    EXPECT_EQ(text_at(session, 65, 14, 7), "Matches");
    EXPECT_EQ(session.cell(65, 12).foreground, dark_grey);
    EXPECT_EQ(text_at(session, 65, 16, 16), std::string(16, ' '));
    EXPECT_EQ(text_at(session, 5, 24, 53), "               Do you want another game ?            ");
    EXPECT_EQ(session.cell(20, 24).foreground, blue);
    EXPECT_TRUE(session.wait_for_cursor(48, 24));
    enter(session, "n");
    EXPECT_EQ(session.wait_for_exit(), 0);
}

struct RatingCase {
    int matches;
    const char* rating;  // from column 65 of row 16
};

// One game per count, played in one run: each "Y" redraws the board and the draws go on from
// where the generator stood.
TEST_F(KenoGame, EveryMatchCountIsRatedAndEachGameStartsOnAFreshBoard) {
    const RatingCase cases[] = {
        {0, ""},           {1, ""},           {2, "Not Bad!"},
        {3, "Not Bad!"},   {4, "Well done!"}, {5, "Well done!"},
        {6, "Excellent!"}, {7, "Excellent!"}, {8, "Absolutely Brilliant!"},
    };
    bool first = true;
    for (const RatingCase& c : cases) {
        SCOPED_TRACE(c.matches);
        if (!first) {
            enter(session, "y");
            wait_for_pick_prompt(1);
            expect_fresh_board();
        }
        first = false;
        std::vector<int> drawn = next_draws();
        std::vector<int> picks = picks_with(drawn, c.matches);
        enter_picks(picks);

        for (int i = 0; i < c.matches; i++) expect_mark(picks[size_t(i)], light_shade, red, true);
        const std::string count_text = "You got " + std::to_string(c.matches);
        EXPECT_EQ(text_at(session, 65, 12, 16),
                  count_text + std::string(16 - count_text.size(), ' '));
        std::string rating = c.rating;
        if (rating.size() > 16) {
            // Too wide for the row: the rest wraps to the start of the next.
            EXPECT_EQ(text_at(session, 65, 16, 16), rating.substr(0, 16));
            EXPECT_EQ(text_at(session, 1, 17, 6), rating.substr(16) + " ");
        } else {
            EXPECT_EQ(text_at(session, 65, 16, 16), rating + std::string(16 - rating.size(), ' '));
            EXPECT_EQ(text_at(session, 1, 17, 6), std::string(6, ' '));
        }
        if (!rating.empty()) {
            EXPECT_EQ(session.cell(65, 16).foreground, dark_grey);
        }
    }
    enter(session, "no");
    EXPECT_EQ(session.wait_for_exit(), 0);
}

TEST_F(KenoGame, PicksOutsideTheBoardOrTypedTwiceNeverAddAMatch) {
    std::vector<int> drawn = next_draws();
    std::vector<int> picks = picks_with(drawn, 2);
    // Two matches, one of them typed three times, and two numbers off the board.
    picks[2] = picks[0];
    picks[3] = 0;
    picks[4] = 101;
    picks[5] = picks[0];
    enter_picks(picks);
    EXPECT_EQ(text_at(session, 65, 12, 10), "You got 2 ");
    EXPECT_EQ(text_at(session, 65, 16, 8), "Not Bad!");
    // Another game question: anything but Y or N asks again.
    enter(session, "x");
    EXPECT_TRUE(session.wait_for_cursor(48, 24));
    EXPECT_TRUE(session.running());
}

}  // namespace
