// The editor's text model in the test's own process: the changed mark against the file as last
// saved, the cursor that redo gives, and the lines that marks (breakpoints) stay on as lines
// come and go.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "text_buffer.h"

namespace {

// One letter an operation: t types 'a' at the cursor, n a line end, x takes out the character
// before the cursor (or the line end), s saves, u undoes, r redoes.
void apply(Text& t, Place& cursor, char op) {
    switch (op) {
        case 't':
            cursor = text_insert(t, cursor, "a", cursor, text_new_group(t), true);
            break;
        case 'n':
            cursor = text_insert(t, cursor, "\n", cursor, text_new_group(t));
            break;
        case 'x': {
            Place from{cursor.row, cursor.column - 1};
            if (cursor.column == 0)
                from = {cursor.row - 1, int(t.rows[size_t(cursor.row - 1)].size())};
            text_remove(t, from, cursor, cursor, text_new_group(t));
            cursor = from;
            break;
        }
        case 's':
            text_mark_saved(t);
            break;
        case 'u':
            text_undo(t, cursor);
            break;
        case 'r':
            text_redo(t, cursor);
            break;
    }
}

// The mark says whether the text differs from the file as last saved; whenever it says "same",
// the text is the saved one byte for byte (else Ctrl-Q would quit without asking).
TEST(TextModel, ChangedMarkIsTheDifferenceFromTheSavedFile) {
    const struct {
        const char* ops;
        bool changed;
    } cases[] = {
        {"", false},      {"t", true},        {"ts", false},
        {"tsu", true},     // undone past the save
        {"tsur", false},   // and redone to it
        {"tsut", true},    // undone past the save, then an edit: the saved text is gone
        {"tsutu", true},   // undoing that edit does not bring the saved text back
        {"tsutur", true},  // nor does redoing it
        {"tst", true},     // typing after a save is not taken into the step before it
        {"tstu", false},   // so its undo gives the saved text again
        {"tntxs", false},  // saved after a line end, typing and a character taken out
        {"tntxsu", true}, {"tntxsur", false}, {"tntxsx", true},
        {"ttsuu", true},  {"tsuus", false},  // saved again where nothing is left to undo
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ops);
        Text t;
        ASSERT_TRUE(text_load(t, "begin\nend.\n"));
        Place cursor;
        std::string saved = text_bytes(t);
        for (const char* op = c.ops; *op; ++op) {
            apply(t, cursor, *op);
            if (*op == 's') saved = text_bytes(t);
            if (!text_changed(t)) {
                EXPECT_EQ(text_bytes(t), saved) << "after " << *op;
            }
        }
        EXPECT_EQ(text_changed(t), c.changed);
    }
}

// Redo puts the cursor where the change left it, as the key that made it did.
TEST(TextModel, RedoPutsTheCursorAfterTheChange) {
    const struct {
        const char* ops;
        Place cursor;
    } cases[] = {
        {"tttuur", {0, 3}},  // the characters typed one after the other: one step
        {"tnturr", {1, 1}}, {"tnuurr", {1, 0}},
        {"ttxur", {0, 1}},  // the character taken out: the cursor where it was
        {"nxur", {0, 0}},   // a line end taken out
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ops);
        Text t;
        ASSERT_TRUE(text_load(t, "begin\nend.\n"));
        Place cursor;
        for (const char* op = c.ops; *op; ++op) apply(t, cursor, *op);
        EXPECT_EQ(cursor, c.cursor) << cursor.row << ":" << cursor.column;
    }
    // A key's edits of one group (overwrite: a character out, another in) come back together.
    Text t;
    ASSERT_TRUE(text_load(t, "abc\n"));
    int group = text_new_group(t);
    text_remove(t, {0, 1}, {0, 2}, {0, 1}, group);
    text_insert(t, {0, 1}, "X", {0, 1}, group);
    Place cursor;
    ASSERT_TRUE(text_undo(t, cursor));
    EXPECT_EQ(t.rows[0], "abc");
    EXPECT_EQ(cursor, (Place{0, 1}));
    ASSERT_TRUE(text_redo(t, cursor));
    EXPECT_EQ(t.rows[0], "aXc");
    EXPECT_EQ(cursor, (Place{0, 2}));
}

// Marks on lines follow their text through every change, its undo and its redo; a mark whose
// line is taken out goes with it.
TEST(TextModel, MarksStayOnTheirText) {
    const std::string text = "program p;\nbegin\n  a;\n  b;\n  c;\nend.\n";
    enum Kind { insert, remove };
    const struct {
        const char* what;
        Kind kind;
        Place from;
        Place to;  // remove: up to here
        const char* inserted;
        std::set<int> after;   // marks on lines 3 and 5 before
        std::set<int> undone;  // and after the undo: a mark whose line went is not back
    } cases[] = {
        {"Enter at the line's start", insert, {2, 0}, {}, "\n", {4, 6}, {3, 5}},
        {"Enter in its indentation", insert, {2, 1}, {}, "\n  ", {4, 6}, {3, 5}},
        {"Enter in its middle", insert, {2, 3}, {}, "\n  ", {3, 6}, {3, 5}},
        {"Enter at its end", insert, {2, 4}, {}, "\n  ", {3, 6}, {3, 5}},
        {"Enter on the line above", insert, {1, 5}, {}, "\n", {4, 6}, {3, 5}},
        {"three lines put in above", insert, {0, 0}, {}, "x\ny\nz\n", {6, 8}, {3, 5}},
        {"its line joined to the one above", remove, {1, 5}, {2, 0}, "", {4}, {5}},
        {"the line below joined to it", remove, {2, 4}, {3, 0}, "", {3, 4}, {3, 5}},
        {"its whole line taken out", remove, {2, 0}, {3, 0}, "", {4}, {5}},
        // From its indentation to the marked line 5's: what is left is line 5's text.
        {"lines from its indentation on", remove, {2, 2}, {4, 2}, "", {3}, {5}},
        {"lines from its middle on", remove, {2, 3}, {4, 3}, "", {3}, {3}},
        {"characters within it", remove, {2, 0}, {2, 2}, "", {3, 5}, {3, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Text t;
        ASSERT_TRUE(text_load(t, text));
        std::set<int> marks{3, 5};
        auto follow = [&] {
            for (const LineChange& change : text_take_line_changes(t))
                marks = lines_after_change(marks, change);
        };
        if (c.kind == insert) {
            text_insert(t, c.from, c.inserted, c.from, text_new_group(t));
        } else {
            text_remove(t, c.from, c.to, c.to, text_new_group(t));
        }
        follow();
        EXPECT_EQ(marks, c.after);
        std::set<int> edited = marks;
        Place cursor;
        ASSERT_TRUE(text_undo(t, cursor));
        follow();
        EXPECT_EQ(marks, c.undone) << "undone";
        ASSERT_TRUE(text_redo(t, cursor));
        follow();
        EXPECT_EQ(marks, edited) << "redone";
    }
}

}  // namespace
