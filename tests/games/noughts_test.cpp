// End-to-end tests of noughts: the opening questions and title screen, the board, the turns,
// the win test, the another-game question and the farewell screen, in colour and monochrome.
#include <gtest/gtest.h>

#include <string>

#include "game_support.h"
#include "terminal_session.h"

namespace {

using e2e::Cell;
using e2e::TerminalSession;
using games::enter;
using games::text_at;

constexpr int light_grey = 7, black = 0, red = 4, magenta = 5, cyan = 3, dark_grey = 8,
              light_blue = 9, light_green = 10, light_magenta = 13;

// Screen place of a cell's single character, 1-based like all places passed to the session.
struct CellPlace {
    int column, row;
};
// Cells 1 to 9 run left to right, then down, with 14 columns and 6 rows from one centre to the
// next. Cell 6, for example, has (6 - 1) % 3 = 2 and (6 - 1) / 3 = 1, which gives column 39, row
// 11.
CellPlace cell_place(int cell) {
    return {11 + 14 * ((cell - 1) % 3), 5 + 6 * ((cell - 1) / 3)};
}

// A free cell shows its own digit and a taken one X or O, so this one character tells the cell's
// state. The cast lets the code be compared with character literals.
char shown_in(const TerminalSession& session, int cell) {
    return char(session.cell(cell_place(cell).column, cell_place(cell).row).character);
}

// A session past the title screen, at the first player's first turn.
class NoughtsGame : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so every test runs its own copy of the
    // program from the first question on.
    TerminalSession session{"noughts"};

    // Answers the opening questions in the order the program asks them; only the colour answer
    // varies between tests. The fatal assertions leave just this function, so after a failure here
    // the calling test still carries on.
    void start(const char* colour_answer) {
        ASSERT_TRUE(session.wait_for_text("Do you have a colour monitor ? (y/n) "));
        enter(session, colour_answer);
        enter(session, "Anne");
        enter(session, "Bob");
        enter(session, "1988");
        ASSERT_TRUE(session.wait_for_text("HIT ENTER!"));
        // Both empty lines go out without a wait between them. The two waits below then hold the
        // test until the first turn is drawn and the cursor stands in the answer field.
        session.type_line("");
        session.type_line("");
        ASSERT_TRUE(session.wait_for_text_at(60, 5, "Player 1's move..."));
        ASSERT_TRUE(session.wait_for_cursor(72, 8));
    }

    // Plays the cells in turn, X first, and waits for each turn to be drawn.
    void play(std::initializer_list<int> moves) {
        // Marks alternate by position in the list: {1, 4, 2} puts X on 1, O on 4 and X on 2. A
        // cell already taken would not pass the turn on and would shift every later mark to the
        // other player, so lists must name free cells only.
        for (int cell : moves) enter(session, std::to_string(cell));
    }
};

// The first four fields are typed as answers; the rest is what the title screen must then show.
struct TitleCase {
    const char* colour_answer;
    const char* name1;
    const char* name2;
    const char* year;
    std::string credit_line;  // from column 25 of row 20
    std::string copyright;    // from column 25 of row 22
    int banner_colour, credit_colour, enter_colour, background;
    bool enter_blinks;
};

// Opens its own session instead of deriving from NoughtsGame, whose start() types fixed names and
// goes on past the title screen.
class NoughtsTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(NoughtsTitle, ShowsBannerCreditLineAndYear) {
    const TitleCase& c = GetParam();
    TerminalSession session("noughts");
    ASSERT_TRUE(session.wait_for_text("Do you have a colour monitor ? (y/n) "));
    // The question is 37 characters long, so a cursor in column 47 means that it begins in column
    // 10.
    EXPECT_EQ(session.cursor_column(), 47);
    // Anything but Y or N asks again.
    enter(session, "x");
    // The cursor back at the start of the answer field shows that "x" was refused; an accepted
    // answer would have led to the name question.
    ASSERT_TRUE(session.wait_for_cursor(47, 5));
    enter(session, c.colour_answer);
    ASSERT_TRUE(session.wait_for_text_at(10, 10, "What is the first player's name ? "));
    enter(session, c.name1);
    ASSERT_TRUE(session.wait_for_text_at(10, 15, "What is the second player's name ? "));
    enter(session, c.name2);
    ASSERT_TRUE(session.wait_for_text_at(10, 20, "What is the year ? "));
    enter(session, c.year);
    ASSERT_TRUE(session.wait_for_text_at(60, 24, "HIT ENTER!"));

