// The terminal model (private to the harness): libvterm fed with a program's output, its
// screen read back as code page 437 codes and console colours, its cursor, bells and modes.
// Places are 1-based (column, row), as in terminal_session.h; libvterm's positions are 0-based
// (row, col) and are converted at the edge of each accessor.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "terminal_session.h"

struct VTerm;
struct VTermScreen;

namespace e2e::detail {

class TerminalModel {
  public:
    // `answer` takes the bytes a terminal sends back unasked-for by the user: the answers to
    // the program's queries (cursor position, device attributes).
    TerminalModel(int columns, int rows, std::function<void(const char*, size_t)> answer);
    ~TerminalModel();
    TerminalModel(const TerminalModel&) = delete;
    TerminalModel& operator=(const TerminalModel&) = delete;

    void feed(const char* bytes, size_t length);  // output as the program wrote it
    void resize(int columns, int rows);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    std::string row_text(int row) const;  // `columns` code page 437 codes
    std::string screen_text() const;      // as TerminalSession::screen_text
    Cell cell(int column, int row) const;
    int cursor_column() const;
    int cursor_row() const;
    bool cursor_visible() const { return cursor_shown_; }
    bool alternate_screen() const { return alternate_; }
    int bell_count() const { return bells_; }

  private:
    friend struct ModelCallbacks;  // libvterm's callbacks, in terminal_model.cpp

    std::function<void(const char*, size_t)> answer_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int columns_;
    int rows_;
    int bells_ = 0;
    bool cursor_shown_ = true;
    bool alternate_ = false;
};

}  // namespace e2e::detail
