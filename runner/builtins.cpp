// The built-ins over the console platform: each reads its arguments from the machine's stacks
// (in the order the listing wrote them, so the last is on top) and calls the platform exactly
// as a native example does.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "key_codes.h"
#include "machine.h"
#include "run_time_error.h"
#include "screen.h"
#include "text.h"

namespace runner {

namespace {

// Executes the built-ins of a stack machine, one per call. Integers and reals travel on one stack
// and strings on a second, and both stack pointers stand one past the top entry. run_builtin is
// the way in: it settles where a write goes, hands over to call_builtin, then turns a failed text
// operation into the end of the run. call_builtin pops, calls the platform and pushes the result.
// The selected file is kept in m.file, null for the console, so a select has to come before the
// reads and writes meant for it. String variables lie in m.memory as a length byte followed by the
// characters.
int32_t pop_int(Machine& m) {
    return (--m.sp)->i;
}
Real pop_real(Machine& m) {
    return slot_real(*--m.sp);
}
// Gives the released slot itself, not a copy: the text holds only until the next push_str writes
// over it.
Str& pop_str(Machine& m) {
    return *--m.ssp;
}
std::string_view view(const Str& s) {
    return {s.text, s.length};
}
void push_int(Machine& m, int32_t v) {
    (m.sp++)->i = v;
}
void push_real(Machine& m, Real r) {
    set_slot_real(*m.sp++, r);
}
void push_str(Machine& m, std::string_view s) {
    Str& e = *m.ssp++;
    // The length is a single byte, so a longer text is cut to its first 255 characters.
    e.length = uint8_t(s.size() < 255 ? s.size() : 255);
    std::memcpy(e.text, s.data(), e.length);
}

// The file whose handle a text variable at `address` holds; a variable never opened gets a
// closed file of its own, so that using it gives the platform's "not open" error.
TextFile& file_at(Machine& m, uint32_t address) {
    int16_t handle;
    // Copied as two bytes, since a variable's address in the machine's memory need not be aligned
    // for an int16_t.
    std::memcpy(&handle, &m.memory[address], 2);
    if (handle == printer_handle) return printer;
    // Ordinary handles start at 2, so handle 2 is m.files[0]. A handle below 2 makes this
    // subtraction wrap, which is why the next test looks at the handle as well as the index.
    size_t index = size_t(handle) - 2;
    if (handle < 2 || index >= m.files.size()) {
        if (m.files.size() >= size_t(max_open_files)) error_exit(error_code::too_many_open_files);
        m.files.push_back(std::make_unique<TextFile>());
        // Taken after the push: the first file makes the size 1 and its handle 2. Storing it in
        // the variable makes later uses find this same file.
        handle = int16_t(m.files.size() + 1);
        std::memcpy(&m.memory[address], &handle, 2);
        index = m.files.size() - 1;
    }
    // The vector holds pointers, so this reference stays good when a later call adds files and the
    // vector moves its elements.
    return *m.files[index];
}

// The same, or nullptr for the console (input and output, or a parameter given them).
TextFile* file_or_console(Machine& m, uint32_t address) {
    int16_t handle;
    std::memcpy(&handle, &m.memory[address], 2);
    return handle == console_handle ? nullptr : &file_at(m, address);
}

// A real function's value through the host's double; a value outside the real's range is 205.
Real from_double(double d) {
    return Real(d);
}

// trunc and round give integers: a value beyond 32 bits is an error, within it wraps to 16.
int32_t to_integer(double d) {
    // Written as a negated "inside" test so that a NaN, which fails both comparisons, is refused
    // too. It must come before the conversion, which is undefined for a double that int64_t cannot
    // hold.
    if (!(d > -2147483648.0 && d < 2147483648.0)) error_exit(error_code::invalid_argument);
    // Keeps the low 16 bits and reads them as signed: 40000 becomes -25536.
    return int16_t(uint16_t(uint32_t(int64_t(d))));
}

// The place of the first character of `text` that does not belong to the number (from 1),
// or 0 when it is all one; leading and trailing blanks belong.
int number_end(std::string_view text, bool real) {
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    // Steps over a run of digits and tells whether there was at least one. A sign, a point or an
    // exponent letter must each be followed by a digit, so "1." fails at 3, one past its end.
    auto digits = [&] {
        size_t start = i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
        return i > start;
    };
    if (!digits()) return int(i) + 1;
    if (real && i < n && text[i] == '.') {
        ++i;
        if (!digits()) return int(i) + 1;
    }
    if (real && i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return int(i) + 1;
    }
    size_t end = i;
    while (i < n && text[i] == ' ') ++i;
    // Blanks belong to the number only when nothing else follows them: "12  " gives 0, but "12 x"
    // gives 3, the blank after the digits, and not 4.
    return i == n ? 0 : int(end) + 1;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// val for an integer: gives the code, 0 when the value is set; a value beyond 16 bits stops
// at its last digit.
int integer_value(std::string_view text, int16_t& value) {
    value = 0;
    if (int bad = number_end(text, false); bad != 0) return bad;
    // After the scan above the trimmed text has at least one digit, so t[0] exists and what
    // follows an optional sign is digits only.
    std::string_view t = trimmed(text);
    // The leading blanks trimmed away, added back below so that the code counts places in the text
    // as the program gave it.
    size_t lead = size_t(text.find_first_not_of(' '));
    bool negative = t[0] == '-';
    int32_t v = 0;
    for (size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0; i < t.size(); ++i) {
        v = v * 10 + (t[i] - '0');
        // Tested after each digit, so v cannot overflow its 32 bits however long the text is. The
        // negative side reaches one further: "-32768" is accepted. For " 40000" the limit is
        // passed at i = 4 with lead = 1, which gives 6.
        if (v > (negative ? 32768 : 32767)) return int(lead + i) + 1;
    }
    value = int16_t(negative ? -v : v);
    return 0;
}

int real_value(std::string_view text, Real& value) {
    value = Real();
    if (int bad = number_end(text, true); bad != 0) return bad;
    // A number that is well formed but that real_from_text turns down has no single wrong
    // character, so the code is the length of the whole text.
    if (real_from_text(trimmed(text), value) != RealParse::ok) return int(text.size());
    return 0;
}

}  // namespace

namespace {

// Each group of built-ins below takes the ones of its stretch of Builtin (code.h): a new one
// has its case in the group its place there puts it in.

// Text files and the console as one: the file selected, writing, reading, the ends, opening
// and closing, the I/O result and its checking.
void text_builtin(Machine& m, Builtin b, const int32_t*& operands) {
    TextFile* f = m.file;
    switch (b) {
        case Builtin::select_file:
            m.file = file_or_console(m, uint32_t(pop_int(m)));
            return;
        case Builtin::select_console:
            m.file = nullptr;
            return;
        case Builtin::write_int: {
            int w = pop_int(m);
            int v = pop_int(m);
            f ? write_integer(*f, v, w) : write_integer(v, w);
            return;
        }
        case Builtin::write_char: {
            int w = pop_int(m);
            char c = char(pop_int(m));
            f ? write_text(*f, c, w) : write_text(c, w);
            return;
        }
        case Builtin::write_bool: {
            int w = pop_int(m);
            const char* s = pop_int(m) ? "TRUE" : "FALSE";
            f ? write_text(*f, s, w) : write_text(s, w);
            return;
        }
        case Builtin::write_str: {
            int w = pop_int(m);
            std::string_view s = view(pop_str(m));
            f ? write_text(*f, s, w) : write_text(s, w);
            return;
        }
        case Builtin::write_fixed: {
            int d = pop_int(m);
            int w = pop_int(m);
            Real r = pop_real(m);
            f ? write_real(*f, r, w, d) : write_real(r, w, d);
            return;
        }
        case Builtin::write_sci: {
            int w = pop_int(m);
            Real r = pop_real(m);
            f ? write_real(*f, r, w) : write_real(r, w);
            return;
        }
        case Builtin::write_line:
            f ? write_line_end(*f) : write_line_end();
            return;
        case Builtin::read_int:
            push_int(m, f ? read_integer(*f) : read_integer());
            return;
        case Builtin::read_real:
            push_real(m, f ? read_real(*f) : read_real());
            return;
        case Builtin::read_char:
            push_int(m, uint8_t(f ? read_char(*f) : read_char()));
            return;
        case Builtin::read_str: {
            int max_length = *operands++;
            std::string s;
            f ? read_line(*f, s, max_length) : read_line(s, max_length);
            push_str(m, s);
            return;
        }
        case Builtin::read_line:
            f ? skip_line(*f) : skip_line();
            return;
        case Builtin::at_eof:
        case Builtin::at_eoln: {
            TextFile* of = *operands++ ? file_or_console(m, uint32_t(pop_int(m))) : nullptr;
            bool end = b == Builtin::at_eof ? (of ? at_end_of_file(*of) : at_end_of_file())
                                            : (of ? at_end_of_line(*of) : at_end_of_line());
            push_int(m, end);
            return;
        }
        case Builtin::open_for_reading:
        case Builtin::open_for_writing:
        case Builtin::open_for_appending: {
            std::string name(view(pop_str(m)));
            TextFile& file = file_at(m, uint32_t(pop_int(m)));
            if (b == Builtin::open_for_reading) {
                open_for_reading(file, name);
            } else if (b == Builtin::open_for_writing && m.file_ops < m.file_ops_done) {
                // Made again after a step back: the file keeps what the run wrote to it (those
                // writes go nowhere this time), and what comes after them is added.
                ::open_for_appending(file, name);
            } else if (b == Builtin::open_for_writing) {
                open_for_writing(file, name);
            } else {
                ::open_for_appending(file, name);
            }
            return;
        }
        case Builtin::close_file: {
            TextFile& file = file_at(m, uint32_t(pop_int(m)));
            // Made again after a step back, the file closed already by the run: nothing to do.
            if (m.file_ops < m.file_ops_done && file.mode == FileMode::closed) return;
            close_file(file);
            return;
        }
        case Builtin::last_io_result:
            push_int(m, last_io_result());
            return;
        case Builtin::set_io_checking:
            m.io_checking = pop_int(m) != 0;
            return;
        default:
            return;
    }
}

// The screen, the keyboard, the speaker and delays.
void console_builtin(Machine& m, Builtin b) {
    switch (b) {
        case Builtin::clear_screen:
            clear_screen();
            return;
        case Builtin::move_cursor: {
            int y = pop_int(m);
            int x = pop_int(m);
            move_cursor(x, y);
            return;
        }
        case Builtin::set_text_colour:
            set_text_colour(pop_int(m));
            return;
        case Builtin::set_background_colour:
            set_background_colour(pop_int(m));
            return;
        case Builtin::set_window: {
            int y2 = pop_int(m), x2 = pop_int(m), y1 = pop_int(m), x1 = pop_int(m);
            set_window(x1, y1, x2, y2);
            return;
        }
        case Builtin::cursor_column:
            push_int(m, cursor_column());
            return;
        case Builtin::cursor_row:
            push_int(m, cursor_row());
            return;
        case Builtin::read_key: {
            char key = read_key();
            // Ctrl-C gives its key with the break still pending: under the stepper the break
            // is taken here, before the program goes on, so that a replay to it never waits
            // for a key the input log does not hold.
            if (m.breaks_at_key && key == char(key_code::break_key)) check_break();
            push_int(m, uint8_t(key));
            return;
        }
        case Builtin::key_pressed:
            push_int(m, key_pressed());
            return;
        case Builtin::sound_on: {
            int frequency = pop_int(m);
            if (!m.replaying) sound_on(frequency);
            return;
        }
        case Builtin::sound_off:
            sound_off();
            return;
        case Builtin::delay_ms: {
            int ms = pop_int(m);
            if (!m.replaying) delay_ms(ms < 0 ? 0 : ms);
            return;
        }
        default:
            return;
    }
}

// Characters and numbers: upper case, random numbers, the real functions, trunc and round, chr.
void number_builtin(Machine& m, Builtin b) {
    switch (b) {
        case Builtin::upper_case:
            push_int(m, uint8_t(upper_case(char(pop_int(m)))));
            return;
        case Builtin::random_below:
            push_int(m, int16_t(random_below(uint16_t(pop_int(m)))));
            return;
        case Builtin::random_real: {
            // 30 random bits, from 0 up to (not including) 1.
            int32_t high = random_below(32768), low = random_below(32768);
            push_real(m, Real(double(high * 32768 + low) / 1073741824.0));
            return;
        }
        case Builtin::seed_random_from_clock:
            seed_random_from_clock();
            return;
        case Builtin::sqrt_r: {
            Real x = pop_real(m);
            if (x.is_negative()) error_exit(error_code::invalid_argument);
            push_real(m, from_double(std::sqrt(x.to_double())));
            return;
        }
        case Builtin::sin_r:
            push_real(m, real_sine(pop_real(m)));
            return;
        case Builtin::cos_r:
            push_real(m, from_double(std::cos(pop_real(m).to_double())));
            return;
        case Builtin::arctan_r:
            push_real(m, from_double(std::atan(pop_real(m).to_double())));
            return;
        case Builtin::ln_r: {
            Real x = pop_real(m);
            if (x.is_negative() || x.is_zero()) error_exit(error_code::invalid_argument);
            push_real(m, from_double(std::log(x.to_double())));
            return;
        }
        case Builtin::exp_r:
            push_real(m, from_double(std::exp(pop_real(m).to_double())));
            return;
        case Builtin::trunc_r:
            push_int(m, to_integer(std::trunc(pop_real(m).to_double())));
            return;
        case Builtin::round_r:
            push_int(m, to_integer(std::round(pop_real(m).to_double())));
            return;
        case Builtin::frac_r: {
            Real x = pop_real(m);
            push_real(m, x - Real(std::trunc(x.to_double())));
            return;
        }
        case Builtin::int_r:
            push_real(m, Real(std::trunc(pop_real(m).to_double())));
            return;
        case Builtin::chr_check:
            m.sp[-1].i &= 0xFF;
            return;
        default:
            return;
    }
}

// Strings: copy, pos, insert, delete, and numbers to and from text (str, val).
void string_builtin(Machine& m, Builtin b, const int32_t*& operands) {
    switch (b) {
        case Builtin::copy_s: {
            int count = pop_int(m);
            int index = pop_int(m);
            Str& s = m.ssp[-1];
            if (index < 1) index = 1;
            if (index > s.length || count <= 0) {
                s.length = 0;
                return;
            }
            if (count > s.length - index + 1) count = s.length - index + 1;
            std::memmove(s.text, s.text + index - 1, size_t(count));
            s.length = uint8_t(count);
            return;
        }
        case Builtin::pos_s: {
            std::string_view s = view(pop_str(m));
            std::string_view sub = view(pop_str(m));
            size_t at = sub.empty() ? std::string_view::npos : s.find(sub);
            push_int(m, at == std::string_view::npos ? 0 : int(at) + 1);
            return;
        }
        case Builtin::insert_s: {
            int max_length = *operands++;
            int index = pop_int(m);
            uint8_t* dest = &m.memory[uint32_t(pop_int(m))];
            Str& src = pop_str(m);
            std::string s(reinterpret_cast<char*>(dest + 1), dest[0]);
            if (index < 1) index = 1;
            if (index > int(s.size()) + 1) index = int(s.size()) + 1;
            s.insert(size_t(index - 1), src.text, src.length);
            if (int(s.size()) > max_length) s.resize(size_t(max_length));
            dest[0] = uint8_t(s.size());
            std::memcpy(dest + 1, s.data(), s.size());
            return;
        }
        case Builtin::delete_s: {
            int count = pop_int(m);
            int index = pop_int(m);
            uint8_t* dest = &m.memory[uint32_t(pop_int(m))];
            int length = dest[0];
            if (index < 1 || index > length || count <= 0) return;
            if (count > length - index + 1) count = length - index + 1;
            std::memmove(dest + index, dest + index + count, size_t(length - index - count + 1));
            dest[0] = uint8_t(length - count);
            return;
        }
        case Builtin::str_int:
        case Builtin::str_real: {
            int max_length = *operands++;
            uint8_t* dest = &m.memory[uint32_t(pop_int(m))];
            std::string text;
            if (b == Builtin::str_int) {
                int width = pop_int(m);
                text = std::to_string(pop_int(m));
                if (int(text.size()) < width) text.insert(0, size_t(width - int(text.size())), ' ');
            } else {
                int decimals = pop_int(m);
                int width = pop_int(m);
                Real r = pop_real(m);
                text = decimals < 0 ? real_scientific_text(r, width)
                                    : real_fixed_text(r, width, decimals);
            }
            size_t n = std::min(text.size(), size_t(max_length));
            dest[0] = uint8_t(n);
            std::memcpy(dest + 1, text.data(), n);
            return;
        }
        case Builtin::val_int:
        case Builtin::val_real: {
            uint32_t code_at = uint32_t(pop_int(m));
            uint32_t value_at = uint32_t(pop_int(m));
            std::string text(view(pop_str(m)));
            int16_t code = 0;
            if (b == Builtin::val_int) {
                int16_t v = 0;
                code = int16_t(integer_value(text, v));
                std::memcpy(&m.memory[value_at], &v, 2);
            } else {
                Real v;
                code = int16_t(real_value(text, v));
                std::memcpy(&m.memory[value_at], static_cast<const void*>(&v), sizeof v);
            }
            std::memcpy(&m.memory[code_at], &code, 2);
            return;
        }
        default:
            return;
    }
}

void call_builtin(Machine& m, Builtin b, const int32_t*& operands) {
    if (b <= Builtin::set_io_checking) return text_builtin(m, b, operands);
    if (b <= Builtin::delay_ms) return console_builtin(m, b);
    if (b <= Builtin::chr_check) return number_builtin(m, b);
    if (b <= Builtin::val_real) return string_builtin(m, b, operands);
    throw RunStop{RunEnd::halted, pop_int(m) & 0xFF};  // halt, the last
}

}  // namespace

// The platform's own checking stays off while a program runs (run_listing), so that its error
// exit is never taken inside a platform operation that cannot be left by a throw; the program's
// switch is the machine's, and a failed text operation ends the run here, at its end, as the
// platform would end a native program.
void run_builtin(Machine& m, Builtin b, const int32_t*& operands) {
    // This test and the one after the call compare positions in Builtin, so they depend on the
    // order of its enumerators: a new text operation must be placed inside the range that should
    // cover it.
    if (m.file && (m.file->kind == FileKind::disk || m.file->kind == FileKind::printer) &&
        b >= Builtin::write_int && b <= Builtin::write_line) {
        // Counts each write to a disk file or the printer, with or without a sink. With
        // file_writes_done at 3 and a sink set, writes 1 to 3 go to the sink and the fourth
        // reaches the file.
        if (++m.file_writes <= m.file_writes_done && m.replay_sink) {
            TextFile* kept = m.file;
            m.file = m.replay_sink;
            // The built-in still runs in full, so its arguments leave the stacks just as in a real
            // write; only the destination differs. The return below also passes over the error
            // check.
            call_builtin(m, b, operands);
            m.file = kept;
            return;
        }
    }
    call_builtin(m, b, operands);
    // With the program's switch off the code is not asked for here, so it is left for the
    // program's own last_io_result.
    if (m.io_checking && b >= Builtin::write_int && b <= Builtin::close_file) {
        int code = last_io_result();
        if (code != 0) error_exit(code);
    }
}

}  // namespace runner
