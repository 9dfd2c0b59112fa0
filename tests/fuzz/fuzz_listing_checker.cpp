// The listing checker, the code generator and the machine: any text is either a list of errors
// that can be shown or a program whose code is well formed (every operation known, its operands
// as the instruction set says, every jump and entry on an operation, the line table whole);
// such a program, when it touches no file, keyboard, screen or printer, runs to an ending
// within a step and time budget. Never a crash or a hang.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "parser.h"
#include "text.h"
#include "vm.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

// Which operand of an operation is a jump target, or -1.
int target_operand(int32_t op) {
    using namespace runner;
    if (op >= op_jf_eq_i && op <= op_jf_ge_i) return 0;
    if (op >= op_jf_eq_k && op <= op_jf_ge_k) return 1;
    switch (op) {
        case op_jump:
        case op_jump_back:
        case op_jump_false:
        case op_jump_true:
        case op_and_then:
        case op_or_else:
            return 0;
        case op_case_eq_l:
        case op_for_up_l:
        case op_for_up_g:
        case op_for_down_l:
        case op_for_down_g:
            return 2;
        case op_case_range_l:
            return 3;
        default:
            return -1;
    }
}

// Built-ins a fuzzed program may not run: they read input, touch files, wait or sound. Every
// built-in is named here, with no default: a new one is a compiler error (-Wswitch) until it
// is sorted into one side or the other.
bool runs_safely(runner::Builtin b) {
    using runner::Builtin;
    switch (b) {
        case Builtin::select_file:
        case Builtin::read_int:
        case Builtin::read_real:
        case Builtin::read_char:
        case Builtin::read_str:
        case Builtin::read_line:
        case Builtin::at_eof:
        case Builtin::at_eoln:
        case Builtin::open_for_reading:
        case Builtin::open_for_writing:
        case Builtin::open_for_appending:
        case Builtin::close_file:
        case Builtin::read_key:
        case Builtin::key_pressed:
        case Builtin::sound_on:
        case Builtin::delay_ms:
            return false;
        case Builtin::select_console:
        case Builtin::write_int:
        case Builtin::write_char:
        case Builtin::write_bool:
        case Builtin::write_str:
        case Builtin::write_fixed:
        case Builtin::write_sci:
        case Builtin::write_line:
        case Builtin::last_io_result:
        case Builtin::set_io_checking:
        case Builtin::clear_screen:
        case Builtin::move_cursor:
        case Builtin::set_text_colour:
        case Builtin::set_background_colour:
        case Builtin::set_window:
        case Builtin::cursor_column:
        case Builtin::cursor_row:
        case Builtin::sound_off:
        case Builtin::upper_case:
        case Builtin::random_below:
        case Builtin::random_real:
        case Builtin::seed_random_from_clock:
        case Builtin::sqrt_r:
        case Builtin::sin_r:
        case Builtin::cos_r:
        case Builtin::arctan_r:
        case Builtin::ln_r:
        case Builtin::exp_r:
        case Builtin::trunc_r:
        case Builtin::round_r:
        case Builtin::frac_r:
        case Builtin::int_r:
        case Builtin::chr_check:
        case Builtin::copy_s:
        case Builtin::pos_s:
        case Builtin::insert_s:
        case Builtin::delete_s:
        case Builtin::str_int:
        case Builtin::str_real:
        case Builtin::val_int:
        case Builtin::val_real:
        case Builtin::halt:
            return true;
    }
    return false;
}

// Walks the code as the machine reads it; gives whether every built-in in it runs safely.
bool check_code(const runner::Program& p) {
    using namespace runner;
    const std::vector<int32_t>& code = p.code;
    std::vector<bool> starts(code.size() + 1, false);
    std::vector<size_t> jumps;  // where a target operand sits
    bool safe = true;
    for (size_t i = 0; i < code.size();) {
        int32_t op = code[i];
        require(op >= 0 && op < op_count);
        starts[i] = true;
        size_t operands = size_t(op_operands[op]);
        if (op == op_builtin) {
            require(i + 1 < code.size());
            int32_t b = code[i + 1];
            require(b >= 0 && b <= int32_t(Builtin::halt));
            operands += size_t(builtin_operands(Builtin(b)));
            safe = safe && runs_safely(Builtin(b));
        }
        if (op == op_call) {
            require(i + 1 < code.size());
            require(code[i + 1] >= 0 && size_t(code[i + 1]) < p.procedures.size());
        }
        if (int t = target_operand(op); t >= 0) jumps.push_back(i + 1 + size_t(t));
        i += 1 + operands;
        require(i <= code.size());
    }
    for (size_t at : jumps) {
        require(code[at] >= 0 && size_t(code[at]) < code.size() && starts[size_t(code[at])]);
    }
    require(starts[size_t(p.main_entry)]);
    for (const Procedure& proc : p.procedures) require(starts[size_t(proc.entry)]);
    return safe;
}

// The programs run in a folder of their own, empty at the start: one that is run as safe and
// leaves a file there (a built-in wrongly counted safe) is a failure.
char run_folder[] = "/tmp/fuzz-listing-XXXXXX";

void remove_run_folder() {
    rmdir(run_folder);
}

bool run_folder_empty() {
    DIR* dir = opendir(".");
    require(dir != nullptr);
    bool empty = true;
    while (dirent* e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) empty = false;
    closedir(dir);
    return empty;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The programs' output goes nowhere; the console is plain standard input and output.
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        close(null);
    }
    require(mkdtemp(run_folder) != nullptr && chdir(run_folder) == 0);
    std::atexit(remove_run_folder);
    use_standard_console();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 20000) return 0;
    std::string_view source(reinterpret_cast<const char*>(data), size);
    runner::CheckResult result = runner::check_program(source, "FUZZ.PAS");
    if (!result.errors.empty()) {
        std::string report = runner::format_diagnostics(result.errors, source, "FUZZ.PAS");
        require(!report.empty());
        return 0;
    }
    const runner::Program& p = result.program;
    int32_t size_of_code = int32_t(p.code.size());
    require(p.lines.size() == p.code.size());
    require(p.main_entry >= 0 && p.main_entry < size_of_code);
    for (const runner::Procedure& proc : p.procedures) {
        require(proc.entry >= 0 && proc.entry < size_of_code);
        require(proc.level >= 1 && proc.level <= runner::max_procedure_levels);
    }
    bool safe = check_code(p);
    if (safe && !p.uses_screen && !p.uses_printer) {
        runner::RunLimits limits;
        limits.max_steps = 200000;
        limits.max_seconds = 0.5;
        runner::RunOutcome r = runner::run_listing(p, limits);
        if (r.end == runner::RunEnd::run_time_error) require(r.line > 0);
        require(run_folder_empty());
    }
    return 0;
}