    // Rows 5, 9 and 13 are samples of the banner, each compared over 72 columns so that the gaps
    // between the shapes count too.
    EXPECT_EQ(text_at(session, 4, 5, 72),
              "         OO       **                         XX       XX    **          ");
    EXPECT_EQ(text_at(session, 4, 9, 72),
              "    OO        OO       SSSSS   ++++++++++        XXX              SSSSS ");
    EXPECT_EQ(text_at(session, 4, 13, 72),
              "         OO            SSSSS                 XX        XX         SSSSS ");
    EXPECT_EQ(text_at(session, 30, 18, 25), "** NOUGHTS AND CROSSES **");
    // One column more than the longest line: the line ends where it should.
    EXPECT_EQ(text_at(session, 25, 20, 52),
              c.credit_line + std::string(52 - c.credit_line.size(), ' '));
    // The extra blank proves that nothing follows the year.
    EXPECT_EQ(text_at(session, 25, 22, int(c.copyright.size()) + 1), c.copyright + " ");

    // Nine spaces from column 4 put the first O of row 5 in column 13, so this samples a drawn
    // character and not a gap.
    EXPECT_EQ(session.cell(13, 5).foreground, c.banner_colour);
    EXPECT_EQ(session.cell(13, 5).background, c.background);
    EXPECT_EQ(session.cell(1, 1).background, c.background);
    EXPECT_EQ(session.cell(30, 18).foreground, c.credit_colour);
    EXPECT_EQ(session.cell(25, 22).foreground, c.credit_colour);
    EXPECT_EQ(session.cell(60, 24).foreground, c.enter_colour);
    EXPECT_EQ(session.cell(60, 24).blink, c.enter_blinks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoughtsTitle,
    ::testing::Values(
        // Two names of 10 characters (the second cut from 11) end the credit line in column 75.
        TitleCase{"yes", "Alexandria", "Bartholomew", "1988",
                  "Alexandria and Bartholome Productions Incorporated.", "CopyRight  (c)  1988",
                  light_blue, light_magenta, light_green, light_grey, true},
        // Empty names show as nothing; a negative year keeps its sign; monochrome keeps the
        // console's first colours throughout.
        TitleCase{"n", "", "", "-5", " and  Productions Incorporated.", "CopyRight  (c)  -5",
                  light_grey, light_grey, light_grey, black, false}));

TEST_F(NoughtsGame, BoardIsDrawnInItsColours) {
    start("y");
    for (int column = 5; column <= 45; column++) {
        SCOPED_TRACE(column);
        // Where the lines cross, the upright's character wins: columns 18 and 32 hold 186 in rows
        // 8 and 14 too.
        uint8_t expected = (column == 18 || column == 32) ? 186 : 205;
        EXPECT_EQ(session.cell(column, 8).character, expected);
        EXPECT_EQ(session.cell(column, 14).character, expected);
    }
    // One place beyond either end must be blank, which pins the horizontal lines to columns 5 to
    // 45.
    EXPECT_EQ(session.cell(4, 8).character, ' ');
    EXPECT_EQ(session.cell(46, 14).character, ' ');
    // Rows 1 and 21 are included to show that the uprights stop at rows 2 and 20.
    for (int row = 1; row <= 21; row++) {
        SCOPED_TRACE(row);
        uint8_t expected = (row >= 2 && row <= 20) ? 186 : ' ';
        EXPECT_EQ(session.cell(18, row).character, expected);
        EXPECT_EQ(session.cell(32, row).character, expected);
    }
    EXPECT_EQ(session.cell(18, 2).foreground, light_blue);
    EXPECT_EQ(session.cell(18, 2).background, cyan);
    for (int cell = 1; cell <= 9; cell++) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(shown_in(session, cell), char('0' + cell));
        EXPECT_EQ(session.cell(cell_place(cell).column, cell_place(cell).row).foreground, red);
    }
    EXPECT_EQ(text_at(session, 10, 24, 21), "Press 'Q' to quit....");
    EXPECT_EQ(session.cell(10, 24).foreground, red);
    // 21 characters from column 60 reach column 80, so the answer field is checked to the screen's
    // edge.
    EXPECT_EQ(text_at(session, 60, 8, 21), "Position ?           ");
    EXPECT_EQ(session.cell(60, 5).foreground, magenta);
    EXPECT_EQ(session.cell(80, 25).background, cyan);
}

