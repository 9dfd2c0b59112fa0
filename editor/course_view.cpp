// The course in the editor (docs/course.md): the exercise the file is for, its task and hints in
// a window, F6's check of the text as it is in the editor (not the file) through the course's
// engine, the verdict in a window, from there the failing check replayed in the stepper
// (run_view.cpp) or, after a pass, the next exercise and another way of writing it.
//
// A check draws nothing: it runs on the console memory, saved and put back around it, as a
// scripted run, which never shows the console on the terminal.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "course.h"
#include "editor.h"
#include "key_codes.h"
#include "screen.h"

namespace {

namespace fs = std::filesystem;
constexpr int extended = 256;

struct CourseView {
    bool active = false;
    course::Folders folders;
    std::string progress;  // the progress file
    course::Exercise exercise;
    size_t hints_shown = 0;
    std::string next_copy;  // the next exercise's copy, to open once the loop ends
};
CourseView C;

// The window: rows 3-22, columns 3-78, white on blue as the help.
constexpr int window_top = 3, window_bottom = 22, window_left = 3, window_width = 76;
constexpr int text_width_in_window = window_width - 4;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c == '\t') {
            line += "  ";
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Lines broken at blanks to the window's width.
std::vector<std::string> wrapped(const std::vector<std::string>& lines,
                                 const std::string& indent = "") {
    std::vector<std::string> out;
    for (std::string line : lines) {
        bool first = true;
        // The lines after the first are indented: that much less of the text goes on them.
        auto width = [&] { return size_t(text_width_in_window) - (first ? 0 : indent.size()); };
        while (line.size() > width()) {
            size_t cut = line.rfind(' ', width());
            if (cut == std::string::npos || cut == 0) cut = width();
            out.push_back((first ? "" : indent) + line.substr(0, cut));
            line = line.substr(cut + (line[cut] == ' ' ? 1 : 0));
            first = false;
        }
        out.push_back((first ? "" : indent) + line);
    }
    return out;
}
std::vector<std::string> wrapped(const std::string& text, const std::string& indent = "") {
    return wrapped(lines_of(text), indent);
}

// The window's rows for text, between its title and its keys.
constexpr int window_text_rows = window_bottom - 2 - (window_top + 2) + 1;

// A window's lines and the first one shown: a text longer than the window scrolls.
struct WindowText {
    std::vector<std::string> lines;
    int top = 0;
    int last_top() const { return std::max(0, int(lines.size()) - window_text_rows); }
    bool scrolls() const { return last_top() > 0; }
    // Up, Down, PgUp, PgDn, Home and End move a text that scrolls; true when the key did.
    bool scroll(int key) {
        if (!scrolls()) return false;
        switch (key) {
            case extended + scan_code::up: top -= 1; break;
            case extended + scan_code::down: top += 1; break;
            case extended + scan_code::page_up: top -= window_text_rows - 1; break;
            case extended + scan_code::page_down: top += window_text_rows - 1; break;
            case extended + scan_code::home: top = 0; break;
            case extended + scan_code::end: top = last_top(); break;
            default: return false;
        }
        top = std::clamp(top, 0, last_top());
        return true;
    }
};

// Draws the window over the editor's screen; the last line is the keys it takes. Where the
// text goes on above or below the rows shown, the window's edge says so.
void draw_window(const std::string& title, const WindowText& text, const std::string& keys) {
    editor_compose();
    for (int row = window_top; row <= window_bottom; ++row)
        put_text(window_left, row, "", colour::help, window_width);
    put_text(window_left + 2, window_top, title, 0x1E, window_width - 4);
    int row = window_top + 2;
    for (size_t i = size_t(text.top); i < text.lines.size(); ++i) {
        if (row > window_bottom - 2) break;
        put_text(window_left + 2, row++, text.lines[i], colour::help, text_width_in_window);
    }
    auto mark = [](int row, const std::string& more) {
        put_text(window_left + window_width - 2 - int(more.size()), row, more, 0x1B,
                 int(more.size()));
    };
    if (text.top > 0) mark(window_top + 1, "Up: more above");
    if (text.top < text.last_top()) mark(window_bottom - 1, "Down: more below");
    put_text(window_left + 2, window_bottom, keys, 0x1B, window_width - 4);
    move_cursor(window_left + 2 + std::min(int(keys.size()), window_width - 5), window_bottom);
}

std::string exercise_heading() {
    return C.exercise.name + "  " + C.exercise.title;
}

// The task, and the hints asked for so far.
std::vector<std::string> task_lines() {
    std::vector<std::string> lines = wrapped(course::task_paragraphs(C.exercise.task));
    for (size_t i = 0; i < C.hints_shown && i < C.exercise.hints.size(); ++i) {
        lines.push_back("");
        std::string label = "Hint " + std::to_string(i + 1) + ": ";
        std::vector<std::string> hint =
            wrapped(label + C.exercise.hints[i], std::string(label.size(), ' '));
        lines.insert(lines.end(), hint.begin(), hint.end());
    }
    return lines;
}

std::string hint_key_text() {
    size_t left = C.exercise.hints.size() - std::min(C.hints_shown, C.exercise.hints.size());
    if (left == 0) return "no more hints; F6 checks your text";
    return "Shift-F7 a hint (" + std::to_string(left) + " left), F6 checks";
}

// The task window until a key that does not scroll it; that key, for the caller to take or
// drop. After a hint the window ends with it, the newest.
int show_task(bool at_end) {
    WindowText text{task_lines()};
    if (at_end) text.top = text.last_top();
    for (;;) {
        draw_window(" Exercise " + exercise_heading() + " ", text,
                    hint_key_text() + ", any other key closes");
        int key = same_key_as(editor_read_key());
        if (!text.scroll(key)) return key;
    }
}

bool is_hint_key(int key) {
    return key == extended + scan_code::shift_f1 + 6;
}
bool is_task_key(int key) {
    return key == extended + scan_code::f1 + 6;
}

// The key that closed the task window, for the editor to take; -1 for one that only closes it.
int passed_on(int key) {
    if (key == key_code::esc || key == key_code::enter || key == ' ' || is_task_key(key)) return -1;
    return key;
}

// The task window, on again at each hint key; a key the window does not take goes back to the
// editor (-1: none).
int task_window(bool hint_first) {
    if (hint_first) course_key_hint_only();
    bool hinted = hint_first;
    for (;;) {
        int key = show_task(hinted);
        if (!is_hint_key(key)) return key;
        course_key_hint_only();
        hinted = true;
    }
}

std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char b[16];
    std::strftime(b, sizeof b, "%Y-%m-%d", &local);
    return b;
}

