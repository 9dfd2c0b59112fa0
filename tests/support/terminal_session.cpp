// End-to-end test harness: a program in a pseudo-terminal, its output fed to libvterm, the screen
// read back as code page 437 codes and console colours; pipes for programs on standard input and
// output; the speaker's recorded samples split into tones.
//
// Screen places in the interface are 1-based (column, row); libvterm's positions are 0-based
// (row, col) and are converted at the edge of each accessor.
#include "terminal_session.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// Where Debian puts the fake-clock library, on this machine's architecture.
std::string faketime_library() {
    for (const char* candidate :
         {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
          "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
          "/usr/lib/faketime/libfaketime.so.1", "/usr/local/lib/faketime/libfaketime.so.1"}) {
        if (std::filesystem::exists(candidate)) return candidate;
    }
    return "libfaketime.so.1";
}

}  // namespace

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------------------------
// Code page 437

// The glyph of every code as the renderer sends it. 0 is a blank cell.
constexpr std::array<char32_t, 256> cp437_glyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ',      U'!',      U'"',      U'#',      U'$',      U'%',      U'&',      U'\'',
    U'(',      U')',      U'*',      U'+',      U',',      U'-',      U'.',      U'/',
    U'0',      U'1',      U'2',      U'3',      U'4',      U'5',      U'6',      U'7',
    U'8',      U'9',      U':',      U';',      U'<',      U'=',      U'>',      U'?',
    U'@',      U'A',      U'B',      U'C',      U'D',      U'E',      U'F',      U'G',
    U'H',      U'I',      U'J',      U'K',      U'L',      U'M',      U'N',      U'O',
    U'P',      U'Q',      U'R',      U'S',      U'T',      U'U',      U'V',      U'W',
    U'X',      U'Y',      U'Z',      U'[',      U'\\',     U']',      U'^',      U'_',
    U'`',      U'a',      U'b',      U'c',      U'd',      U'e',      U'f',      U'g',
    U'h',      U'i',      U'j',      U'k',      U'l',      U'm',      U'n',      U'o',
    U'p',      U'q',      U'r',      U's',      U't',      U'u',      U'v',      U'w',
    U'x',      U'y',      U'z',      U'{',      U'|',      U'}',      U'~',      U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// Other glyphs fonts commonly use for the same codes; a renderer may pick either.
constexpr std::pair<char32_t, uint8_t> cp437_alternates[] = {
    {U'\u03B2', 0xE1},  // beta for sharp s
    {U'\u03BC', 0xE6},  // Greek mu for micro sign
    {U'\u2126', 0xEA},  // ohm sign for omega
    {U'\u03D5', 0xED},  // phi symbol
    {U'\u2205', 0xED},  // empty set
    {U'\u2208', 0xEE},  // element of, for epsilon
};

constexpr uint8_t unknown_glyph = '?';

const std::map<char32_t, uint8_t>& cp437_codes() {
    static const std::map<char32_t, uint8_t> codes = [] {
        std::map<char32_t, uint8_t> table;
        for (int code = 255; code >= 0; --code) table[cp437_glyphs[code]] = uint8_t(code);
        table[U' '] = ' ';  // not 0: an empty cell is a space
        for (auto [glyph, code] : cp437_alternates) table.emplace(glyph, code);
        table[U'\0'] = ' ';  // a cell never written
        return table;
    }();
    return codes;
}

uint8_t cp437_code(char32_t glyph) {
    const auto& codes = cp437_codes();
    auto found = codes.find(glyph);
    return found == codes.end() ? unknown_glyph : found->second;
}

// ---------------------------------------------------------------------------------------------
// Colours

// Console colour to ANSI index for 0-7; the same table maps back (it swaps 1/4 and 3/6).
constexpr std::array<int, 8> console_ansi = {0, 4, 2, 6, 1, 5, 3, 7};

int console_colour_of_index(int ansi) {
    return console_ansi[ansi & 7] + (ansi & 8);
}

int console_colour(VTermColor colour, const VTermState* state, int default_colour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
        return default_colour;
    }
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
        return console_colour_of_index(colour.indexed.idx);
    }
    // RGB, or one of the 256-colour entries: the nearest of the emulator's 16.
    vterm_state_convert_color_to_rgb(state, &colour);
    int best = 0;
    long best_distance = -1;
    for (int index = 0; index < 16; ++index) {
        VTermColor entry;
        vterm_state_get_palette_color(state, index, &entry);
        vterm_state_convert_color_to_rgb(state, &entry);
        long dr = long(colour.rgb.red) - entry.rgb.red;
        long dg = long(colour.rgb.green) - entry.rgb.green;
        long db = long(colour.rgb.blue) - entry.rgb.blue;
        long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance) {
            best = index;
            best_distance = distance;
        }
    }
    return console_colour_of_index(best);
}

// ---------------------------------------------------------------------------------------------
// Temporary folders

std::mutex temp_mutex;
std::filesystem::path temp_root;  // this process's folder under DISK_TMP_DIR
std::atomic<int> temp_counter{0};

void remove_temp_root() {
    if (std::getenv("KEEP_TEST_DIRS") != nullptr) return;
    std::error_code ignored;
    std::filesystem::remove_all(temp_root, ignored);
}

const std::filesystem::path& process_temp_root() {
    std::lock_guard lock(temp_mutex);
    if (temp_root.empty()) {
        std::filesystem::path base = DISK_TMP_DIR;
        std::filesystem::create_directories(base);
        std::string pattern = (base / "run-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a folder under " + base.string() + ": " +
                                     std::strerror(errno));
        }
        temp_root = pattern;
        std::atexit(remove_temp_root);
    }
    return temp_root;
}

// ---------------------------------------------------------------------------------------------
// Starting a program

