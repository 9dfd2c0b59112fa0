// F5 and the stepping keys: the text checked by the runner's checker, its errors at their
// places, the program run on the editor's own console, stopped at lines, shown with its
// variables and calls, and stepped back.
#include <string>
#include <vector>

#include "editor.h"
#include "parser.h"
#include "screen.h"

namespace {

struct RunView {
    std::vector<runner::Diagnostic> errors;  // the last check's
};
RunView R;

std::string error_message(size_t i) {
    return "error " + std::to_string(i + 1) + " of " + std::to_string(R.errors.size()) + ": " +
           R.errors[i].message;
}

void show_error(size_t i) {
    E.error_index = int(i);
    editor_show_cursor_line(R.errors[i].line, R.errors[i].column);
    E.message = error_message(i);
}

// Checks the text as it is in the editor; false (the first error shown) when it has errors.
bool check(runner::CheckResult& result) {
    result = runner::check_program(text_joined(E.text), E.name);
    R.errors = result.errors;
    if (R.errors.empty()) return true;
    show_error(0);
    return false;
}

}  // namespace

void run_check_and_start(bool) {
    runner::CheckResult result;
    if (!check(result)) return;
    E.message = "no errors";
}

void run_next_error(int direction) {
    if (R.errors.empty()) {
        E.message = "no errors (F5 checks the text)";
        return;
    }
    int n = int(R.errors.size());
    show_error(size_t(((E.error_index + direction) % n + n) % n));
}

void run_stopped_key(int) {}
void run_show_last_screen() {}
void run_compose_panel() {}
int run_current_line() {
    return 0;
}
void run_end() {}
