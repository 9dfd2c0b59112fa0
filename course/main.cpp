// course: the disk's course from a shell, as 'tutorial-disk learn' and 'tutorial-disk check'
// start it (docs/course.md).
//   course [--course DIR] [--disk DIR] learn [NN-K | --list | --task NN-K | --start NN-K |
//                                             --reset NN-K]
//   course [--course DIR] [--disk DIR] check FILE.PAS [--exercise NN-K] [--watch]
//   course [--disk DIR] check --solutions [DIR]
// Exit codes: 0 done (every check passes), 1 a check fails (or a wrong verdict), 2 a usage
// error (no such exercise, no such file, a bad exercise file).
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "course.h"

#ifndef DISK_VERSION
#define DISK_VERSION "0"
#endif
#ifndef COURSE_SOURCE_FOLDER
#define COURSE_SOURCE_FOLDER ""
#endif

namespace {

namespace fs = std::filesystem;

constexpr int usage_exit = 2;

course::Folders folders;
bool own_course = false;  // --course: a teacher's course, its progress apart

constexpr const char* usage_text =
    "Usage: course [--course DIR] learn                 the exercises, the next one first\n"
    "       course [--course DIR] learn NN-K            start exercise NN-K in the editor\n"
    "       course [--course DIR] learn --list | --task NN-K | --start NN-K | --reset NN-K\n"
    "       course [--course DIR] check FILE.PAS [--exercise NN-K] [--watch]\n"
    "       course check --solutions [DIR]\n"
    "       course --help | --version\n";

int usage_error(const std::string& message) {
    std::fprintf(stderr, "tutorial-disk: %s\n", message.c_str());
    std::fputs("Try 'tutorial-disk --help' for more information.\n", stderr);
    return usage_exit;
}

int finish_output(int code) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("tutorial-disk: cannot write standard output\n", stderr);
        return code == 0 ? 1 : code;
    }
    return code;
}

std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char b[16];
    std::strftime(b, sizeof b, "%Y-%m-%d", &local);
    return b;
}

// The disk's course keeps "progress"; another course a file of its own beside it.
std::string progress_file() {
    std::string path = course::progress_path();
    if (!own_course) return path;
    std::string folder = fs::absolute(folders.course).lexically_normal().string();
    uint32_t h = 2166136261u;
    for (char c : folder) h = (h ^ uint8_t(c)) * 16777619u;
    char b[16];
    std::snprintf(b, sizeof b, "-%08x", h);
    return path + b;
}

course::Progress progress() {
    std::string aside;
    course::Progress p = course::read_progress(progress_file(), aside);
    if (!aside.empty())
        std::fprintf(stderr,
                     "tutorial-disk: the progress file was damaged: kept as %s, and begun "
                     "again\n",
                     aside.c_str());
    return p;
}

bool valid_name(const std::string& name) {
    for (const std::string& n : course::exercise_names(folders.course))
        if (n == name) return true;
    return false;
}

// Reads an exercise, saying why it cannot be had.
bool load(const std::string& name, course::Exercise& e, int& code) {
    if (!valid_name(name)) {
        code = usage_error("there is no exercise " + name +
                           " (tutorial-disk learn --list shows them)");
        return false;
    }
    course::FormError error;
    if (!course::read_exercise(folders.course, name, e, error)) {
        std::fprintf(stderr, "tutorial-disk: %s\n", error.text().c_str());
        code = usage_exit;
        return false;
    }
    return true;
}

// ---- learn ----

int learn_list(bool plain) {
    course::Progress p = progress();
    std::vector<std::string> names = course::exercise_names(folders.course);
    std::string next;
    std::vector<std::string> lines;
    for (const std::string& n : names) {
        course::Exercise e;
        course::FormError error;
        std::string title = course::read_exercise(folders.course, n, e, error)
                                ? e.title
                                : "(a bad exercise file: " + error.text() + ")";
        bool done = p.has(n);
        if (!done && next.empty()) next = n + "  " + title;
        lines.push_back(n + " " + (done ? "*" : "-") + " " + title);
    }
    if (!plain) {
        if (names.empty())
            std::printf("This course has no exercises (%s).\n", folders.course.c_str());
        else if (next.empty())
            std::printf(
                "Every exercise is done. Go back to any of them: tutorial-disk learn NN-K\n\n");
        else
            std::printf("Next: %s\n      tutorial-disk learn %s\n\n", next.c_str(),
                        next.substr(0, next.find(' ')).c_str());
    }
    for (const std::string& l : lines) std::printf("%s%s\n", plain ? "" : "  ", l.c_str());
    return finish_output(0);
}

