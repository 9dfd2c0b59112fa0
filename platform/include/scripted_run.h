// A run driven by a script instead of a user (a check of the course): its keys, its clock, no
// terminal, no sleeping, no sound, and a record of what it writes. Set for the length of one
// run; nullptr (the normal case) costs a pointer test at a key, a tone, a delay or a scroll,
// and nothing on the path of a write.
//
// While set: read_key, line input and key_pressed take the script's keys and never the
// keyboard (through the input log when one is set, as a stepped run sets it); a read with no key left calls out_of_keys, which must not return (it throws to
// end the run), and so does a key_pressed asked idle_limit times in a row with none left;
// the date and the clock's random seed are the script's clock; delays and tones are skipped;
// the console memory is written but the terminal is never taken, nor shown where it was taken
// already; the console is the screen's,
// its typed lines start afresh and a line holding Ctrl-Z ends them; the printer's port is
// closed around it, so that it opens on LPT1 as the run finds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ScriptedKey {
    int count = 1;  // 1 or 2 codes (an extended key: 0 and its scan code)
    uint8_t codes[2] = {0, 0};
};

struct ScriptedRun {
    std::vector<ScriptedKey> keys;
    size_t next = 0;  // the key to give next
    void (*out_of_keys)(ScriptedRun& run) = nullptr;
    uint32_t idle_limit = 10000;
    uint32_t idle_answers = 0;  // key_pressed's "no" answers since the last key
    // The clock the program reads.
    int year = 2026, month = 1, day = 1, weekday = 4;
    int hour = 10, minute = 20, second = 30, hundredths = 0;
    // The record of writes, when set: each screen cell written (0-based index, 80 to a row: a
    // write, a clear, the echo of line input), the scrolls; and each piece of text the program
    // writes to the console (not the echo of line input).
    void (*cell_written)(ScriptedRun& run, int cell) = nullptr;
    void (*text_written)(ScriptedRun& run, const char* text, int length) = nullptr;
    // The window's cells (0-based, inclusive) moved up a row, a blank row at the bottom.
    void (*cells_scrolled)(ScriptedRun& run, int left, int top, int right, int bottom) = nullptr;
    void* owner = nullptr;  // the caller's, for the hooks
};

void set_scripted_run(ScriptedRun* run);
ScriptedRun* scripted_run();
// A scripted run set aside while its caller reads keys of its own (a stepped run of a script,
// between its steps), and taken up again just where it was: the rest of a typed line, a half
// read extended key and its printer are kept, where setting it again would start them afresh.
// suspend gives the run (nullptr when none is set).
ScriptedRun* suspend_scripted_run();
void resume_scripted_run(ScriptedRun* run);
