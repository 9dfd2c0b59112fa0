// Saving the text: atomically where the folder allows, in place (after a safe copy of the old
// text) where it does not; the copy kept when a signal ends the editor.
#include "save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Puts a whole text on disk by one of two routes and reports the result in a SaveOutcome. The
// usual route fills a temporary file beside the target, syncs it and renames it over the target.
// When making that temporary file is refused for lack of permission, the target itself is
// overwritten, but only after its old bytes have been synced to a copy elsewhere. Separate helpers
// write numbered ".save" copies with plain system calls and find them again later. Failing steps
// save errno before any cleanup, because the cleanup calls may overwrite it.
bool write_all(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // A result of zero counts as failure too; retrying it could loop forever.
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Writes at absolute offsets from 0, so the descriptor's position does not matter and the same fd
// can be rewritten from the start when the old text has to go back.
bool pwrite_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Appends to `bytes` until a read gives 0, so the caller passes an empty string. On failure it may
// hold part of the file.
bool read_all(int fd, std::string& bytes) {
    char chunk[8192];
    for (off_t at = 0;;) {
        ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(chunk, size_t(n));
        at += n;
    }
}

std::string system_words(int error) {
    return std::strerror(error);
}

// The new file's mode: the old file's, else what the user's mask allows of 0666.
mode_t mode_for(const std::string& target) {
    struct stat old {};
    // Keeps the permission, set-id and sticky bits and drops the file type bits that st_mode also
    // carries.
    if (::stat(target.c_str(), &old) == 0) return old.st_mode & 07777;
    // The mask can only be read by setting another, so it is put back at once. A mask of 022 gives
    // 0666 & ~022 = 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The old text copied where it is safe before the file itself is written: the temporary
// folder. Gives its name, or empty (with `why`) when it cannot be made whole.
std::string copy_aside(const std::string& old_bytes, std::string& why) {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkstemp replaces the X's inside `name`, which is then the
    // real file name.
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/editlisting-old-XXXXXX";
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        why = system_words(errno);
        return "";
    }
    // The fsync matters: the caller overwrites the only other copy of this text as soon as this
    // returns.
    bool ok = write_all(fd, old_bytes.data(), old_bytes.size()) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(name.c_str());
        why = system_words(error);
        return "";
    }
    return name;
}

// The folder takes no new file: the file itself is written, its old text kept aside first.
bool save_in_place(const std::string& target, const std::string& bytes, SaveOutcome& outcome) {
    // Opened without O_TRUNC, so the old text stays whole until its copy is made, and without
    // O_CREAT, so a missing file is not created. False is returned only when this open fails, with
    // errno still set; true means `outcome` is settled, for good or ill.
    int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;  // the folder's refusal is the reason given
    std::string old_bytes;
    if (!read_all(fd, old_bytes)) {
        outcome.why = system_words(errno);
        ::close(fd);
        return true;
    }
    std::string why;
    std::string copy = copy_aside(old_bytes, why);
    if (copy.empty()) {
        outcome.why = "no safe place for a copy of the old text: " + why;
        ::close(fd);
        return true;
    }
    // The cut comes after the write. With 10 old bytes and 4 new ones, pwrite replaces bytes 0 to
    // 3 and ftruncate drops 4 to 9.
    bool ok =
        pwrite_all(fd, bytes) && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0;
    // Taken before the old text is put back, so that the reason reported is that of the failed
    // save.
    int error = errno;
    if (!ok) {
        // The old text back as it was; its copy stays only when that fails too.
        bool back = pwrite_all(fd, old_bytes) && ::ftruncate(fd, off_t(old_bytes.size())) == 0 &&
                    ::fsync(fd) == 0;
        if (back) {
            ::unlink(copy.c_str());
        } else {
            outcome.old_copy = copy;
        }
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
        outcome.old_copy = copy;  // what the file holds now is not known
    }
    if (ok) {
        ::unlink(copy.c_str());
        outcome.ok = true;
        outcome.in_place = true;
    } else {
        outcome.why = system_words(error);
    }
    return true;
}

}  // namespace

SaveOutcome save_file_in_place(const std::string& path, const std::string& bytes) {
    SaveOutcome outcome;
    // False comes straight from the failed open, so errno is still its own.
    if (!save_in_place(path, bytes, outcome)) outcome.why = system_words(errno);
    return outcome;
}