int learn_task(const std::string& name) {
    course::Exercise e;
    int code = 0;
    if (!load(name, e, code)) return code;
    std::string task = e.task;
    while (!task.empty() && task.back() == '\n') task.pop_back();
    std::printf("%s  %s\n\n%s\n\nStarts from: %s\n", e.name.c_str(), e.title.c_str(), task.c_str(),
                e.start.c_str());
    return finish_output(0);
}

// The exercise's starting file copied here as NN-K.PAS (never over one here), its data files
// beside it; false with the message said.
bool start_copy(const course::Exercise& e, std::string& copy, int& code) {
    std::string problem;
    std::vector<std::string> warnings;
    bool made = course::start_copy(e, folders, "", copy, problem, warnings);
    for (const std::string& w : warnings) std::fprintf(stderr, "tutorial-disk: %s\n", w.c_str());
    if (!made) {
        std::fprintf(stderr, "tutorial-disk: %s\n", problem.c_str());
        code = 1;
    }
    return made;
}

int learn_start(const std::string& name, bool open_editor, const std::string& self) {
    course::Exercise e;
    int code = 0;
    if (!load(name, e, code)) return code;
    std::string copy;
    if (!start_copy(e, copy, code)) return code;
    if (!open_editor) {
        std::printf("%s\n", copy.c_str());
        return finish_output(0);
    }
    std::string editor = (fs::path(self) / "editlisting").string();
    std::fflush(stdout);
    std::vector<std::string> args = {editor};
    if (!folders.disk.empty()) args.insert(args.end(), {"--disk", folders.disk});
    // The editor knows the exercise: its task, hints and checks, the progress file a pass goes
    // into (the course's), and the course folder its next exercise is in.
    args.insert(args.end(), {"--course", fs::absolute(folders.course).string(), "--exercise",
                             e.name, "--progress", progress_file()});
    args.push_back(copy);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(editor.c_str(), argv.data());
    std::fprintf(stderr, "tutorial-disk: cannot start the editor %s: %s\n", editor.c_str(),
                 std::strerror(errno));
    return 1;
}

int learn_reset(const std::string& name) {
    course::Exercise e;
    int code = 0;
    if (!load(name, e, code)) return code;
    std::string copy = e.name + ".PAS";
    std::error_code ec;
    std::string backup;
    if (fs::exists(copy, ec)) {
        for (int i = 0; i < 1000 && backup.empty(); ++i) {
            std::string b = copy + ".bak" + (i ? "." + std::to_string(i) : "");
            if (!fs::exists(b, ec)) backup = b;
        }
        if (backup.empty() || (fs::rename(copy, backup, ec), ec)) {
            std::fprintf(stderr, "tutorial-disk: cannot keep %s as a backup; nothing changed\n",
                         copy.c_str());
            return 1;
        }
    }
    if (!start_copy(e, copy, code)) {
        // No starting file to put back: the learner's text stays where it was.
        if (!backup.empty()) fs::rename(backup, copy, ec);
        return code;
    }
    if (backup.empty())
        std::printf("%s\n", copy.c_str());
    else
        std::printf("%s (your text kept as %s)\n", copy.c_str(), backup.c_str());
    return finish_output(0);
}

int learn(const std::vector<std::string>& args, const std::string& self) {
    if (args.empty()) return learn_list(false);
    const std::string& a = args[0];
    if (a == "--list") {
        if (args.size() != 1) return usage_error("learn --list takes nothing more");
        return learn_list(true);
    }
    if (a == "--task" || a == "--start" || a == "--reset") {
        if (args.size() != 2) return usage_error("learn " + a + " takes an exercise: NN-K");
        if (a == "--task") return learn_task(args[1]);
        if (a == "--start") return learn_start(args[1], false, self);
        return learn_reset(args[1]);
    }
    if (a[0] == '-') return usage_error("learn: unknown option '" + a + "'");
    if (args.size() != 1) return usage_error("learn takes one exercise: NN-K");
    return learn_start(a, true, self);
}

// ---- check ----

// The exercise a file is for, from its name: 05-1.PAS is 05-1.
std::string exercise_of(const std::string& path) {
    std::string stem = fs::path(path).stem().string();
    return stem;
}

int check_once(const std::string& file, const course::Exercise& e) {
    std::string source;
    if (!course::read_whole_file(file, source)) {
        return usage_error("cannot read " + file);
    }
    course::CheckOptions options;
    options.folders = folders;
    options.source_name = file;
    course::Verdict v = course::check_source(e, source, options);
    std::fputs(course::verdict_text(e, v).c_str(), stdout);
    if (!v.all_passed()) return finish_output(1);
    std::string error;
    (void)progress();  // a damaged file said and set aside
    if (!course::record_pass(progress_file(), e.name, today(), error))
        std::fprintf(stderr, "tutorial-disk: %s (the pass is not recorded)\n", error.c_str());
    // The next one offered.
    std::vector<std::string> names = course::exercise_names(folders.course);
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        if (names[i] != e.name) continue;
        course::Exercise next;
        course::FormError unused;
        if (course::read_exercise(folders.course, names[i + 1], next, unused))
            std::printf("next: %s %s (tutorial-disk learn %s)\n", next.name.c_str(),
                        next.title.c_str(), next.name.c_str());
    }
    return finish_output(0);
}