// The exercise after this one in the course's order; "" for the last.
std::string next_name() {
    std::vector<std::string> names = course::exercise_names(C.folders.course);
    for (size_t i = 0; i + 1 < names.size(); ++i)
        if (names[i] == C.exercise.name) return names[i + 1];
    return "";
}

// Another way: the course's accepted solution beside the learner's text, read only; the two
// scroll together.
void show_another_way(const std::string& way) {
    std::vector<std::string> left, right;
    for (int r = 0; r < int(E.text.rows.size()); ++r)
        left.push_back(shown_row(E.text.rows[size_t(r)]));
    for (const std::string& l : lines_of(way)) right.push_back(shown_row(l));
    int half = screen_width / 2 - 1;
    int top = 0, column = 0;
    int rows = key_row - first_text_row - 1;  // the text rows and the status row
    for (;;) {
        fill_row(title_row, colour::title);
        put_text(2, title_row, "Yours: " + E.name, colour::title, half - 1);
        put_text(half + 3, title_row, "Another way (read only)", colour::title, half - 1);
        for (int i = 0; i < rows; ++i) {
            int row = first_text_row + i;
            size_t r = size_t(top + i);
            auto part = [&](const std::vector<std::string>& side) {
                if (r >= side.size() || column >= int(side[r].size())) return std::string();
                return side[r].substr(size_t(column), size_t(half));
            };
            put_text(1, row, part(left), colour::text, half);
            put_text(half + 1, row, std::string(1, char(179)), colour::panel_title, 1);
            put_text(half + 2, row, "", colour::text, screen_width - half - 1);
            put_text(half + 3, row, part(right), colour::text, half);
        }
        fill_row(key_row, colour::keys);
        put_text(2, key_row, "Up Down PgUp PgDn Left Right: scroll    Esc: back to your text",
                 colour::keys, screen_width - 2);
        move_cursor(1, key_row);
        int key = editor_read_key();
        int longest = int(std::max(left.size(), right.size()));
        switch (key) {
            case extended + scan_code::up:
                top = std::max(0, top - 1);
                break;
            case extended + scan_code::down:
                top = std::min(std::max(0, longest - rows), top + 1);
                break;
            case extended + scan_code::page_up:
                top = std::max(0, top - rows);
                break;
            case extended + scan_code::page_down:
                top = std::min(std::max(0, longest - rows), top + rows);
                break;
            case extended + scan_code::left:
                column = std::max(0, column - 8);
                break;
            case extended + scan_code::right:
                column += 8;
                break;
            case extended + scan_code::home:
                top = column = 0;
                break;
            case key_code::esc:
            case key_code::enter:
            case key_code::ctrl_q:
                return;
            default:
                break;
        }
    }
}

