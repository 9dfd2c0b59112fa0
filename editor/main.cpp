// editlisting: the disk's editor, as 'tutorial-disk edit' starts it.
//   editlisting [--disk FOLDER] NN     a copy of the disk's EXAMnn.PAS here (unless there is
//                                      one), opened; the data files it reads copied beside it
//                                      (each unless there is one)
//   editlisting FILE.PAS               any file; a new name is written on the first save
//   editlisting --course DIR --exercise NN-K [--progress FILE] NN-K.PAS
//                                      the file as the course's exercise (tutorial-disk learn
//                                      starts it so): its task, hints and check (F6, F7)
//   editlisting --help | --version
// Everything that would make it refuse is looked at before anything is written or the
// terminal is touched: such a refusal goes to standard error with exit code 2.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command_line_answers.h"
#include "editor.h"
#include "share_link.h"

namespace {

constexpr long long max_text_bytes = 1 << 20;
constexpr int refused = 2;
constexpr int listings_on_disk = 25;

constexpr const char* usage_text =
    "Usage: tutorial-disk edit NN          a copy of listing NN (1-25) here, opened\n"
    "       tutorial-disk edit FILE.PAS    a listing of your own (a new name: a new file)\n"
    "       tutorial-disk edit LINK        a listing shared from the web page, as a new file\n";

int refuse(const std::string& why) {
    std::fprintf(stderr, "tutorial-disk edit: %s\n", why.c_str());
    return refused;
}

int usage_error(const std::string& why) {
    std::fprintf(stderr, "tutorial-disk edit: %s\n", why.c_str());
    std::fputs(usage_text, stderr);
    return refused;
}

int help() {
    std::fputs(usage_text, stdout);
    std::fputs(
        "\nThe disk's editor: change a listing, run it (F5) on the disk's own console,\n"
        "step through it (F10, F11, Shift-F11) with its variables shown, and step back (b).\n"
        "F1 in the editor lists every key. A listing of CR LF lines is saved with CR LF.\n"
        "Refused (exit 2): a folder, an unreadable file, a file that is not text, no\n"
        "terminal, TERM=dumb. See tutorial-disk(1).\n",
        stdout);
    return finish_standard_output("editlisting");
}

// 1 to 25 for "NN", else 0 (a file name).
int listing_number(const std::string& word) {
    if (word.empty() || word.size() > 2) return 0;
    for (char c : word)
        if (c < '0' || c > '9') return 0;
    return std::atoi(word.c_str());
}

bool is_number_word(const std::string& word) {
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

// Reads a whole file that must be text: at most 1 MB, no NUL byte.
bool read_text_file(const std::string& path, std::string& bytes, std::string& why) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        why = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        why = path + " is a folder, not a listing";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = path + " is not a regular file";
        return false;
    }
    if (st.st_size > max_text_bytes) {
        why = path + " is not a text to edit: over 1 MB";
        return false;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    char chunk[8192];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = "cannot read " + path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(chunk, size_t(n));
        if (bytes.size() > size_t(max_text_bytes)) {
            why = path + " is not a text to edit: over 1 MB";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    if (bytes.find('\0') != std::string::npos) {
        why = path + " is not a text file (it holds a NUL byte)";
        return false;
    }
    return true;
}

// The disk's folder: given by tutorial-disk, else beside a build's or an install's programs.
std::string disk_folder(const std::string& given) {
    if (!given.empty()) return given;
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    self[n] = '\0';
    std::string dir(self);
    dir = dir.substr(0, dir.rfind('/'));  // bin or libexec/tutorial-disk
    std::string parent = dir.substr(0, dir.rfind('/'));
    struct stat st {};
    if (::stat((parent + "/disk/EXAM01.PAS").c_str(), &st) == 0) return parent + "/disk";
    std::string prefix = parent.substr(0, parent.rfind('/'));
    return prefix + "/share/tutorial-disk";
}

// The names in quotes that a listing opens for reading: open_for_reading(f, 'Numbers.dat').
std::vector<std::string> files_read_by(const std::string& listing) {
    std::string folded = listing;
    for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::vector<std::string> names;
    const std::string call = "open_for_reading";
    for (size_t at = folded.find(call); at != std::string::npos; at = folded.find(call, at + 1)) {
        size_t close = folded.find(')', at);
        size_t quote = folded.find('\'', at);
        if (close == std::string::npos || quote == std::string::npos || quote > close) continue;
        size_t end = folded.find('\'', quote + 1);
        if (end == std::string::npos || end > close) continue;
        std::string name = listing.substr(quote + 1, end - quote - 1);
        // A plain file name of the disk's folder, nothing else.
        if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') continue;
        names.push_back(name);
    }
    return names;
}

// Whether this folder has a file of that name, whatever its case (as the programs find one).
bool here_in_any_case(const std::string& name) {
    DIR* dir = ::opendir(".");
    if (!dir) return true;  // nothing can be copied here anyway
    bool found = false;
    while (dirent* e = ::readdir(dir)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The disk's data files the listing reads, copied here beside its copy so that it runs as on
// the disk; a file of that name here already is the learner's and stays as it is.
void copy_data_files(const std::string& disk, const std::string& listing) {
    for (const std::string& name : files_read_by(listing)) {
        if (here_in_any_case(name)) continue;
        int in = ::open((disk + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) continue;
        int out = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        bool ok = out >= 0;
        char chunk[8192];
        ssize_t n = 0;
        while (ok && (n = ::read(in, chunk, sizeof chunk)) != 0) {
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0 && ::write(out, chunk, size_t(n)) == n;
        }
        ::close(in);
        if (out >= 0 && (::close(out) != 0 || !ok)) ::unlink(name.c_str());
    }
}

}  // namespace

// The next exercise a pass opened, until the learner quits without asking for one.
int edit_exercises(std::string path, bool existing, std::string bytes) {
    for (;;) {
        int code = editor_run(path, existing, bytes);
        std::string next = course_take_next();
        if (next.empty()) return code;
        std::string why;
        bytes.clear();
        if (!course_open_next(next, why) || !read_text_file(next, bytes, why)) {
            std::fprintf(stderr, "tutorial-disk: %s\n", why.c_str());
            return 1;
        }
        run_forget();
        E = Editor{};
        path = next;
        existing = true;
    }
}

int main(int argc, char** argv) {
    std::string disk;
    CourseOpening course;
    int at = 1;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return help();
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return answer_version("editlisting");
    for (bool more = true; more && argc - at >= 2;) {
        std::string option = argv[at];
        if (option == "--disk")
            disk = argv[at + 1];
        else if (option == "--course")
            course.course = argv[at + 1];
        else if (option == "--exercise")
            course.exercise = argv[at + 1];
        else if (option == "--progress")
            course.progress = argv[at + 1];
        else
            more = false;
        if (more) at += 2;
    }
    if (course.course.empty() != course.exercise.empty())
        return usage_error("--course and --exercise go together");
    if (argc - at != 1) {
        return usage_error(argc - at == 0 ? "edit takes a listing: NN or FILE.PAS"
                                          : "edit takes one listing at a time");
    }
    std::string word = argv[at];
    if (word.size() > 1 && word[0] == '-') return usage_error("unknown option '" + word + "'");

    int number = listing_number(word);
    if (is_number_word(word) && (number < 1 || number > listings_on_disk))
        return refuse("no listing " + word + " on the disk (1-25)");

    if (!course.exercise.empty()) {
        course.disk = disk_folder(disk);
        std::string why;
        if (!course_open(course, why)) return refuse(why);
    }

    // The terminal before any file: a refusal leaves everything as it was.
    if (!::isatty(0) || !::isatty(1)) return refuse("needs a terminal (standard input and output)");
    const char* term = std::getenv("TERM");
    if (term && std::strcmp(term, "dumb") == 0)
        return refuse("needs a terminal that can show a screen (TERM is dumb)");
    if (is_share_link(word)) {  // a link of the web page: its listing as a new file here
        std::string path, bytes, why;
        if (!share_link_file(word, path, bytes, why)) return refuse(why);
        return editor_run(path, true, bytes);
    }

    std::string path = word;
    std::string bytes;
    std::string why;
    bool existing = true;
    if (number > 0) {
        char name[32];
        std::snprintf(name, sizeof name, "EXAM%02d.PAS", number);
        path = name;
        std::string source = disk_folder(disk) + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            // The copy: from the disk, written only when no file of that name is here.
            if (!read_text_file(source, bytes, why)) return refuse(why);
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) return refuse("cannot copy " + path + " here: " + std::strerror(errno));
            bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
            if (::close(fd) != 0 || !ok) {
                ::unlink(path.c_str());
                return refuse("cannot copy " + path + " here: " + std::strerror(errno));
            }
            copy_data_files(disk_folder(disk), bytes);
            return edit_exercises(path, true, bytes);
        }
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        existing = false;
    } else if (!read_text_file(path, bytes, why)) {
        return refuse(why);
    }
    if (number > 0) {
        // A copy made before: the data files its listing reads on the disk, where missing.
        std::string original;
        std::string unused;
        if (read_text_file(disk_folder(disk) + "/" + path, original, unused))
            copy_data_files(disk_folder(disk), original);
    }
    return edit_exercises(path, existing, bytes);
}
