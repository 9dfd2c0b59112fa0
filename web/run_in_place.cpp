// The page's own program, what joins the browser host and the listing runner: the example the
// displayer launches (EXAMnn.EXE) runs in place, as its listing EXAMnn.PAS through the listing
// runner, on the same console, and the launch returns how it ended, as a started program's exit
// code. A listing the learner has changed runs as changed; one with mistakes shows them
// instead. Given to the host as its launch hook. And the runner's warm-up, which the page calls
// once the first screen is shown and waits for a key.
#include <cstdio>
#include <string>

#include <emscripten.h>

#include "host/files.h"
#include "host_web/web_console.h"
#include "parser.h"
#include "screen.h"
#include "text.h"
#include "vm.h"

namespace {

// The exit code of a listing whose mistakes were shown instead of running it.
constexpr int listing_has_mistakes = 1;
constexpr size_t longest_listing = 1 << 20;

// EXAMnn.EXE names the listing EXAMnn.PAS; any other name has none.
std::string listing_of(const std::string& name) {
    if (name.size() < 5) return {};
    std::string ending = name.substr(name.size() - 4);
    for (char& c : ending) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return ending == ".EXE" ? name.substr(0, name.size() - 4) + ".PAS" : std::string{};
}

bool read_whole(const std::string& path, std::string& text) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    char chunk[8192];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0 && text.size() <= longest_listing)
        text.append(chunk, n);
    bool ok = std::ferror(in) == 0 && text.size() <= longest_listing;
    std::fclose(in);
    return ok;
}

// The checker's report on the screen, each line end the console's.
void show_mistakes(const std::string& report) {
    for (char c : report) {
        if (c == '\n') screen_write_char('\r');
        screen_write_char(c);
    }
}

int run_in_place(const std::string& name, const std::string&) {
    std::string listing = listing_of(name);
    if (listing.empty()) return -1;
    std::string found = files_case_insensitive_match(listing);
    if (!found.empty()) listing = found;
    std::string source;
    if (!read_whole(listing, source)) return -1;
    runner::CheckResult checked = runner::check_program(source, listing);
    if (!checked.errors.empty()) {
        show_mistakes(runner::format_diagnostics(checked.errors, source, listing));
        return listing_has_mistakes;
    }
    // A started program's text attribute is its own: it begins as the attribute of the cell
    // under the cursor, as a program's does that finds the screen left to it, and the
    // displayer's is as it was when the program has ended.
    uint8_t displayer_attribute = text_attribute;
    const ScreenCell* cells = screen_buffer();
    int cursor =
        (window_top() + cursor_row() - 2) * screen_width + window_left() + cursor_column() - 2;
    text_attribute = uint8_t(cells[cursor].attribute & 0x7F);
    web_console_program_starts();
    if (!checked.program.uses_screen) use_standard_console();
    if (checked.program.uses_printer) open_printer();
    runner::RunOutcome outcome = runner::run_listing(checked.program);
    web_console_program_ends();
    text_attribute = displayer_attribute;
    return outcome.exit_code;
}

// A page compiles each of its functions when it is first called, and makes the busiest ones
// faster while they run: a learner's first run would pay for compiling the checker and the
// runner. So the page has this listing checked and run once, when the first program is idle at
// its first key wait, its screen shown. It touches no screen, file, device or random number: nothing a program sees.
constexpr const char warm_up_listing[] = R"(program warm;
type
  pair = record a, b : integer; end;
var
  i, k : integer;
  r : real;
  s, t : string[40];
  p : array[1..8] of pair;
  done : boolean;

function twice(n : integer) : integer;
begin
  twice := n * 2;
end;

procedure step(var x : integer; d : integer);
begin
  x := (x + d) mod 1000;
end;

begin
  k := 0;
  r := 0.5;
  s := '';
  for i := 1 to 600 do
  begin
    step(k, twice(i) div 3);
    if odd(i) and (k > 10) then r := r * 1.5 + sqrt(i) else r := r / 2 - sin(r);
    case i mod 4 of
      0 : s := concat(copy('warm', 1, 2), chr(ord('a') + i mod 26));
      1, 2 : t := s + 'x';
    else
      done := pos('a', s) > 0;
    end;
    p[1 + i mod 8].a := length(t) + trunc(r) mod 7;
  end;
  str(k, s);
  while k > 0 do k := k - 7;
  repeat k := k + 1 until k >= 3;
end.
)";

// A long listing's checking is what a first run pays most for: the checker's busiest
// functions are made fast only once they have run a while. So the warm-up also checks and
// runs a listing of this many procedures of the common statements (10 lines each), which
// writes nothing either. A listing of 1,000 lines then runs first in about 1.4 times native
// (7 before), one of 10,000 in 2 to 3 (11 before) (bench/run), for no more time to the first
// screen than the noise.
constexpr int warm_up_procedures = 1000;

std::string warm_up_checked() {
    std::string text = "program warmer;\nvar total : integer;\n    r : real;\n    name : string;\n";
    for (int i = 0; i < warm_up_procedures; ++i) {
        std::string n = std::to_string(i);
        text += "procedure step" + n +
                "(n : integer);\nvar k : integer;\nbegin\n  k := n * 2 + 1;\n  if k > " + n +
                " then total := (total + k mod 7) mod 10000 else total := total - 1;\n" +
                "  for k := 1 to 3 do r := r + k / " + std::to_string(i + 1) +
                ";\n  name := 'step " + n +
                "';\n  while k > 0 do k := k - 1;\n  case k of 0 : total := total + 1; end;\n" +
                "  repeat k := k + 1 until (k >= 2) or (name = '');\nend;\n";
    }
    text += "begin\n";
    for (int i = 0; i < warm_up_procedures; ++i)
        text += "  step" + std::to_string(i) + "(" + std::to_string(i) + ");\n";
    return text + "  if total < 0 then total := 0;\nend.\n";
}

void warm_up() {
    // Nothing of it is drawn, and it never yields: the page calls it while the program waits.
    web_console_hold_frames(true);
    runner::CheckResult checked = runner::check_program(warm_up_listing, "WARM.PAS");
    if (checked.errors.empty()) runner::run_listing(checked.program);
    checked = runner::check_program(warm_up_checked(), "WARMER.PAS");
    if (checked.errors.empty()) runner::run_listing(checked.program);
    web_console_hold_frames(false);
}

// Given to the host before any program starts.
const bool hooks_given = (web_set_launch_hook(run_in_place), true);

}  // namespace

// Called by the page once, after the first screen waiting for a key is drawn (page/host.js),
// so that the page shows its screen before the warm-up, not after it.
extern "C" EMSCRIPTEN_KEEPALIVE void web_warm_up() {
    static bool warmed = false;
    if (warmed) return;
    warmed = true;
    warm_up();
}

// The run-time error report gives the failing call's place relative to the start of the
// program's code, which a native linker marks; the WebAssembly's code starts at 0.
char __executable_start = 0;
