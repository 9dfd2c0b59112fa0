// The text's way to its file and what keeps it when that way is shut: the atomic save (a new
// file of the same folder renamed over the old one), the save into the file itself where the
// folder takes no new file, what a file was when it was read (to see another's change before
// writing over it), and the copy kept beside the file when a signal ends the editor.
// No screen here: the editor (editor.cpp) says what these give.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

#include "text_buffer.h"

// A file as it was when read or last written: a change by anyone else shows as a difference.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};
bool same_file_state(const FileStamp& a, const FileStamp& b);
FileStamp file_stamp(const std::string& path);  // a link is followed

struct SaveOutcome {
    bool ok = false;
    bool in_place = false;  // written into the file itself: its folder takes no new file
    std::string why;        // what the system said, when not ok
    std::string old_copy;   // a failed write into the file: where its old text is kept
};
// Saves `bytes` as `path`. A link is followed: the file it names is replaced, and the link
// stays. The whole text goes into a new file of the same folder, then renamed over the old one,
// so that a failed save leaves the file and the folder as they were. Where the folder refuses
// a new file but the file can be written, the old text is first copied into the temporary
// folder ($TMPDIR, else /tmp), then the file is written in place; should that fail, the old
// text is put back (and its copy named when even that fails).
SaveOutcome save_file(const std::string& path, const std::string& bytes);
// The save into the file itself that save_file falls back on (a link is not followed here).
SaveOutcome save_file_in_place(const std::string& path, const std::string& bytes);

// The folder a path names its file in ("." for a bare name).
std::string folder_of(const std::string& path);
bool is_folder(const std::string& path);
// The file can be read but not written by this user (or has no write permission at all).
bool is_read_only(const std::string& path);

// The copy of an unsaved text written when a signal ends the editor: FILE.PAS.save, or the
// first of FILE.PAS.save.1, .2, ... not taken, so that a copy never replaces another; where
// the file's folder takes no new file, the same in `other_folder` (the user's home, say;
// nullptr: none). System calls alone: this runs from the signal. `written` gets the name used
// (or tried last).
bool write_kept_copy(const char* path, const char* other_folder, const Text& text, char* written,
                     size_t capacity);
// The copies kept beside `path` and in `other_folder` ("" none): how many there are, and the
// first one's name.
int kept_copies(const std::string& path, const std::string& other_folder, std::string& first);
