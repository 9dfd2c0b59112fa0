// End-to-end tests of battleships: the grid and its frame, guesses and their marks, hits, the
// win and the way out with -1. The ships come from the clock-seeded generator: the tests freeze
// the clock and replay the program's draws in-process to know where the ships lie.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "game_support.h"
#include "terminal_session.h"
#include "text.h"

namespace {

using e2e::Cell;
using e2e::TerminalSession;
using games::enter;
using games::text_at;

constexpr int black = 0, blue = 1, cyan = 3, magenta = 5, dark_grey = 8, light_green = 10,
              light_cyan = 11;
constexpr uint8_t light_shade = 176, medium_shade = 177;

// A grid cell in the player's numbering, 1 to 10 for X and Y.
struct Guess {
    int x, y;
    bool operator<(const Guess& other) const {
        return std::pair(x, y) < std::pair(other.x, other.y);
    }
    bool operator==(const Guess&) const = default;
};
int mark_column(int x) {
    return 5 * (x - 1) + 8;
}
int mark_row(int y) {
    return 2 * (y - 1) + 4;
}

// The twelve ship cells the program hides at a frozen clock time, drawn as it draws them.
std::vector<Guess> ship_cells_at(int hours, int minutes, int seconds) {
    set_random_seed(games::clock_seed(hours, minutes, seconds));
    auto draw = [](int n) { return int(random_below(uint16_t(n))) + 1; };
    std::vector<Guess> cells(12);
    int a = draw(7), b = draw(9), c = draw(9), d = draw(7);
    int e = draw(7), f = draw(7), g = draw(7), h = draw(7);
    for (int i = 0; i < 3; i++) {
        // The program keeps 0-based grid places; the player types them plus 1.
        cells[size_t(i)] = {a + i + 1, b + 1};
        cells[size_t(3 + i)] = {c + 1, d + i + 1};
        cells[size_t(6 + i)] = {e + i + 1, f + i + 1};
        cells[size_t(9 + i)] = {g + i + 1, h + i + 1};
    }
    return cells;
}

struct Hideout {
    int hours, minutes, seconds;
    std::vector<Guess> cells;
    std::set<Guess> distinct() const { return {cells.begin(), cells.end()}; }
};

// The first frozen time whose ships share a cell, or do not, as asked.
Hideout find_hideout(bool ships_share_a_cell) {
    for (int minutes = 0; minutes < 60; minutes++) {
        for (int seconds = 0; seconds < 60; seconds++) {
            Hideout hideout{10, minutes, seconds, ship_cells_at(10, minutes, seconds)};
            if ((hideout.distinct().size() < 12) == ships_share_a_cell) return hideout;
        }
    }
    ADD_FAILURE() << "no such time";
    return {};
}

class BattleshipsGame : public ::testing::Test {
  protected:
    void start(const Hideout& hideout) {
        hideout_ = hideout;
        session_ = std::make_unique<TerminalSession>(
            "battleships", games::frozen_clock(hideout.hours, hideout.minutes, hideout.seconds));
        ASSERT_TRUE(session_->wait_for_text_at(60, 12, "X-coord :     "));
        ASSERT_TRUE(session_->wait_for_cursor(71, 12));
    }
    TerminalSession& session() { return *session_; }

    void guess(int x, int y) {
        enter(session(), std::to_string(x));
        enter(session(), std::to_string(y));
    }

    // A ship cell that belongs to one ship only.
    Guess lone_ship_cell() const {
        for (const Guess& cell : hideout_.cells) {
            if (std::count(hideout_.cells.begin(), hideout_.cells.end(), cell) == 1) return cell;
        }
        return hideout_.cells[0];
    }

    void expect_mark(int column, int row, uint8_t character, int foreground, bool blink) {
        SCOPED_TRACE(testing::Message() << "mark at " << column << "," << row);
        for (int c : {column, column + 1}) {
            Cell shown = session().cell(c, row);
            EXPECT_EQ(shown.character, character);
            EXPECT_EQ(shown.foreground, foreground);
            EXPECT_EQ(shown.background, cyan);
            EXPECT_EQ(shown.blink, blink);
        }
    }

