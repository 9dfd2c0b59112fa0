// The listing checker: any text is either a program (every procedure with a body, the code
// and its line table whole) or a list of errors that can be shown; never a crash or a hang.
#include <cstdlib>
#include <string_view>

#include "parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 20000) return 0;
    std::string_view source(reinterpret_cast<const char*>(data), size);
    runner::CheckResult result = runner::check_program(source, "FUZZ.PAS");
    if (!result.errors.empty()) {
        std::string report = runner::format_diagnostics(result.errors, source, "FUZZ.PAS");
        if (report.empty()) std::abort();
        return 0;
    }
    const runner::Program& p = result.program;
    int32_t size_of_code = int32_t(p.code.size());
    if (p.lines.size() != p.code.size()) std::abort();
    if (p.main_entry < 0 || p.main_entry >= size_of_code) std::abort();
    for (const runner::Procedure& proc : p.procedures) {
        if (proc.entry < 0 || proc.entry >= size_of_code) std::abort();
        if (proc.level < 1 || proc.level > runner::max_procedure_levels) std::abort();
    }
    return 0;
}