TEST_F(NoughtsGame, TurnsRefuseTakenCellsAndReadTheFirstCharacter) {
    start("y");
    // "12" takes cell 1; the rest of the line is dropped.
    enter(session, "12");
    EXPECT_EQ(shown_in(session, 1), 'X');
    EXPECT_EQ(shown_in(session, 2), '2');
    EXPECT_EQ(session.cell(11, 5).foreground, dark_grey);
    EXPECT_TRUE(session.wait_for_text_at(60, 5, "Player 2's move..."));

    // A taken cell beeps and the same player is asked again; another wrong answer is refused
    // silently; the answer field is cleared for each new try.
    int bells = session.bell_count();
    enter(session, "1");
    EXPECT_EQ(session.bell_count(), bells + 1);
    EXPECT_EQ(shown_in(session, 1), 'X');
    enter(session, "z");
    EXPECT_EQ(session.bell_count(), bells + 1);
    EXPECT_EQ(text_at(session, 60, 5, 18), "Player 2's move...");
    EXPECT_EQ(text_at(session, 60, 8, 21), "Position ?           ");
    // The two refusals cost no turn: player 2 still places the O, and only then does the move pass
    // to player 1.
    enter(session, "5");
    EXPECT_EQ(shown_in(session, 5), 'O');
    EXPECT_TRUE(session.wait_for_text_at(60, 5, "Player 1's move..."));
}

// The parameter is the quitting answer, in upper or lower case.
class NoughtsQuit : public NoughtsGame, public ::testing::WithParamInterface<const char*> {};

TEST_P(NoughtsQuit, EndsTheGameWithoutAMarkAndAsksForAnother) {
    start("y");
    play({5});
    enter(session, GetParam());
    ASSERT_TRUE(session.wait_for_text_at(45, 23, "Do you want another game ? "));
    // The question's 27 characters start in column 45, which leaves the cursor in column 72.
    EXPECT_EQ(session.cursor_column(), 72);
    EXPECT_EQ(session.cell(45, 23).foreground, dark_grey);
    // The winner's text would stand here; quitting must leave it blank.
    EXPECT_EQ(text_at(session, 60, 15, 13), std::string(13, ' '));
    for (int cell = 1; cell <= 9; cell++) {
        EXPECT_EQ(shown_in(session, cell), cell == 5 ? 'X' : char('0' + cell));
    }
    enter(session, "maybe");
    ASSERT_TRUE(session.wait_for_cursor(72, 23));
    enter(session, "no");
    ASSERT_EQ(session.wait_for_exit(), 0);
    // The farewell was written in row 20 but may now be in row 19, so the shift must be known
    // before a cell's colour can be read.
    int shift = games::final_screen_shift(session, 20, 20, "Thank you for playing....");
    ASSERT_GE(shift, 0) << session.screen_text();
    EXPECT_EQ(session.cell(20, 20 - shift).background, cyan);
}

INSTANTIATE_TEST_SUITE_P(BothCases, NoughtsQuit, ::testing::Values("Q", "q"));

TEST_F(NoughtsGame, MoveCompletingTwoLinesMakesBothBlink) {
    start("y");
    // X holds 1, 2, 5 and 7 and O holds 4, 6, 8 and 9, with no line yet for either. The last free
    // cell, 3, therefore wins on a full board.
    play({1, 4, 2, 6, 5, 8, 7, 9});
    enter(session, "3");  // completes 1-2-3 and 3-5-7
    ASSERT_TRUE(session.wait_for_text_at(60, 15, "Player 1 wins"));
    EXPECT_EQ(text_at(session, 60, 15, 20), "Player 1 wins       ");
    EXPECT_EQ(session.cell(60, 15).foreground, light_green);
    // Cell 3 belongs to both lines, so the two lines make five cells, which are all of X's marks.
    for (int cell : {1, 2, 3, 5, 7}) {
        SCOPED_TRACE(cell);
        Cell shown = session.cell(cell_place(cell).column, cell_place(cell).row);
        EXPECT_EQ(shown.character, 'X');
        EXPECT_EQ(shown.foreground, light_blue);
        EXPECT_TRUE(shown.blink);
    }
    for (int cell : {4, 6, 8, 9}) {
        SCOPED_TRACE(cell);
        Cell shown = session.cell(cell_place(cell).column, cell_place(cell).row);
        EXPECT_EQ(shown.character, 'O');
        EXPECT_EQ(shown.foreground, dark_grey);
        EXPECT_FALSE(shown.blink);
    }
    ASSERT_TRUE(session.wait_for_text_at(45, 23, "Do you want another game ? "));
    // After a win the question takes the winner's colour; after quitting it is dark grey.
    EXPECT_EQ(session.cell(45, 23).foreground, light_green);
}

