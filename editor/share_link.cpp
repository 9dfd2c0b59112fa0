// A share link's listing: DATA is the file's bytes compressed with raw deflate against the
// links' preset dictionary of their version (share_dictionary, compiled in from
// web/share-dictionary-1.txt), in base64url. What a link carries is outside input: it only
// becomes the text of a new file whose name is checked, at most 1 MB, never written over a
// file that is there.
#include "share_link.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

// Turns a share link into a file in the current folder. The part after the marker is split into
// version, name and data; the data is decoded from base64url, then inflated against the preset
// dictionary. The version, name, size and content checks all come before anything is written, so a
// refused link leaves no file. The text then goes to the first free name, unless a file met on the
// way already holds exactly the same bytes. Failures return false with the reason in `why`.
extern const unsigned char share_dictionary[];
extern const unsigned share_dictionary_size;

namespace {

constexpr const char* marker = "#share=";
constexpr size_t largest_listing = 1 << 20;
constexpr size_t longest_link = 1 << 16;

// Each character adds 6 bits, and a byte is taken off the top once 8 are waiting. "TWF" gives 19,
// 22, 5: after two characters 1238 >> 4 = 77, 'M', and after the third 79237 >> 2, low byte 97,
// 'a'. The 2 bits left over are dropped. Padding with '=' is refused like any other foreign
// character.
bool base64url_decode(const std::string& text, std::string& bytes) {
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        int v = c >= 'A' && c <= 'Z'   ? c - 'A'
                : c >= 'a' && c <= 'z' ? c - 'a' + 26
                : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '-'             ? 62
                : c == '_'             ? 63
                                       : -1;
        if (v < 0) return false;
        // Old bits run off the top of the unsigned value harmlessly, as no more than 12 are
        // waiting at a time.
        value = (value << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(char((value >> bits) & 0xFF));
        }
    }
    return true;
}

bool inflate_listing(const std::string& data, std::string& bytes, std::string& why) {
    z_stream z{};
    // Negative window bits mean raw deflate: no header and no checksum, with a window of 2^15
    // bytes.
    if (inflateInit2(&z, -15) != Z_OK) {
        why = "the link cannot be read here (no inflater)";
        return false;
    }
    // Raw data carries no dictionary identifier, so nothing in the stream asks for one; it has to
    // be set before the first inflate call.
    inflateSetDictionary(&z, share_dictionary, share_dictionary_size);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    char chunk[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        bytes.append(chunk, sizeof chunk - z.avail_out);
        // Checked after each chunk, so a small link that expands enormously is stopped at most
        // 16384 bytes past the limit. Exactly 1 MB still passes.
        if (bytes.size() > largest_listing) {
            inflateEnd(&z);
            why = "the link's listing is larger than 1 MB";
            return false;
        }
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    // Only a stream that reached its own end marker is accepted; data that merely ran out is not.
    if (status != Z_STREAM_END) {
        why = "the link's listing could not be read (the link is cut short or changed)";
        return false;
    }
    return true;
}

// With no slash allowed and no leading dot, the name cannot leave the current folder or be "..". A
// leading '-' could be taken for an option by a command. "123" is refused, "123.pas" is not.
bool plain_name(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.' || name[0] == '-') return false;
    bool digits_only = true;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '.' || c == '-';
        if (!ok) return false;
        if (c < '0' || c > '9') digits_only = false;
    }
    return !digits_only;
}

// O_NOFOLLOW makes a link count as different, whatever it points to. Reading stops once more bytes
// have come than `bytes` holds, so a large file is not read through.
bool same_file_text(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    std::string there;
    char chunk[16384];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0 && there.size() <= bytes.size())
        there.append(chunk, size_t(n));
    ::close(fd);
    return n >= 0 && there == bytes;
}

}  // namespace

bool is_share_link(const std::string& word) {
    return word.find(marker) != std::string::npos;
}

bool share_link_file(const std::string& link, std::string& path, std::string& bytes,
                     std::string& why) {
    if (link.size() > longest_link) {
        why = "the link is longer than 65536 characters";
        return false;
    }
    std::string fragment = link.substr(link.find(marker) + std::strlen(marker));
    // In "1~NAME~DATA" the marks are at 1 and 6, so the name is the 4 characters from 2. A third
    // '~' would fall into the data, where the decoder refuses it.
    size_t first = fragment.find('~'),
           second = first == std::string::npos ? first : fragment.find('~', first + 1);
    if (second == std::string::npos) {
        why = "the link is not of the form ...#share=1~NAME~DATA";
        return false;
    }
    std::string version = fragment.substr(0, first);
    std::string name = fragment.substr(first + 1, second - first - 1);
    std::string data;
    if (version != "1") {
        why = "the link was made by another version of the disk (" + version + ")";
        return false;
    }
    if (!plain_name(name)) {
        why = "the link's name is no file name (letters, digits, _ . -)";
        return false;
    }
    if (!base64url_decode(fragment.substr(second + 1), data)) {
        why = "the link is not of the form ...#share=1~NAME~DATA";
        return false;
    }
    // inflate_listing appends, so text left from an earlier call has to go first.
    bytes.clear();
    if (!inflate_listing(data, bytes, why)) return false;
    if (bytes.find('\0') != std::string::npos) {
        why = "the link's listing is not text (it holds a NUL byte)";
        return false;
    }
    size_t dot = name.rfind('.');
    // The number goes before the last dot: "hello.pas" is followed by "hello-2.pas", and "hello"
    // by "hello-2".
    std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::string ending = stem.size() == name.size() ? "" : name.substr(dot);
    for (int n = 1; n < 1000; ++n) {
        path = n == 1 ? name : stem + "-" + std::to_string(n) + ending;
        // Opening the same link twice finds the earlier file and gives its name instead of making
        // another copy.
        if (same_file_text(path, bytes)) return true;
        // O_EXCL keeps an existing file from being overwritten, even one that appeared after the
        // comparison above; the loop then takes the next number.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            why = "cannot write " + path + " here: " + std::strerror(errno);
            return false;
        }
        // A short write counts as failure, and the partial file is removed.
        bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        if (::close(fd) != 0 || !ok) {
            ::unlink(path.c_str());
            why = "cannot write " + path + " here: " + std::strerror(errno);
            return false;
        }
        return true;
    }
    why = "no free name for " + name + " here";
    return false;
}