// Everything a child needs, built before fork so that the child only calls exec-safe functions.
struct Launch {
    std::string path;
    std::vector<std::string> argument_strings;
    std::vector<std::string> environment_strings;
    std::vector<char*> argv;
    std::vector<char*> envp;
    std::string directory;
    uid_t user = 0;  // with drop_privileges: whom the program runs as
    gid_t group = 0;
    bool drop_privileges = false;
};

void set_variable(std::vector<std::string>& environment, const std::string& name,
                  const std::string& value) {
    std::string prefix = name + "=";
    for (auto& entry : environment) {
        if (entry.starts_with(prefix)) {
            entry = prefix + value;
            return;
        }
    }
    environment.push_back(prefix + value);
}

void unset_variable(std::vector<std::string>& environment, const std::string& name) {
    std::string prefix = name + "=";
    std::erase_if(environment, [&](const std::string& entry) { return entry.starts_with(prefix); });
}

const char* variable(const std::vector<std::string>& environment, const std::string& name) {
    std::string prefix = name + "=";
    for (const auto& entry : environment) {
        if (entry.starts_with(prefix)) return entry.c_str() + prefix.size();
    }
    return nullptr;
}

Launch prepare_launch(std::string_view program, const SessionOptions& options,
                      const std::filesystem::path& directory) {
    Launch launch;
    launch.path = program_path(program).string();
    launch.directory = directory.string();
    launch.argument_strings.push_back(launch.path);
    for (const auto& argument : options.arguments) launch.argument_strings.push_back(argument);

    for (char** entry = environ; *entry != nullptr; ++entry) {
        launch.environment_strings.emplace_back(*entry);
    }
    auto& environment = launch.environment_strings;
    set_variable(environment, "TERM", options.term);
    // A terminal emulator does not set these; inherited ones would override the window size.
    unset_variable(environment, "LINES");
    unset_variable(environment, "COLUMNS");
    // The emulator reads UTF-8: so does the program, unless a test sets a locale of its own.
    unset_variable(environment, "LC_ALL");
    unset_variable(environment, "LC_CTYPE");
    set_variable(environment, "LANG", "C.UTF-8");
    if (!options.printer.empty()) set_variable(environment, "LPT1", options.printer.string());
    if (!options.audio_file.empty()) {
        set_variable(environment, "SDL_AUDIODRIVER", "disk");
        set_variable(environment, "SDL_DISKAUDIOFILE", options.audio_file.string());
    } else {
        set_variable(environment, "SDL_AUDIODRIVER", "dummy");  // tests never make noise
    }
    if (!options.fake_time.empty()) {
        set_variable(environment, "LD_PRELOAD", faketime_library());
        // "@" starts the clock at the time; without it the clock stands still there.
        set_variable(environment, "FAKETIME",
                     (options.freeze_clock ? "" : "@") + options.fake_time);
        set_variable(environment, "FAKETIME_DONT_FAKE_MONOTONIC", "1");
        set_variable(environment, "FAKETIME_NO_CACHE", "1");
        // A sanitized program refuses to start when another library is preloaded before it.
        const char* asan = variable(environment, "ASAN_OPTIONS");
        std::string asan_options = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
        set_variable(environment, "ASAN_OPTIONS", asan_options + "verify_asan_link_order=0");
    }
    for (const auto& [name, value] : options.environment) set_variable(environment, name, value);
    for (const auto& name : options.unset_environment) unset_variable(environment, name);

    if (options.unprivileged && geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr) throw std::runtime_error("no user nobody to run as");
        launch.user = nobody->pw_uid;
        launch.group = nobody->pw_gid;
        launch.drop_privileges = true;
        // The folders above it stay root's: they need only be passable.
        for (auto folder = directory; !folder.empty() && folder != folder.root_path();
             folder = folder.parent_path()) {
            struct stat status {};
            if (stat(folder.c_str(), &status) == 0) chmod(folder.c_str(), status.st_mode | 0111);
        }
        if (chown(directory.c_str(), launch.user, launch.group) != 0) {
            throw std::runtime_error("cannot hand " + directory.string() + " to nobody");
        }
        set_variable(environment, "HOME", directory.string());
    }

    for (auto& argument : launch.argument_strings) launch.argv.push_back(argument.data());
    launch.argv.push_back(nullptr);
    for (auto& entry : launch.environment_strings) launch.envp.push_back(entry.data());
    launch.envp.push_back(nullptr);
    return launch;
}