bool same_file_state(const FileStamp& a, const FileStamp& b) {
    if (a.exists != b.exists) return false;
    // Two missing files are equal; their other fields mean nothing.
    if (!a.exists) return true;
    // The inode tells a file replaced by rename from the one read before, even when size and time
    // agree.
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

FileStamp file_stamp(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    // Any failure of stat, not only a missing file, gives a stamp with `exists` false.
    if (::stat(path.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    return stamp;
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    // "a.pas" gives ".", "/a.pas" gives "/", and "/src/a.pas" gives "/src".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_read_only(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // The mode bits are tested as well because access grants root writing even where no write bit
    // is set. A path that cannot be examined counts as not read-only.
    return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

SaveOutcome save_file(const std::string& path, const std::string& bytes) {
    SaveOutcome outcome;
    std::string target = path;
    char resolved[PATH_MAX];
    // Without this the rename would replace a link instead of the file it names. For a file that
    // does not exist yet realpath fails and the path is used as given.
    if (::realpath(path.c_str(), resolved)) target = resolved;
    // The same folder means the same file system, which rename needs to swap the files in one
    // step.
    std::string temp = folder_of(target) + "/.editlisting-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        int error = errno;
        // Only a refusal of permission leads to writing in place; a full disk, for one, is
        // reported as it is. If the file cannot be opened either, mkstemp's error is the one
        // given.
        if ((error == EACCES || error == EPERM) && save_in_place(target, bytes, outcome))
            return outcome;
        outcome.why = system_words(error);
        return outcome;
    }
    // mkstemp creates the file with mode 0600, so the mode is set here, before the file gets its
    // final name. The fsync comes before the rename so that a crash cannot leave the name on a
    // file whose bytes never reached the disk.
    bool ok = write_all(fd, bytes.data(), bytes.size()) && ::fchmod(fd, mode_for(target)) == 0 &&
              ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        outcome.why = system_words(error);
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

namespace {

int open_first_free_copy(const char* path, char* written, size_t capacity);

}  // namespace

bool write_kept_copy(const char* path, const char* other_folder, const Text& text, char* written,
                     size_t capacity) {
    int fd = open_first_free_copy(path, written, capacity);
    if (fd < 0 && other_folder && *other_folder) {
        // The file's folder takes no new file: the copy goes to the other folder instead.
        const char* name = std::strrchr(path, '/');
        name = name ? name + 1 : path;
        char elsewhere[4200];
        size_t folder_length = std::strlen(other_folder), name_length = std::strlen(name);
        // The 2 stands for the slash and the closing NUL. A longer name is not cut short: the copy
        // is given up.
        if (folder_length + name_length + 2 < sizeof elsewhere) {
            std::memcpy(elsewhere, other_folder, folder_length);
            elsewhere[folder_length] = '/';
            std::memcpy(elsewhere + folder_length + 1, name, name_length + 1);
            fd = open_first_free_copy(elsewhere, written, capacity);
        }
    }
    if (fd < 0) return false;
    const char* end = text_line_end(text);
    size_t end_size = std::strlen(end);
    bool ok = true;
    for (size_t r = 0; ok && r < text.rows.size(); ++r) {
        const std::string& row = text.rows[r];
        // The line end follows each row, the last one included.
        ok = write_all(fd, row.data(), row.size()) && write_all(fd, end, end_size);
    }
    if (::close(fd) != 0) ok = false;
    return ok;
}

namespace {

// Tries up to 100 names and returns a descriptor for the first it could create, or -1. The name is
// built by hand in the caller's buffer, since allocating or formatting functions are not fit for a
// signal handler.
int open_first_free_copy(const char* path, char* written, size_t capacity) {
    size_t n = std::strlen(path);
    constexpr int most_copies = 100;
    int fd = -1;
    for (int k = 0; k < most_copies && fd < 0; ++k) {
        // path + ".save" + (k > 0 ? "." + k : "")
        if (n + 10 >= capacity) return -1;
        std::memcpy(written, path, n);
        std::memcpy(written + n, ".save", 6);
        if (k > 0) {
            char digits[4];
            int d = 0;
            // Digits come out last first and are copied back in reverse: 42 is stored as '2', '4'
            // and written as ".42". `k` stays below 100, so two places are enough.
            for (int v = k; v > 0; v /= 10) digits[d++] = char('0' + v % 10);
            char* at = written + n + 5;
            *at++ = '.';
            while (d > 0) *at++ = digits[--d];
            *at = '\0';
        }
        // O_EXCL makes the test for a free name and the creation one step, and 0600 keeps the text
        // to its user.
        fd = ::open(written, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // Only a taken name is worth another number; other errors would likely meet the next name
        // too, so the caller can turn to its other folder.
        if (fd < 0 && errno != EEXIST) return -1;
    }
    return fd;
}

}  // namespace

int kept_copies(const std::string& path, const std::string& other_folder, std::string& first) {
    int count = 0;
    std::string elsewhere;
    if (!other_folder.empty()) {
        size_t slash = path.rfind('/');
        elsewhere =
            other_folder + "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
    }
    for (const std::string& base : {path, elsewhere}) {
        if (base.empty() || (&base == &elsewhere && elsewhere == path)) continue;
        // Covers the same 100 names that open_first_free_copy tries. A gap does not end the
        // search, since an earlier copy may have been deleted while later ones remain.
        for (int k = 0; k < 100; ++k) {
            std::string name = base + ".save" + (k > 0 ? "." + std::to_string(k) : "");
            struct stat st {};
            if (::lstat(name.c_str(), &st) != 0) continue;
            // `first` is left untouched when nothing is found. Copies beside `path` are looked at
            // before those in the other folder.
            if (count++ == 0) first = name;
        }
    }
    return count;
}