// After a pass: the next exercise's copy made as 'learn NN-K' makes it, and opened once the
// editor's loop ends (the text asked to be saved first).
void open_next(const std::string& name) {
    course::Exercise next;
    course::FormError error;
    if (!course::read_exercise(C.folders.course, name, next, error)) {
        E.message = error.text();
        return;
    }
    // As the editor's quit asks: Y saves, N goes on without, Esc stays with the text.
    while (text_changed(E.text)) {
        E.message = "Save " + E.name + " before the next exercise? (Y/N/Esc)";
        editor_compose();
        int key = editor_read_key();
        E.message.clear();
        if (key == 'y' || key == 'Y') {
            if (!editor_save()) return;
            break;
        }
        if (key == 'n' || key == 'N') break;
        if (key == key_code::esc) {
            E.message = "still on " + C.exercise.name + " (N after a pass opens " + name + ")";
            return;
        }
    }
    std::string folder = E.path.substr(0, E.path.rfind('/'));
    std::string copy, problem;
    std::vector<std::string> warnings;
    if (!course::start_copy(next, C.folders, folder.empty() ? "/" : folder, copy, problem,
                            warnings)) {
        E.message = problem;
        return;
    }
    C.next_copy = copy;
    E.quit = true;
}

}  // namespace

bool course_open(const CourseOpening& opening, std::string& why) {
    C = CourseView{};
    C.folders = {opening.course, opening.disk};
    C.progress = opening.progress;
    course::FormError error;
    if (!course::read_exercise(C.folders.course, opening.exercise, C.exercise, error)) {
        why = error.text();
        return false;
    }
    C.active = true;
    return true;
}

bool course_active() {
    return C.active;
}

int course_show_task_at_opening() {
    if (!C.active) return -1;
    return passed_on(task_window(false));
}

void course_key_hint_only() {
    if (C.hints_shown < C.exercise.hints.size()) {
        ++C.hints_shown;
        E.message = "hint " + std::to_string(C.hints_shown) + " of " +
                    std::to_string(C.exercise.hints.size());
    } else {
        E.message = "no more hints";
    }
}

void course_key_task() {
    if (!C.active) {
        E.message = "no exercise: tutorial-disk learn NN-K opens one";
        return;
    }
    E.pending_key = passed_on(task_window(false));
}

