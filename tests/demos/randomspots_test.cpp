// End-to-end tests of randomspots with the clock frozen, so that its ten draws are known: each
// line lands where its number says, a draw of 0 writes where the cursor stands, and a line end
// on row 25 scrolls the screen.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "demo_support.h"
#include "terminal_session.h"
#include "text.h"

namespace demos {
namespace {

using e2e::TerminalSession;

constexpr std::string_view line_text = "The Random Function";

std::array<int, 10> draws_at(int minutes, int seconds) {
    set_random_seed(clock_seed(minutes, seconds));
    std::array<int, 10> draws{};
    for (int& draw : draws) draw = random_below(25);
    return draws;
}

// The screen that ten draws give: each number is the colour and the row of its line and, doubled
// plus 5, the column; row 0 is off the screen, so a draw of 0 leaves the cursor where it is.
struct ExpectedScreen {
    std::vector<std::string> rows = std::vector<std::string>(25, blank_row());
    std::vector<std::vector<int>> colour_values =
        std::vector<std::vector<int>>(25, std::vector<int>(80, -1));  // -1: never written
    int column = 1, row = 1;

    explicit ExpectedScreen(const std::array<int, 10>& draws) {
        for (int draw : draws) {
            if (draw >= 1) {
                column = 2 * draw + 5;
                row = draw;
            }
            for (size_t i = 0; i < line_text.size(); ++i) {
                rows[row - 1][column - 1 + i] = line_text[i];
                colour_values[row - 1][column - 1 + i] = draw;
            }
            column = 1;
            if (++row > 25) {
                rows.erase(rows.begin());
                rows.push_back(blank_row());
                colour_values.erase(colour_values.begin());
                colour_values.push_back(std::vector<int>(80, -1));
                row = 25;
            }
        }
    }
};

struct Case {
    const char* name;
    std::function<bool(const std::array<int, 10>&)> wanted;
};

const Case cases[] = {
    {"first draw 0", [](const auto& draws) { return draws[0] == 0; }},
    {"0 after a line on rows 1 to 23",
     [](const auto& draws) {
         for (size_t i = 1; i < draws.size(); ++i) {
             if (draws[i] == 0 && draws[i - 1] >= 1 && draws[i - 1] <= 23) return true;
         }
         return false;
     }},
    {"0 after a line on row 24, which scrolls",
     [](const auto& draws) {
         for (size_t i = 1; i < draws.size(); ++i) {
             if (draws[i] == 0 && draws[i - 1] == 24) return true;
         }
         return false;
     }},
    {"a black line on row 16, blinking",
     [](const auto& draws) {
         for (int draw : draws) {
             if (draw == 16) return true;
         }
         return false;
     }},
};

TEST(Randomspots, LinesLandWhereTheirNumbersSay) {
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        // The first time of the hour whose draws show the case.
        int minutes = 0, seconds = 0;
        bool found = false;
        for (int t = 0; t < 3600 && !found; ++t) {
            minutes = t / 60, seconds = t % 60;
            found = test_case.wanted(draws_at(minutes, seconds));
        }
        ASSERT_TRUE(found);
        std::array<int, 10> draws = draws_at(minutes, seconds);
        ExpectedScreen expected(draws);

        Launched launched("randomspots", 7, 0, frozen_clock(minutes, seconds));
        TerminalSession& session = launched.session();
        ASSERT_TRUE(launched.wait_for_program_end()) << session.screen_text();
        for (int row = 1; row <= 25; ++row) {
            EXPECT_EQ(session.row_text(row), expected.rows[row - 1]) << "row " << row;
            for (int column = 1; column <= 80; ++column) {
                int value = expected.colour_values[row - 1][column - 1];
                if (value < 0) continue;
                e2e::Cell cell = session.cell(column, row);
                EXPECT_EQ(cell.foreground, value % 16) << "column " << column << ", row " << row;
                EXPECT_EQ(cell.blink, value >= 16) << "column " << column << ", row " << row;
                EXPECT_EQ(cell.background, 0) << "column " << column << ", row " << row;
            }
        }
        EXPECT_EQ(session.cursor_column(), expected.column);
        EXPECT_EQ(session.cursor_row(), expected.row);
        EXPECT_EQ(launched.finish(), 0);
    }
}

}  // namespace
}  // namespace demos