// In the child after fork: a clean signal state, the folder, then the program. On failure the
// errno goes up the report pipe (closed on a successful exec).
[[noreturn]] void exec_child(const Launch& launch, int report_fd) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (signal_number != SIGKILL && signal_number != SIGSTOP) signal(signal_number, SIG_DFL);
    }
    if (launch.drop_privileges &&
        (setgroups(0, nullptr) != 0 || setgid(launch.group) != 0 || setuid(launch.user) != 0)) {
        int error = errno;
        ssize_t ignored = write(report_fd, &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    if (chdir(launch.directory.c_str()) == 0) {
        execve(launch.path.c_str(), launch.argv.data(), launch.envp.data());
    }
    int error = errno;
    ssize_t ignored = write(report_fd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// After fork in the parent: 0 when the child's exec succeeded, else its errno.
int exec_result(int report_fd) {
    int error = 0;
    ssize_t got;
    do {
        got = read(report_fd, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report_fd);
    return got == sizeof error ? error : 0;
}

void make_report_pipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
}

int decode_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Like `stty sane` on a UTF-8 terminal, independent of whatever terminal runs the tests.
termios sane_modes() {
    termios modes{};
    modes.c_iflag = BRKINT | ICRNL | IXON | IMAXBEL | IUTF8;
    modes.c_oflag = OPOST | ONLCR | NL0 | CR0 | TAB0 | BS0 | VT0 | FF0;
    modes.c_cflag = CS8 | CREAD;
    modes.c_lflag = ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
    modes.c_cc[VINTR] = 0x03;
    modes.c_cc[VQUIT] = 0x1c;
    modes.c_cc[VERASE] = 0x7f;
    modes.c_cc[VKILL] = 0x15;
    modes.c_cc[VEOF] = 0x04;
    modes.c_cc[VTIME] = 0;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VSTART] = 0x11;
    modes.c_cc[VSTOP] = 0x13;
    modes.c_cc[VSUSP] = 0x1a;
    modes.c_cc[VREPRINT] = 0x12;
    modes.c_cc[VDISCARD] = 0x0f;
    modes.c_cc[VWERASE] = 0x17;
    modes.c_cc[VLNEXT] = 0x16;
    cfsetispeed(&modes, B38400);
    cfsetospeed(&modes, B38400);
    return modes;
}

// A new pseudo-terminal in the given modes and size: its master side in `master`, its slave
// side returned open. Both are closed on exec from the start, so that a session started on
// another thread meanwhile cannot hand them to its program (which would keep this terminal
// open after this program's end).
int open_terminal_pair(int& master, std::string& slave_name, const termios& modes,
                       const winsize& size) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) throw std::runtime_error(std::string("posix_openpt: ") + std::strerror(errno));
    char name[128];
    int slave = -1;
    if (grantpt(master) == 0 && unlockpt(master) == 0 && ptsname_r(master, name, sizeof name) == 0) {
        slave_name = name;
        slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    if (slave < 0 || tcsetattr(slave, TCSANOW, &modes) != 0 ||
        ioctl(slave, TIOCSWINSZ, &size) != 0) {
        std::string error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        if (slave >= 0) close(slave);
        close(master);
        master = -1;
        throw std::runtime_error(error);
    }
    return slave;
}

// The `stty -g` form: iflag:oflag:cflag:lflag and every control character, in hex.
std::string modes_text(const termios& modes) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%lx", (unsigned long)modes.c_iflag);
    std::string text = buffer;
    for (tcflag_t flags : {modes.c_oflag, modes.c_cflag, modes.c_lflag}) {
        std::snprintf(buffer, sizeof buffer, ":%lx", (unsigned long)flags);
        text += buffer;
    }
    for (int index = 0; index < NCCS; ++index) {
        std::snprintf(buffer, sizeof buffer, ":%lx", (unsigned long)modes.c_cc[index]);
        text += buffer;
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// What a program's processes are doing, from /proc

// How a process stands as far as typing to it goes.
enum class Activity {
    reading,   // waits for input with no time limit: poll/select without a timeout, or a read
    children,  // waits for a child to end (the displayer while an example runs)
    timed,     // waits for input with a time limit (for the rest of a key sequence, say)
    sleeping,  // sleeps in anything else: a delay, a pause
    running,   // runs, is stopped, or has gone
};

// Whether the system call a process sleeps in, as /proc/<pid>/syscall shows it ("nr arg1 ...
// arg6 sp pc", or "running"), is one of the waits above. Only the thread that runs main is
// looked at: the speaker's threads wake on their own and never read the keyboard. Reading
// another process's syscall file takes the right to trace it, which a parent has over its
// descendants (and root over all).
Activity activity_of(pid_t pid) {
    std::string base = "/proc/" + std::to_string(pid);
    std::string stat = read_file(base + "/stat");
    size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= stat.size()) return Activity::running;
    char state = stat[name_end + 2];
    if (state != 'S' && state != 'D') return Activity::running;  // or stopped, or a zombie
    std::istringstream call(read_file(base + "/syscall"));
    long long number = -1;
    if (!(call >> number)) return Activity::running;  // "running", or gone meanwhile
    unsigned long long arguments[6] = {};
    for (auto& argument : arguments) call >> std::hex >> argument;
    auto no_time_limit = [](unsigned long long timeout_argument) {
        return int32_t(uint32_t(timeout_argument)) < 0;  // poll's int timeout, -1 for none
    };
    auto limit = [](bool none) { return none ? Activity::reading : Activity::timed; };
    switch (number) {
#ifdef SYS_poll
        case SYS_poll:
            return limit(no_time_limit(arguments[2]));
#endif
#ifdef SYS_select
        case SYS_select:
            return limit(arguments[4] == 0);
#endif
        case SYS_ppoll:
            return limit(arguments[2] == 0);
        case SYS_pselect6:
            return limit(arguments[4] == 0);
        case SYS_read:
            return arguments[0] == 0 ? Activity::reading : Activity::sleeping;
#ifdef SYS_wait4
        case SYS_wait4:
#endif
        case SYS_waitid:
            return Activity::children;
        default:
            return Activity::sleeping;
    }
}

// The process and everything it started that still runs, parents before children.
std::vector<pid_t> process_tree(pid_t root) {
    std::vector<pid_t> tree{root};
    for (size_t at = 0; at < tree.size(); ++at) {
        std::string tasks = "/proc/" + std::to_string(tree[at]) + "/task";
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
            std::istringstream children(read_file(task.path() / "children"));
            pid_t child;
            while (children >> child) tree.push_back(child);
        }
    }
    return tree;
}