// Checks again at every save of the file: its folder watched, so that an editor that saves by
// writing a new file and renaming it over the old one is seen too.
int check_watch(const std::string& file, const course::Exercise& e) {
    int code = check_once(file, e);
    int fd = inotify_init1(IN_CLOEXEC);
    fs::path dir = fs::path(file).parent_path();
    if (dir.empty()) dir = ".";
    std::string base = fs::path(file).filename().string();
    if (fd < 0 ||
        inotify_add_watch(fd, dir.c_str(),
                          IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE_SELF |
                              IN_MOVE_SELF) < 0) {
        std::fprintf(stderr, "tutorial-disk: cannot watch %s: %s\n", dir.c_str(),
                     std::strerror(errno));
        return 1;
    }
    std::printf("watching %s: every save is checked again (Ctrl-C ends)\n", file.c_str());
    std::fflush(stdout);
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        bool changed = false;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return code;
        for (char* p = buffer; p < buffer + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            if (ev->len > 0 && base == ev->name) changed = true;
            // The folder removed or moved away: no save of the file can come any more.
            if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                std::printf("\nthe folder %s is gone: watching ends\n", dir.c_str());
                finish_output(1);
                return 1;
            }
            p += sizeof(inotify_event) + ev->len;
        }
        if (!changed) continue;
        // A save may come as several events (a truncation and a write): the ones within a
        // short while are one save.
        pollfd pf{fd, POLLIN, 0};
        while (poll(&pf, 1, 40) > 0 && read(fd, buffer, sizeof buffer) > 0) {
        }
        std::error_code ec;
        if (!fs::exists(file, ec)) continue;
        std::printf("\n-- %s saved: checking again --\n", file.c_str());
        code = check_once(file, e);
        std::fflush(stdout);
    }
}

// ---- check --solutions ----

struct Tally {
    int solutions = 0;
    int right = 0;
};

std::string first_line(const std::string& s) {
    return s.substr(0, s.find('\n'));
}

// One solution's verdict line; true when the verdict is right.
bool judge_solution(const course::Exercise& e, const std::string& kind, const std::string& file,
                    const std::string& path, bool must_pass, const std::string& fails,
                    Tally& tally) {
    ++tally.solutions;
    std::string line = e.name + " " + kind + " " + file + ": ";
    std::string source;
    bool right = false;
    if (path.empty() || !course::read_whole_file(path, source)) {
        line += "WRONG VERDICT: the file cannot be read";
    } else {
        course::CheckOptions options;
        options.folders = folders;
        options.source_name = file;
        options.find_steps = false;
        course::Verdict v = course::check_source(e, source, options);
        std::string total = std::to_string(v.checks.size());
        if (must_pass) {
            right = v.all_passed();
            if (right)
                line += "right verdict (passes " + total + " of " + total + ")";
            else if (!v.compiled)
                line += "WRONG VERDICT: it has errors: " + first_line(v.error);
            else {
                const course::CheckVerdict& c = v.checks[size_t(v.first_failing)];
                line +=
                    "WRONG VERDICT: fails \"" + c.name + "\": " +
                    (c.problem.empty() ? c.place + ": expected " + c.expected + ", found " + c.found
                                       : c.problem);
            }
        } else if (v.all_passed()) {
            line += "WRONG VERDICT: passes every check";
        } else {
            std::string failed = v.checks[size_t(v.first_failing)].name;
            right = fails.empty() || failed == fails;
            if (right)
                line += "right verdict (fails \"" + failed + "\")";
            else
                line += "WRONG VERDICT: fails \"" + failed + "\" first, not \"" + fails + "\"";
        }
    }
    tally.right += right;
    std::printf("%s\n", line.c_str());
    return right;
}