TEST_F(NoughtsGame, WinnerColourHoldsInMonochromeAndANewGameStartsWithX) {
    start("n");
    EXPECT_EQ(session.cell(11, 5).foreground, light_grey);
    // X has 4 and 5, O has 1 and 2, so X wins before O can add 3.
    play({4, 1, 5, 2});
    enter(session, "6");  // X completes 4-5-6
    ASSERT_TRUE(session.wait_for_text_at(60, 15, "Player 1 wins"));
    EXPECT_EQ(session.cell(60, 15).foreground, light_green);
    EXPECT_EQ(session.cell(11, 11).foreground, light_grey);  // no blink without colour
    EXPECT_FALSE(session.cell(11, 11).blink);
    ASSERT_TRUE(session.wait_for_text_at(45, 23, "Do you want another game ? "));
    EXPECT_EQ(session.cell(45, 23).foreground, light_green);

    // The same names and year: no questions, a fresh board, X first, drawn in the kept colour.
    enter(session, "y");
    ASSERT_TRUE(session.wait_for_text_at(60, 5, "Player 1's move..."));
    for (int cell = 1; cell <= 9; cell++) EXPECT_EQ(shown_in(session, cell), char('0' + cell));
    EXPECT_EQ(session.cell(11, 5).foreground, light_green);
    EXPECT_EQ(session.cell(18, 2).foreground, light_green);
    EXPECT_EQ(session.cell(1, 1).background, black);
    // X opens again although X also made the last move of the game before.
    play({9, 7});
    EXPECT_EQ(shown_in(session, 9), 'X');
    EXPECT_EQ(shown_in(session, 7), 'O');
    enter(session, "q");
    ASSERT_TRUE(session.wait_for_text_at(45, 23, "Do you want another game ? "));
    // "Player 1 wins" is 13 characters, so this also shows that the first game's result is gone.
    EXPECT_EQ(text_at(session, 60, 15, 13), std::string(13, ' '));
    enter(session, "n");
    ASSERT_EQ(session.wait_for_exit(), 0);
    int shift = games::final_screen_shift(session, 20, 20, "Thank you for playing....");
    ASSERT_GE(shift, 0) << session.screen_text();
    EXPECT_EQ(session.cell(20, 20 - shift).foreground, light_green);
}

TEST_F(NoughtsGame, FullBoardWithoutALineLeavesOnlyQ) {
    start("y");
    // X ends with 1, 3, 4, 8, 9 and O with 2, 5, 6, 7: no row, column or diagonal belongs to one
    // player. The program announces nothing and simply asks player 2 for a tenth move.
    play({1, 2, 3, 5, 4, 6, 8, 7, 9});
    ASSERT_TRUE(session.wait_for_text_at(60, 5, "Player 2's move..."));
    EXPECT_EQ(text_at(session, 60, 15, 13), std::string(13, ' '));
    int bells = session.bell_count();
    // Cells 1 and 9 hold X and 5 holds O, so player 2 is refused on its own mark as well as on the
    // other player's, with one beep each time.
    for (const char* taken : {"1", "5", "9"}) enter(session, taken);
    EXPECT_EQ(session.bell_count(), bells + 3);
    EXPECT_EQ(text_at(session, 60, 5, 18), "Player 2's move...");
    enter(session, "Q");
    EXPECT_TRUE(session.wait_for_text_at(45, 23, "Do you want another game ? "));
}

}  // namespace