int remaining_ms(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : int(std::min<long long>(left, 1 << 30));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Files and names

std::filesystem::path program_path(std::string_view name) {
    if (name.find('/') != std::string_view::npos) return std::filesystem::path(name);
    return std::filesystem::path(DISK_BIN_DIR) / name;
}

std::filesystem::path make_temp_dir(std::string_view tag) {
    std::filesystem::path directory =
        process_temp_root() / (std::string(tag) + "-" + std::to_string(++temp_counter));
    std::filesystem::create_directories(directory);
    return directory;
}

void write_file(const std::filesystem::path& path, std::string_view contents) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(contents.data(), std::streamsize(contents.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return "";
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

char32_t unicode_of_cp437(uint8_t code) {
    return cp437_glyphs[code];
}

std::string utf8_of_cp437(uint8_t code) {
    char32_t c = cp437_glyphs[code];
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

std::string cp437(std::string_view utf8) {
    std::string codes;
    size_t at = 0;
    while (at < utf8.size()) {
        auto lead = uint8_t(utf8[at]);
        int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        char32_t glyph = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int index = 1; index < length && at + index < utf8.size(); ++index) {
            glyph = (glyph << 6) | (uint8_t(utf8[at + index]) & 0x3F);
        }
        at += length;
        codes += char(lead < 0x80 ? lead : cp437_code(glyph));
    }
    return codes;
}

std::string key_bytes(Key key) {
    switch (key) {
        case Key::enter:
            return "\r";
        case Key::escape:
            return "\x1b";
        case Key::backspace:
            return "\x7f";
        case Key::tab:
            return "\t";
        case Key::up:
            return "\x1b[A";
        case Key::down:
            return "\x1b[B";
        case Key::right:
            return "\x1b[C";
        case Key::left:
            return "\x1b[D";
        case Key::home:
            return "\x1b[H";
        case Key::end:
            return "\x1b[F";
        case Key::page_up:
            return "\x1b[5~";
        case Key::page_down:
            return "\x1b[6~";
        case Key::insert:
            return "\x1b[2~";
        case Key::del:
            return "\x1b[3~";
        case Key::f1:
            return "\x1bOP";
        case Key::f2:
            return "\x1bOQ";
        case Key::f3:
            return "\x1bOR";
        case Key::f4:
            return "\x1bOS";
        case Key::f5:
            return "\x1b[15~";
        case Key::f6:
            return "\x1b[17~";
        case Key::f7:
            return "\x1b[18~";
        case Key::f8:
            return "\x1b[19~";
        case Key::f9:
            return "\x1b[20~";
        case Key::f10:
            return "\x1b[21~";
        case Key::f11:
            return "\x1b[23~";
        case Key::f12:
            return "\x1b[24~";
        case Key::shift_f6:
            return "\x1b[17;2~";
        case Key::ctrl_c:
            return "\x03";
    }
    return "";
}

// ---------------------------------------------------------------------------------------------
// TerminalSession

struct TerminalSession::State {
    SessionOptions options;
    std::filesystem::path directory;
    int master = -1;
    std::string slave_name;  // the terminal's device, as the program opens it
    pid_t child = -1;
    bool reaped = false;
    int exit_code = -1;
    bool end_of_output = false;  // every holder of the terminal's slave side has closed it
    std::string received;
    std::string initial_modes;
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    int columns = 80;
    int rows = 25;
    int bells = 0;
    bool cursor_shown = true;
    bool alternate = false;

    ~State() {
        if (child > 0) {
            if (!reaped) {
                kill(-child, SIGKILL);
                kill(child, SIGKILL);
                int status;
                while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
                }
            } else if (!end_of_output) {
                // Something the program started still holds the terminal: its process group
                // cannot have been reused while that member lives.
                kill(-child, SIGKILL);
            }
        }
        if (master >= 0) close(master);
        if (vt != nullptr) vterm_free(vt);
    }

    static int on_bell(void* user) {
        ++static_cast<State*>(user)->bells;
        return 1;
    }

    static int on_property(VTermProp property, VTermValue* value, void* user) {
        auto* state = static_cast<State*>(user);
        if (property == VTERM_PROP_CURSORVISIBLE) state->cursor_shown = value->boolean;
        if (property == VTERM_PROP_ALTSCREEN) state->alternate = value->boolean;
        return 1;
    }

    // The emulator's answers to the program's queries (cursor position, device attributes) go
    // back as a terminal's would.
    static void on_answer(const char* bytes, size_t length, void* user) {
        auto* state = static_cast<State*>(user);
        while (length > 0) {
            ssize_t written = write(state->master, bytes, length);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return;
            bytes += written;
            length -= size_t(written);
        }
    }

    // Reads whatever output is waiting. Returns true when something came.
    bool drain() {
        bool got_any = false;
        char buffer[65536];
        while (!end_of_output) {
            ssize_t got = read(master, buffer, sizeof buffer);
            if (got > 0) {
                received.append(buffer, size_t(got));
                vterm_input_write(vt, buffer, size_t(got));
                got_any = true;
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            end_of_output = true;  // EIO: the slave side is closed everywhere
        }
        return got_any;
    }

    // Waits up to `timeout_ms` for output and reads it. Returns true when something came.
    bool pump(int timeout_ms) {
        if (end_of_output) return false;
        pollfd descriptor{master, POLLIN, 0};
        int ready = poll(&descriptor, 1, timeout_ms);
        if (ready <= 0) return false;
        return drain();
    }

    void reap(bool block) {
        if (reaped || child <= 0) return;
        int status;
        pid_t done;
        do {
            done = waitpid(child, &status, block ? 0 : WNOHANG);
        } while (done < 0 && errno == EINTR);
        if (done == child) {
            reaped = true;
            exit_code = decode_status(status);
        }
    }

    // Waits until `condition` holds, reading output meanwhile. The condition is looked at
    // again after each output and every few milliseconds, since it may be on something other
    // than the screen (a printer file, say). A condition on the screen alone cannot come true
    // once the output has ended; any other may still (a process that ends after closing the
    // terminal, a file written last), so it is looked at until the timeout.
    template <typename Condition>
    bool wait(Condition condition, Millis timeout, bool on_screen_only = true) {
        auto deadline = Clock::now() + timeout;
        drain();
        while (!condition()) {
            if (end_of_output && on_screen_only) return false;
            int left = remaining_ms(deadline);
            if (left == 0) return false;
            if (end_of_output)
                std::this_thread::sleep_for(Millis(std::min(left, 5)));
            else
                pump(std::min(left, 10));
        }
        return true;
    }

    void send(std::string_view bytes) {
        auto deadline = Clock::now() + 5s;
        while (!bytes.empty()) {
            ssize_t written = write(master, bytes.data(), bytes.size());
            if (written > 0) {
                bytes.remove_prefix(size_t(written));
                continue;
            }
            if (written < 0 && errno == EINTR) continue;
            if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // The program is not reading; keep taking its output so that it cannot block
                // on writing while we block on typing.
                if (remaining_ms(deadline) == 0) {
                    throw std::runtime_error("the program takes no input");
                }
                pollfd descriptor{master, short(end_of_output ? POLLOUT : POLLIN | POLLOUT), 0};
                poll(&descriptor, 1, std::min(remaining_ms(deadline), 50));
                drain();
                continue;
            }
            return;  // the program has gone: its keys fall on the floor, as on a terminal
        }
    }

    // Whether keys typed to the terminal wait unread on its input side. Looking through a
    // descriptor of our own also moves keys still on their way in the kernel to where the
    // program's read finds them, and so wakes a program that waits for them.
    bool keys_unread() const {
        int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (slave < 0) return false;  // the terminal has gone
        pollfd descriptor{slave, POLLIN, 0};
        bool unread = poll(&descriptor, 1, 0) > 0 && (descriptor.revents & POLLIN) != 0;
        close(slave);
        return unread;
    }

    // One look: the program waits for input, has taken every key, and its output is all in
    // the emulator. The order matters: keys in flight are pushed first (which wakes the
    // program), then the processes are looked at, then their last output is taken.
    bool waits_for_input() {
        if (keys_unread()) return false;
        bool reading = false;
        for (pid_t process : process_tree(child)) {
            Activity activity = activity_of(process);
            if (activity != Activity::reading && activity != Activity::children) return false;
            reading = reading || activity == Activity::reading;
        }
        if (!reading) return false;
        // Everything it wrote before it began to wait is on its way to us; a poll of ours
        // moves it to where a read finds it.
        pollfd descriptor{master, POLLIN, 0};
        if (poll(&descriptor, 1, 0) > 0) return !drain() && !end_of_output;
        return true;
    }

    // Whether the program has taken the keys typed and is past deciding what they were: none
    // unread, and none of its processes runs or waits a short while for more of a sequence.
    bool keys_taken() const {
        if (keys_unread()) return false;
        for (pid_t process : process_tree(child)) {
            Activity activity = activity_of(process);
            if (activity == Activity::running || activity == Activity::timed) return false;
        }
        return true;
    }

    VTermScreenCell screen_cell(int column, int row) const {
        if (column < 1 || column > columns || row < 1 || row > rows) {
            throw std::out_of_range("no screen place " + std::to_string(column) + "," +
                                    std::to_string(row));
        }
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
        return cell;
    }
};

TerminalSession::TerminalSession(std::string_view program, SessionOptions options)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.options = std::move(options);
    s.columns = s.options.columns;
    s.rows = s.options.rows;
    s.directory = s.options.working_directory.empty() ? make_temp_dir("session")
                                                      : s.options.working_directory;
    Launch launch = prepare_launch(program, s.options, s.directory);

    s.vt = vterm_new(s.rows, s.columns);
    vterm_set_utf8(s.vt, 1);
    vterm_output_set_callback(s.vt, &State::on_answer, &s);
    // As xterm shows it by default: bold with colours 0-7 is the bright colour.
    vterm_state_set_bold_highbright(vterm_obtain_state(s.vt), 1);
    s.screen = vterm_obtain_screen(s.vt);
    static const VTermScreenCallbacks callbacks = {
        .damage = nullptr,
        .moverect = nullptr,
        .movecursor = nullptr,
        .settermprop = &State::on_property,
        .bell = &State::on_bell,
        .resize = nullptr,
        .sb_pushline = nullptr,
        .sb_popline = nullptr,
    };
    vterm_screen_set_callbacks(s.screen, &callbacks, &s);
    vterm_screen_enable_altscreen(s.screen, 1);
    vterm_screen_reset(s.screen, 1);

    termios modes = sane_modes();
    winsize size{};
    size.ws_col = (unsigned short)s.columns;
    size.ws_row = (unsigned short)s.rows;
    int slave = open_terminal_pair(s.master, s.slave_name, modes, size);
    termios recorded{};
    tcgetattr(slave, &recorded);
    s.initial_modes = modes_text(recorded);

    int report[2];
    try {
        make_report_pipe(report);
    } catch (...) {
        close(slave);
        throw;
    }
    s.child = fork();
    if (s.child == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        exec_child(launch, report[1]);
    }
    int fork_error = errno;
    close(slave);
    close(report[1]);
    if (s.child < 0) {
        close(report[0]);
        throw std::runtime_error(std::string("fork: ") + std::strerror(fork_error));
    }
    if (int error = exec_result(report[0]); error != 0) {
        throw std::runtime_error("cannot run " + launch.path + " in " + launch.directory + ": " +
                                 std::strerror(error));
    }
    fcntl(s.master, F_SETFL, fcntl(s.master, F_GETFL) | O_NONBLOCK);
}

TerminalSession::~TerminalSession() = default;

void TerminalSession::type(std::string_view bytes) {
    state_->send(bytes);
}

void TerminalSession::press(Key key) {
    state_->send(key_bytes(key));
    if (key == Key::escape) {
        // Until the program has taken it as a lone Esc, so that what is typed next cannot join
        // it as a sequence. A program that does not read meanwhile gets a second.
        State& s = *state_;
        auto until = Clock::now() + 1s;
        while (remaining_ms(until) > 0) {
            s.drain();
            s.reap(false);
            if (s.reaped || s.end_of_output || s.keys_taken()) return;
            s.pump(1);
        }
    }
}

void TerminalSession::type_line(std::string_view text) {
    std::string line(text);
    line += key_bytes(Key::enter);
    state_->send(line);
}

bool TerminalSession::wait_for_text(std::string_view text, Millis timeout) {
    bool across_rows = text.find('\n') != std::string_view::npos;
    return state_->wait(
        [&] {
            if (across_rows) return screen_text().find(text) != std::string::npos;
            for (int row = 1; row <= state_->rows; ++row) {
                if (row_text(row).find(text) != std::string::npos) return true;
            }
            return false;
        },
        timeout);
}

bool TerminalSession::wait_for_text_at(int column, int row, std::string_view text, Millis timeout) {
    return state_->wait(
        [&] {
            std::string line = row_text(row);
            size_t at = size_t(column - 1);
            return at <= line.size() && std::string_view(line).substr(at, text.size()) == text;
        },
        timeout);
}

bool TerminalSession::wait_for_cursor(int column, int row, Millis timeout) {
    return state_->wait([&] { return cursor_column() == column && cursor_row() == row; }, timeout);
}

bool TerminalSession::wait_until(const std::function<bool()>& condition, Millis timeout) {
    return state_->wait(condition, timeout, false);
}

bool TerminalSession::wait_for_input(Millis timeout) {
    State& s = *state_;
    auto deadline = Clock::now() + timeout;
    while (true) {
        s.drain();
        s.reap(false);
        if (s.reaped || s.end_of_output) {
            wait_for_exit(Millis(remaining_ms(deadline)));  // its last output onto the screen
            return false;
        }
        if (s.waits_for_input()) return true;
        int left = remaining_ms(deadline);
        if (left == 0) return false;
        // Output ends a look early; a program that sleeps or computes is looked at again soon.
        s.pump(std::min(left, 1));
    }
}

void TerminalSession::settle(Millis quiet, Millis timeout) {
    auto deadline = Clock::now() + timeout;
    state_->drain();
    auto quiet_until = Clock::now() + quiet;
    while (!state_->end_of_output) {
        int left = std::min(remaining_ms(quiet_until), remaining_ms(deadline));
        if (left == 0) return;
        if (state_->pump(left)) quiet_until = Clock::now() + quiet;
    }
}

int TerminalSession::wait_for_exit(Millis timeout) {
    State& s = *state_;
    auto deadline = Clock::now() + timeout;
    while (true) {
        s.drain();
        s.reap(false);
        if (s.reaped && s.end_of_output) return s.exit_code;
        int left = remaining_ms(deadline);
        if (s.reaped) {
            // Gone, but something it started keeps the terminal open: take what is still
            // on its way and stop once output pauses.
            if (!s.pump(std::min(left, 100))) return s.exit_code;
            continue;
        }
        if (left == 0) return -1;
        // The exit itself makes no output, so look again every few milliseconds.
        if (!s.pump(std::min(left, 5)) && s.end_of_output) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 2)));
        }
    }
}