    Hideout hideout_;
    std::unique_ptr<TerminalSession> session_;
};

TEST_F(BattleshipsGame, ScreenShowsTitleGridFrameAndIntroduction) {
    start(find_hideout(false));
    TerminalSession& s = session();
    EXPECT_EQ(text_at(s, 4, 1, 73),
              "     MIRVELAK DEMO GAME OF BATTLE SHIPS     A Tutorial Example           ");
    EXPECT_EQ(s.cell(4, 1).foreground, light_cyan);
    EXPECT_EQ(s.cell(4, 1).background, blue);
    EXPECT_EQ(s.cell(76, 1).background, blue);
    EXPECT_EQ(s.cell(3, 1).background, cyan);
    EXPECT_EQ(s.cell(77, 1).background, cyan);

    for (int y = 1; y <= 10; y++) {
        SCOPED_TRACE(y);
        std::string row = text_at(s, 1, mark_row(y), 56);
        // Column 4 of the first field of plus signs carries the frame's line.
        std::string expected = (y < 10 ? " " : "") + std::to_string(y) + " " + char(186) + "   +";
        for (int x = 2; x <= 10; x++) expected += "    +";
        EXPECT_EQ(row, expected + "   ");
        EXPECT_EQ(s.cell(8, mark_row(y)).foreground, magenta);
        EXPECT_EQ(s.cell(8, mark_row(y)).background, cyan);
        if (y < 10) {
            EXPECT_EQ(text_at(s, 1, mark_row(y) + 1, 5), std::string("   ") + char(186) + " ");
        }
    }
    EXPECT_EQ(text_at(s, 4, 23, 53), std::string(1, char(200)) + std::string(51, char(205)) + " ");
    EXPECT_EQ(text_at(s, 1, 24, 56), "       1    2    3    4    5    6    7    8    9   10   ");

    const char* introduction[] = {"I have 4 hidden",     "battleships in these",
                                  "waters. Each is of",  "length 3. You have as",
                                  "many guesses as you", "want..... Good Luck!"};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(text_at(s, 60, 4 + i, int(strlen(introduction[i]))), introduction[i]);
    }
    EXPECT_EQ(s.cell(60, 4).foreground, light_green);
    EXPECT_EQ(text_at(s, 57, 25, 22), "ENTER -1 to escape....");
    EXPECT_EQ(s.cell(60, 12).foreground, dark_grey);
    EXPECT_EQ(s.cell(1, 25).background, cyan);
}

struct EscapeCase {
    const char* name;
    std::vector<const char*> lines;
};

class BattleshipsEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(BattleshipsEscape, MinusOneEndsOnABlackClearedScreen) {
    TerminalSession session("battleships");
    ASSERT_TRUE(session.wait_for_text_at(60, 12, "X-coord :     "));
    for (const char* line : GetParam().lines) enter(session, line);
    EXPECT_EQ(session.wait_for_exit(), 0);
    for (int row = 1; row <= 25; row++) {
        SCOPED_TRACE(row);
        EXPECT_EQ(session.row_text(row), std::string(80, ' '));
        EXPECT_EQ(session.cell(1, row).background, black);
        EXPECT_EQ(session.cell(80, row).background, black);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BattleshipsEscape,
                         ::testing::Values(EscapeCase{"AtX", {"-1"}},
                                           EscapeCase{"AtY", {"3", "-1"}},
                                           EscapeCase{"AfterAGuess", {"2", "2", "-1"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BattleshipsGame, OutOfRangeCoordinatesKeepThePreviousMarkColumnOrRow) {
    start(find_hideout(false));
    // Before any guess in range, the marks go to the grid's first column and row.
    guess(0, 11);
    expect_mark(8, 4, light_shade, dark_grey, false);
    EXPECT_EQ(text_at(session(), 60, 12, 14), "X-coord :     ");

    guess(1, 6);  // column 1 never holds a ship
    expect_mark(8, 14, light_shade, dark_grey, false);
    guess(7, 0);  // the row is out of range: row 14 stays
    expect_mark(38, 14, light_shade, dark_grey, false);
    guess(-5, 1);  // the column is out of range: column 38 stays
    expect_mark(38, 4, light_shade, dark_grey, false);
    EXPECT_EQ(text_at(session(), 60, 20, 14), std::string(14, ' '));
    EXPECT_TRUE(session().running());
}

TEST_F(BattleshipsGame, HitsBlinkAndRepeatedHitsShowAgainButDoNotWin) {
    start(find_hideout(false));
    Guess ship = lone_ship_cell();
    guess(ship.x, ship.y);
    expect_mark(mark_column(ship.x), mark_row(ship.y), medium_shade, light_green, true);
    EXPECT_EQ(text_at(session(), 60, 20, 14), "Hit....       ");
    EXPECT_EQ(session().cell(60, 20).foreground, light_green);
    EXPECT_TRUE(session().cell(60, 20).blink);

    // "Hit...." stays until the next guess has been typed; a guess out of range on both
    // coordinates then marks the same place, over the blinking hit.
    enter(session(), "0");
    EXPECT_EQ(text_at(session(), 60, 20, 7), "Hit....");
    enter(session(), "0");
    EXPECT_EQ(text_at(session(), 60, 20, 14), std::string(14, ' '));
    expect_mark(mark_column(ship.x), mark_row(ship.y), light_shade, dark_grey, false);

    // Twelve more guesses on the same cell each show the hit, but one cell found is not a win.
    for (int i = 0; i < 12; i++) {
        guess(ship.x, ship.y);
        expect_mark(mark_column(ship.x), mark_row(ship.y), medium_shade, light_green, true);
        EXPECT_EQ(text_at(session(), 60, 20, 7), "Hit....");
    }
    EXPECT_TRUE(session().running());
    EXPECT_EQ(text_at(session(), 60, 18, 11), std::string(11, ' '));
    EXPECT_EQ(text_at(session(), 60, 12, 14), "X-coord :     ");
}

TEST_F(BattleshipsGame, FindingEveryShipCellWinsAndCountsEveryGuess) {
    // Crossing ships: a shared cell found twice and first must not stop the game from ending.
    Hideout hideout = find_hideout(true);
    start(hideout);
    std::set<Guess> cells = hideout.distinct();
    Guess shared{};
    for (const Guess& cell : cells) {
        if (std::count(hideout.cells.begin(), hideout.cells.end(), cell) > 1) shared = cell;
    }
    const int shared_column = mark_column(shared.x), shared_row = mark_row(shared.y);
    guess(shared.x, shared.y);
    EXPECT_EQ(text_at(session(), 60, 20, 14), "Hit....       ");
    guess(shared.x, shared.y);
    guess(0, 1);  // out of range: counted, never a hit
    int guesses = 3;
    cells.erase(shared);
    for (const Guess& cell : cells) {
        ASSERT_TRUE(session().running());
        guess(cell.x, cell.y);
        guesses++;
    }
    // The program ends at once; its last screen stays.
    ASSERT_EQ(session().wait_for_exit(), 0);
    TerminalSession& s = session();
    int shift = games::final_screen_shift(s, 60, 18, "You got all");
    ASSERT_GE(shift, 0) << s.screen_text();
    const std::string count_line = std::to_string(guesses) + " Guesses";
    EXPECT_EQ(text_at(s, 60, 19 - shift, 11), "the ships !");
    EXPECT_EQ(text_at(s, 60, 20 - shift, 14),
              count_line + std::string(14 - count_line.size(), ' '));
    EXPECT_EQ(text_at(s, 60, 22 - shift, 10), "Well done!");
    for (int row : {18, 19, 20, 22}) {
        EXPECT_EQ(s.cell(60, row - shift).foreground, blue);
        EXPECT_EQ(s.cell(60, row - shift).background, cyan);
        EXPECT_FALSE(s.cell(60, row - shift).blink);
    }
    EXPECT_EQ(s.cell(shared_column, shared_row - shift).character, medium_shade);
}

}  // namespace