int check_solutions(const std::string& dir) {
    Tally tally;
    std::error_code ec;
    if (!course::exercise_names(dir).empty() && !fs::is_directory(fs::path(dir) / "solutions", ec))
        return usage_error(dir +
                           " has no solutions/ folder (an installed course comes without "
                           "them: run this in the sources)");
    int bad_files = 0;
    for (const std::string& name : course::exercise_names(dir)) {
        course::Exercise e;
        course::FormError error;
        if (!course::read_exercise(dir, name, e, error)) {
            std::printf("%s: WRONG VERDICT: %s\n", name.c_str(), error.text().c_str());
            ++bad_files, ++tally.solutions;
            continue;
        }
        std::vector<course::Solution> solutions;
        if (!course::read_solutions(dir, name, solutions, error)) {
            std::printf("%s: WRONG VERDICT: %s\n", name.c_str(), error.text().c_str());
            ++bad_files, ++tally.solutions;
            continue;
        }
        // The starting file must fail: an exercise it passes asks nothing.
        judge_solution(e, "start", e.start, course::find_course_file(folders, e.start), false, "",
                       tally);
        // The accepted solution the installed course shows after a pass must pass too.
        if (!e.another_way.empty())
            judge_solution(e, "another-way", e.another_way,
                           course::find_course_file({dir, ""}, e.another_way), true, "", tally);
        for (const course::Solution& s : solutions) {
            bool named = s.right;
            for (const course::Check& c : e.checks) named = named || c.name == s.fails;
            if (!named) {
                std::printf("%s wrong %s: WRONG VERDICT: 'fails' names no check: \"%s\"\n",
                            name.c_str(), s.file.c_str(), s.fails.c_str());
                ++tally.solutions;
                continue;
            }
            std::string path = (fs::path(dir) / "solutions" / name / s.file).string();
            judge_solution(e, s.right ? "right" : "wrong", s.file, path, s.right, s.fails, tally);
        }
        std::fflush(stdout);
    }
    std::printf("%d solutions, %d right verdicts\n", tally.solutions, tally.right);
    return finish_output(tally.right == tally.solutions && bad_files == 0 ? 0 : 1);
}

int check(const std::vector<std::string>& args) {
    std::string file, exercise;
    bool watch = false, solutions = false;
    std::string solutions_dir;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--exercise") {
            if (i + 1 >= args.size()) return usage_error("--exercise takes NN-K");
            exercise = args[++i];
        } else if (a == "--watch") {
            watch = true;
        } else if (a == "--solutions") {
            solutions = true;
        } else if (!a.empty() && a[0] == '-') {
            return usage_error("check: unknown option '" + a + "'");
        } else if (solutions && solutions_dir.empty()) {
            solutions_dir = a;
        } else if (file.empty() && !solutions) {
            file = a;
        } else {
            return usage_error("check takes one file");
        }
    }
    if (solutions) {
        if (!file.empty() || watch || !exercise.empty())
            return usage_error("check --solutions takes only a course folder");
        std::string dir = solutions_dir.empty() ? folders.course : solutions_dir;
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) return usage_error("no course folder " + dir);
        if (!solutions_dir.empty()) folders.course = dir;
        return check_solutions(dir);
    }
    if (file.empty()) return usage_error("check takes a listing: tutorial-disk check FILE.PAS");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return usage_error("no such file: " + file);
    if (exercise.empty()) {
        exercise = exercise_of(file);
        if (!valid_name(exercise))
            return usage_error(file + " is not named for an exercise (NN-K.PAS): tutorial-disk " +
                               "check " + file + " --exercise NN-K");
    }
    course::Exercise e;
    int code = 0;
    if (!load(exercise, e, code)) return code;
    return watch ? check_watch(file, e) : check_once(file, e);
}

std::string self_folder() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::fputs(usage_text, stdout);
        return finish_output(0);
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("course (tutorial-disk) %s\n", DISK_VERSION);
        return finish_output(0);
    }
    // In a build tree: the disk beside the programs (build/disk), the course in the sources.
    std::string here = self_folder();
    folders.disk = here.empty() ? "" : (fs::path(here).parent_path() / "disk").string();
    folders.course = COURSE_SOURCE_FOLDER;
    // --disk and --disk-course (the installed command gives them), --course anywhere.
    for (size_t i = 0; i < args.size();) {
        const std::string& a = args[i];
        if (a != "--course" && a != "--disk" && a != "--disk-course") {
            ++i;
            continue;
        }
        if (i + 1 >= args.size()) return usage_error(a + " takes a folder");
        std::error_code ec;
        if (!fs::is_directory(args[i + 1], ec)) return usage_error("no folder " + args[i + 1]);
        if (a == "--course") {
            folders.course = args[i + 1];
            own_course = true;
        } else if (a == "--disk") {
            folders.disk = args[i + 1];
        } else if (!own_course) {
            folders.course = args[i + 1];
        }
        args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
    }
    if (args.empty()) {
        std::fputs(usage_text, stderr);
        return usage_exit;
    }
    std::string word = args[0];
    args.erase(args.begin());
    if (word == "learn") return learn(args, here);
    if (word == "check") return check(args);
    return usage_error("unknown word '" + word + "': learn or check");
}