bool TerminalSession::running() {
    State& s = *state_;
    s.drain();
    s.reap(false);
    // A program whose terminal has closed is exiting: give the exit a moment to complete, so
    // that "output ended" and "not running" agree.
    auto until = Clock::now() + 200ms;
    while (!s.reaped && s.end_of_output && remaining_ms(until) > 0) {
        std::this_thread::sleep_for(1ms);
        s.reap(false);
    }
    return !s.reaped;
}

std::string TerminalSession::row_text(int row) const {
    std::string text;
    text.reserve(size_t(state_->columns));
    for (int column = 1; column <= state_->columns; ++column) {
        text += char(cp437_code(state_->screen_cell(column, row).chars[0]));
    }
    return text;
}

std::string TerminalSession::screen_text() const {
    std::string text;
    for (int row = 1; row <= state_->rows; ++row) {
        std::string line = row_text(row);
        line.erase(line.find_last_not_of(' ') + 1);
        if (row > 1) text += '\n';
        text += line;
    }
    text.erase(text.find_last_not_of('\n') + 1);  // blank rows at the end
    return text;
}

Cell TerminalSession::cell(int column, int row) const {
    VTermScreenCell raw = state_->screen_cell(column, row);
    const VTermState* vterm_state = vterm_obtain_state(state_->vt);
    Cell cell;
    cell.character = cp437_code(raw.chars[0]);
    cell.foreground = console_colour(raw.fg, vterm_state, 7);
    cell.background = console_colour(raw.bg, vterm_state, 0);
    if (raw.attrs.reverse) std::swap(cell.foreground, cell.background);
    cell.blink = raw.attrs.blink != 0;
    return cell;
}