void course_key_hint() {
    if (!C.active) {
        E.message = "no exercise: tutorial-disk learn NN-K opens one";
        return;
    }
    E.pending_key = passed_on(task_window(true));
}

void course_key_check() {
    if (!C.active) {
        E.message = "no exercise: tutorial-disk learn NN-K opens one";
        return;
    }
    if (E.mode == Mode::stopped) {
        E.message = "stop the run first (Esc)";
        return;
    }
    std::string source = text_joined(E.text);
    course::CheckOptions options;
    options.folders = C.folders;
    options.source_name = E.name;
    course::Verdict v = course::check_source(C.exercise, source, options);
    WindowText text{wrapped(course::verdict_text(C.exercise, v), "            ")};
    std::vector<std::string>& lines = text.lines;
    std::string keys;
    std::string next = v.all_passed() ? next_name() : "";
    std::string way;
    if (v.all_passed()) {
        std::string problem, aside;
        if (!C.progress.empty() &&
            !course::record_pass(C.progress, C.exercise.name, today(), problem, &aside))
            lines.push_back("(the pass is not recorded: " + problem + ")");
        if (!aside.empty()) {
            std::vector<std::string> said =
                wrapped("(the progress file was damaged: kept as " + aside + ", and begun again)");
            lines.insert(lines.end(), said.begin(), said.end());
        }
        if (!C.exercise.another_way.empty()) {
            std::string path =
                course::find_course_file({C.folders.course, ""}, C.exercise.another_way);
            if (!path.empty()) course::read_whole_file(path, way);
        }
        lines.push_back("");
        if (!next.empty()) {
            course::Exercise n;
            course::FormError unused;
            std::string title =
                course::read_exercise(C.folders.course, next, n, unused) ? n.title : "";
            lines.push_back("Next: " + next + "  " + title);
            keys = "N the next exercise";
        } else {
            lines.push_back("That was the course's last exercise.");
        }
        if (!way.empty()) keys += std::string(keys.empty() ? "" : ", ") + "A another way";
    } else if (v.failing_step > 0) {
        keys = "Enter: the stepper stopped at step " + std::to_string(v.failing_step) + " (line " +
               std::to_string(v.checks[size_t(v.first_failing)].step_line) + ")";
    }
    keys += std::string(keys.empty() ? "" : ", ") + "Esc closes";
    std::string title = " Check " + exercise_heading() + " ";
    for (;;) {
        draw_window(title, text, keys);
        int key = same_key_as(editor_read_key());
        if (text.scroll(key)) continue;
        if (!v.compiled) {
            run_check_only();  // the first error at its place
            return;
        }
        if (v.all_passed()) {
            E.message =
                "done: " + C.exercise.name + (next.empty() ? "" : "; F6 again offers " + next);
            if ((key == 'n' || key == 'N') && !next.empty()) return open_next(next);
            if ((key == 'a' || key == 'A') && !way.empty()) {
                show_another_way(way);
                continue;
            }
            return;
        }
        if (key == key_code::enter && v.failing_step > 0) {
            std::string problem;
            if (!run_replay_check(C.exercise, v.first_failing, C.folders, v.failing_step, problem))
                E.message = problem;
            return;
        }
        E.message = std::to_string(v.passed) + " of " + std::to_string(v.checks.size()) +
                    (v.checks.size() == 1 ? " check passes" : " checks pass") +
                    " (F6 checks again)";
        return;
    }
}

std::string course_take_next() {
    std::string copy = C.next_copy;
    C.next_copy.clear();
    return copy;
}

bool course_open_next(const std::string& copy, std::string& why) {
    CourseOpening o;
    o.course = C.folders.course;
    o.disk = C.folders.disk;
    o.progress = C.progress;
    o.exercise = fs::path(copy).stem().string();
    return course_open(o, why);
}