int TerminalSession::cursor_column() const {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(state_->vt), &position);
    return position.col + 1;
}

int TerminalSession::cursor_row() const {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(state_->vt), &position);
    return position.row + 1;
}

bool TerminalSession::cursor_visible() const {
    return state_->cursor_shown;
}
bool TerminalSession::alternate_screen() const {
    return state_->alternate;
}
int TerminalSession::bell_count() const {
    return state_->bells;
}
size_t TerminalSession::bytes_received() const {
    return state_->received.size();
}
std::string TerminalSession::output() const {
    return state_->received;
}

void TerminalSession::resize(int columns, int rows) {
    State& s = *state_;
    s.drain();  // what was drawn for the old size lands on the old size
    s.columns = columns;
    s.rows = rows;
    vterm_set_size(s.vt, rows, columns);
    winsize size{};
    size.ws_col = (unsigned short)columns;
    size.ws_row = (unsigned short)rows;
    ioctl(s.master, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH to the program
}

void TerminalSession::send_signal(int signal_number) {
    if (!state_->reaped) kill(state_->child, signal_number);
}

pid_t TerminalSession::pid() const {
    return state_->child;
}

std::string TerminalSession::terminal_modes() const {
    termios modes{};
    if (tcgetattr(state_->master, &modes) != 0) return "";
    return modes_text(modes);
}

std::string TerminalSession::initial_terminal_modes() const {
    return state_->initial_modes;
}

const std::filesystem::path& TerminalSession::working_directory() const {
    return state_->directory;
}

// ---------------------------------------------------------------------------------------------
// Pipes

PipeResult run_with_pipes(std::string_view program, std::string_view input, SessionOptions options,
                          Millis timeout) {
    std::filesystem::path directory =
        options.working_directory.empty() ? make_temp_dir("pipes") : options.working_directory;
    Launch launch = prepare_launch(program, options, directory);

    int to_child[2], from_child[2], errors_from_child[2], report[2];
    if (pipe2(to_child, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    if (pipe2(from_child, O_CLOEXEC) != 0) {
        close(to_child[0]);
        close(to_child[1]);
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    if (pipe2(errors_from_child, O_CLOEXEC) != 0) {
        for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) close(fd);
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    if (pipe2(report, O_CLOEXEC) != 0) {
        for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1], errors_from_child[0],
                       errors_from_child[1]}) {
            close(fd);
        }
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }

    pid_t child = fork();
    if (child == 0) {
        setsid();  // no controlling terminal: the program cannot reach /dev/tty
        dup2(to_child[0], 0);
        dup2(from_child[1], 1);
        dup2(errors_from_child[1], 2);
        exec_child(launch, report[1]);
    }
    int fork_error = errno;
    for (int fd : {to_child[0], from_child[1], errors_from_child[1], report[1]}) close(fd);
    if (child < 0) {
        for (int fd : {to_child[1], from_child[0], errors_from_child[0], report[0]}) close(fd);
        throw std::runtime_error(std::string("fork: ") + std::strerror(fork_error));
    }
    if (int error = exec_result(report[0]); error != 0) {
        for (int fd : {to_child[1], from_child[0], errors_from_child[0]}) close(fd);
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        throw std::runtime_error("cannot run " + launch.path + " in " + launch.directory + ": " +
                                 std::strerror(error));
    }

    // A program that stops reading must not kill the tests with SIGPIPE: block it while we
    // write, and take away any that we caused.
    sigset_t pipe_signal, old_mask, pending_before;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigpending(&pending_before);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);

    int input_fd = to_child[1];
    fcntl(input_fd, F_SETFL, O_NONBLOCK);
    if (input.empty()) {
        close(input_fd);
        input_fd = -1;
    }
    PipeResult result;
    int output_fds[2] = {from_child[0], errors_from_child[0]};
    std::string* sinks[2] = {&result.output, &result.errors};
    auto deadline = Clock::now() + timeout;
    bool timed_out = false;
    while (input_fd >= 0 || output_fds[0] >= 0 || output_fds[1] >= 0) {
        int left = remaining_ms(deadline);
        if (left == 0) {
            timed_out = true;
            break;
        }
        pollfd descriptors[3];
        int count = 0;
        int which[3];
        for (int index = 0; index < 2; ++index) {
            if (output_fds[index] >= 0) {
                descriptors[count] = {output_fds[index], POLLIN, 0};
                which[count++] = index;
            }
        }
        if (input_fd >= 0) {
            descriptors[count] = {input_fd, POLLOUT, 0};
            which[count++] = 2;
        }
        if (poll(descriptors, nfds_t(count), left) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int index = 0; index < count; ++index) {
            if (descriptors[index].revents == 0) continue;
            if (which[index] == 2) {
                ssize_t written = write(input_fd, input.data(), input.size());
                if (written > 0) input.remove_prefix(size_t(written));
                if ((written < 0 && errno != EAGAIN && errno != EINTR) || input.empty()) {
                    close(input_fd);  // all given, or the program stopped reading
                    input_fd = -1;
                }
                continue;
            }
            char buffer[65536];
            int& fd = output_fds[which[index]];
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[which[index]]->append(buffer, size_t(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                close(fd);
                fd = -1;
            }
        }
    }
    for (int fd : {input_fd, output_fds[0], output_fds[1]}) {
        if (fd >= 0) close(fd);
    }

    sigset_t pending_now;
    sigpending(&pending_now);
    if (sigismember(&pending_now, SIGPIPE) && !sigismember(&pending_before, SIGPIPE)) {
        timespec no_wait{0, 0};
        sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);

    // Its outputs are closed; the program itself may still be finishing.
    int status = 0;
    pid_t done = 0;
    while (!timed_out) {
        done = waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) break;
        if (remaining_ms(deadline) == 0) {
            timed_out = true;
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    if (timed_out) {
        kill(-child, SIGKILL);
        kill(child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        result.exit_code = -1;
        return result;
    }
    result.exit_code = done == child ? decode_status(status) : -1;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Tones

std::vector<Tone> tones_in(const std::filesystem::path& audio_file) {
    constexpr double rate = 44100.0;
    constexpr int silence_level = 328;    // 1% of full scale
    constexpr size_t least_silence = 44;  // shorter quiet stretches are the edges of a wave

    std::string bytes = read_file(audio_file);
    size_t count = bytes.size() / 2;
    std::vector<int> samples(count);
    for (size_t index = 0; index < count; ++index) {
        samples[index] = int16_t(uint16_t(uint8_t(bytes[2 * index])) |
                                 uint16_t(uint8_t(bytes[2 * index + 1]) << 8));
    }

    // A piece of the recording: silence, or sound with the half-waves it contains.
    struct Piece {
        size_t begin, end;  // samples [begin, end)
        double frequency;   // 0 for silence
    };
    std::vector<Piece> pieces;
    auto add_piece = [&](size_t begin, size_t end, double frequency) {
        if (end <= begin) return;
        if (!pieces.empty()) {
            Piece& last = pieces.back();
            bool same = (frequency == 0 && last.frequency == 0) ||
                        (frequency > 0 && last.frequency > 0 &&
                         std::abs(frequency - last.frequency) <= 0.05 * last.frequency);
            if (same) {
                double weight_last = double(last.end - last.begin);
                double weight_new = double(end - begin);
                if (frequency > 0) {
                    last.frequency = (last.frequency * weight_last + frequency * weight_new) /
                                     (weight_last + weight_new);
                }
                last.end = end;
                return;
            }
        }
        pieces.push_back({begin, end, frequency});
    };

    // Sound: split where the length of the half-waves changes.
    auto add_sound = [&](size_t begin, size_t end) {
        std::vector<size_t> crossings;  // first sample of each new sign
        int sign = 0;
        for (size_t index = begin; index < end; ++index) {
            int value = samples[index];
            int now = value > silence_level ? 1 : value < -silence_level ? -1 : 0;
            if (now == 0) continue;
            if (sign != 0 && now != sign) crossings.push_back(index);
            sign = now;
        }
        if (crossings.size() < 2) {
            // Too short to hold a whole half-wave: take its length for one.
            add_piece(begin, end, rate / (2.0 * double(std::max<size_t>(end - begin, 1))));
            return;
        }
        // Runs of half-waves of one length (within 5%, or the one sample that rounding gives).
        // At a change of tone the old tone's last half-wave is usually cut short: that odd one
        // still belongs to the old tone.
        double run_sum = 0;
        size_t run_count = 0;
        size_t piece_begin = begin;
        auto fits = [](double half_wave, double mean) {
            return std::abs(half_wave - mean) <= std::max(0.05 * mean, 1.0);
        };
        auto close_run = [&](size_t piece_end) {
            if (run_count >= 2) {
                add_piece(piece_begin, piece_end, rate * double(run_count) / (2.0 * run_sum));
                piece_begin = piece_end;
            }
            // A single half-wave tells too little: it goes with what follows.
            run_sum = 0;
            run_count = 0;
        };
        for (size_t index = 1; index < crossings.size(); ++index) {
            double half_wave = double(crossings[index] - crossings[index - 1]);
            if (run_count > 0 && !fits(half_wave, run_sum / double(run_count))) {
                double mean = run_sum / double(run_count);
                bool has_next = index + 1 < crossings.size();
                double next = has_next ? double(crossings[index + 1] - crossings[index]) : 0;
                if (has_next && fits(next, mean)) {
                    // A glitch within the tone; counted, so that a mean that started off a
                    // little high or low comes right rather than rejecting ever more of the tone.
                } else if (has_next && fits(half_wave, next)) {
                    close_run(crossings[index - 1]);  // a clean change of tone
                } else {
                    close_run(crossings[index]);  // the odd one ends the old tone
                    continue;
                }
            }
            run_sum += half_wave;
            ++run_count;
        }
        if (run_count >= 2) {
            add_piece(piece_begin, end, rate * double(run_count) / (2.0 * run_sum));
        } else if (piece_begin > begin) {
            pieces.back().end = end;  // a tail too short to measure goes with the tone before
        } else {
            double span = double(crossings.back() - crossings.front());
            add_piece(begin, end, rate * double(crossings.size() - 1) / (2.0 * span));
        }
    };

    size_t index = 0;
    while (index < count) {
        // A sound lasts until a quiet stretch long enough to be silence.
        size_t start = index;
        bool quiet_here = std::abs(samples[index]) <= silence_level;
        size_t run_end = index;
        while (run_end < count && (std::abs(samples[run_end]) <= silence_level) == quiet_here) {
            ++run_end;
        }
        if (quiet_here && (run_end - start >= least_silence || start == 0 || run_end == count)) {
            add_piece(start, run_end, 0);
            index = run_end;
            continue;
        }
        // Sound, bridging quiet stretches too short to be silence.
        size_t sound_end = run_end;
        while (sound_end < count) {
            size_t quiet_end = sound_end;
            while (quiet_end < count && std::abs(samples[quiet_end]) <= silence_level) ++quiet_end;
            if (quiet_end - sound_end >= least_silence || quiet_end == count) break;
            sound_end = quiet_end;
            while (sound_end < count && std::abs(samples[sound_end]) > silence_level) ++sound_end;
        }
        add_sound(start, sound_end);
        index = sound_end;
    }

    // A scrap of a few milliseconds between two tones is their seam, not a tone of its own.
    constexpr size_t least_tone = 132;  // 3 ms
    std::vector<Piece> joined;
    for (size_t at = 0; at < pieces.size(); ++at) {
        Piece piece = pieces[at];
        bool scrap = piece.frequency > 0 && piece.end - piece.begin < least_tone;
        if (scrap && !joined.empty() && joined.back().frequency > 0) {
            joined.back().end = piece.end;
            continue;
        }
        if (scrap && at + 1 < pieces.size() && pieces[at + 1].frequency > 0) {
            pieces[at + 1].begin = piece.begin;
            continue;
        }
        joined.push_back(piece);
    }

    std::vector<Tone> tones;
    for (const Piece& piece : joined) {
        int milliseconds = int(std::lround(double(piece.end - piece.begin) * 1000.0 / rate));
        int frequency = int(std::lround(piece.frequency));
        if (milliseconds == 0) continue;
        if (!tones.empty() && tones.back().frequency == frequency) {
            tones.back().milliseconds += milliseconds;
        } else {
            tones.push_back({frequency, milliseconds});
        }
    }
    return tones;
}

uint32_t clock_seed(int hours, int minutes, int seconds) {
    return uint32_t(hours * 256 + minutes) + 65536u * uint32_t(seconds * 256);
}

SessionOptions frozen_clock(int hours, int minutes, int seconds) {
    char time_text[32];
    std::snprintf(time_text, sizeof time_text, "2026-01-01 %02d:%02d:%02d", hours, minutes,
                  seconds);
    SessionOptions options;
    options.fake_time = time_text;
    options.freeze_clock = true;
    return options;
}

}  // namespace e2e
