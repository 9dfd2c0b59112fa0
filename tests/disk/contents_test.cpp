// The disk's own files: every listing says what its program shows, word for word, and fits the
// viewer; the file list, the data files and the assembled disk folder are as the programs need.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The listing and data file tests read the source disk, while the last test looks at the assembled
// folder. SOURCE_DIR, DISK_DIR and DISK_NUMBERING are macros that must be defined when this file
// is compiled.
const fs::path source_disk = fs::path(SOURCE_DIR) / "disk";
const fs::path built_disk = DISK_DIR;

// Splits DISK_NUMBERING at its commas. Order matters: the name at index n - 1 is the program whose
// listing is EXAMn, so moving a name pairs it with another listing.
std::vector<std::string> numbering() {
    std::vector<std::string> names;
    std::stringstream list(DISK_NUMBERING);
    for (std::string name; std::getline(list, name, ',');) names.push_back(name);
    return names;
}

// Binary mode keeps CR LF pairs as they are, which the line end check depends on. A file that
// can't be opened gives an empty string, not an error.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// File names and list entries use at least two digits: 7 gives "07", 12 gives "12".
std::string number_text(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// The lines of a CR LF text file; a line end of another kind is reported.
std::vector<std::string> crlf_lines(const std::string& text, std::string& problem) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t cr = text.find("\r\n", start);
        size_t lf = text.find('\n', start);
        if (cr == std::string::npos || lf < cr + 1) {
            // Only the first fault is recorded, and the text is never cleared here, so a caller
            // that reuses the string carries an earlier fault along.
            if (problem.empty())
                problem = "line " + std::to_string(lines.size() + 1) + " does not end in CR LF";
            // Text after the last line end is reported but not added to the lines.
            if (lf == std::string::npos) break;
            lines.push_back(text.substr(start, lf - start));
            start = lf + 1;
            continue;
        }
        lines.push_back(text.substr(start, cr - start));
        start = cr + 2;
    }
    return lines;
}

// The ASSERT leaves only this helper when the file is missing; the calling test goes on with its
// next file. Lengths are counted in bytes, without the CR LF.
void expect_viewable(const fs::path& path) {
    ASSERT_TRUE(fs::exists(path)) << path;
    std::string problem;
    std::vector<std::string> lines = crlf_lines(slurp(path), problem);
    EXPECT_EQ(problem, "") << path;
    EXPECT_LT(lines.size(), 500u) << path;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 77u) << path << " line " << i + 1 << " is cut off by the viewer";
        EXPECT_EQ(lines[i].find('\t'), std::string::npos)
            << path << " line " << i + 1 << " has a tab";
        // Character 1A hex is the DOS end-of-file mark for text.
        EXPECT_EQ(lines[i].find('\x1a'), std::string::npos) << path << " line " << i + 1;
    }
}

// The quoted texts of a Pascal listing, comments left out, a doubled quote read as one.
std::vector<std::string> pascal_strings(const std::string& text) {
    std::vector<std::string> found;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Comments are looked for only outside quotes, so a brace inside a quoted text stays part
        // of it and an apostrophe inside a comment opens nothing. An unclosed comment ends the
        // scan with the texts found so far.
        if (c == '{') {
            i = text.find('}', i);
            if (i == std::string::npos) break;
        } else if (c == '(' && i + 1 < text.size() && text[i + 1] == '*') {
            // Starting at i + 2 keeps the star of the opening mark from also closing the comment,
            // as in "(*)".
            i = text.find("*)", i + 2);
            if (i == std::string::npos) break;
            ++i;
        } else if (c == '\'') {
            std::string s;
            for (++i; i < text.size(); ++i) {
                if (text[i] == '\'') {
                    // 'It''s' is read as It's: the first of two quotes is added and the second
                    // skipped, while a single quote ends the text.
                    if (i + 1 < text.size() && text[i + 1] == '\'') {
                        s += '\'';
                        ++i;
                    } else {
                        break;
                    }
                } else {
                    s += text[i];
                }
            }
            found.push_back(s);
        }
    }
    return found;
}

// The string and character literals of C++ sources, escapes resolved, adjacent string
// literals also joined.
std::vector<std::string> cpp_strings(const std::string& text) {
    std::vector<std::string> found;
    std::string joined;
    bool last_was_literal = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            // The literal flag is left alone, so two string literals with a line comment between
            // them still count as adjacent.
            i = text.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (c == '\'') {  // a character literal: a one-character text of the listing
            bool escaped = text[i + 1] == '\\';
            if (!escaped) found.push_back(text.substr(i + 1, 1));
            // The search starts past the character itself, so the quote inside '\'' is not taken
            // for the closing one. Escaped characters are skipped without being recorded.
            i = text.find('\'', i + (escaped ? 3 : 2));
            if (i == std::string::npos) break;
            last_was_literal = false;
            continue;
        }
        if (c == '"') {
            std::string s;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] != '\\') {
                    s += text[i];
                    continue;
                }
                char e = text[++i];
                if (e == 'n')
                    s += '\n';
                else if (e == 'r')
                    s += '\r';
                else if (e == 't')
                    s += '\t';
                else if (e == 'x') {
                    // n receives the count of digits used. For \x41 it is 2, the result is 'A',
                    // and i stops on the last digit for the loop to step past.
                    size_t n = 0;
                    s += char(std::stoi(text.substr(i + 1, 2), &n, 16));
                    i += n;
                } else if (e >= '0' && e <= '7') {
                    // The digit in e counts as the first of up to three. In "\33[" the bracket
                    // stops the count at 2, giving character 27.
                    size_t n = 1;
                    while (n < 3 && text[i + n] >= '0' && text[i + n] <= '7') ++n;
                    s += char(std::stoi(text.substr(i, n), nullptr, 8));
                    i += n - 1;
                } else
                    s += e;
            }
            found.push_back(s);
            // For "ab" "cd" "ef" the result holds ab, cd, abcd, ef and abcdef. A text that spans
            // only later pieces, such as cdef, is still found inside the longest join.
            joined = last_was_literal ? joined + s : s;
            if (last_was_literal) found.push_back(joined);
            last_was_literal = true;
            continue;
        }
        // White space and line breaks keep a run of literals going; a comma, an operator or other
        // code ends it.
        if (!std::isspace(static_cast<unsigned char>(c))) last_was_literal = false;
    }
    return found;
}

// Gathers the .cpp and .h files of the program's own folder and of its group's common folder,
// without going into subfolders. The newline after each file stops a final line comment from
// swallowing the start of the next. An unknown name gives an empty string.
std::string program_sources(const std::string& name) {
    std::string all;
    for (const fs::path& group : {fs::path("games"), fs::path("calc"), fs::path("demos")}) {
        fs::path dir = fs::path(SOURCE_DIR) / "examples" / group;
        if (!fs::exists(dir / name)) continue;
        for (const fs::path& d : {dir / name, dir / "common"}) {
            if (!fs::exists(d)) continue;
            for (const auto& e : fs::directory_iterator(d))
                if (e.path().extension() == ".cpp" || e.path().extension() == ".h")
                    all += slurp(e.path()) + "\n";
        }
    }
    return all;
}

TEST(Listings, EveryExampleHasAViewableListing) {
    std::vector<std::string> names = numbering();
    // Pins the list to the fixed range of the loop below.
    ASSERT_EQ(names.size(), 25u);
    for (int n = 1; n <= 25; ++n) expect_viewable(source_disk / ("EXAM" + number_text(n) + ".PAS"));
    EXPECT_FALSE(fs::exists(source_disk / "EXAM26.PAS"));  // 26 is not on this disk
}

// The check runs one way: a program may write texts its listing lacks. A missing listing yields no
// quotes and passes here; the test above catches it.
TEST(Listings, EveryQuotedTextIsATextOfItsProgram) {
    std::vector<std::string> names = numbering();
    for (int n = 1; n <= int(names.size()); ++n) {
        std::string sources = program_sources(names[n - 1]);
        ASSERT_FALSE(sources.empty()) << names[n - 1];
        std::vector<std::string> literals = cpp_strings(sources);
        for (const std::string& quoted :
             pascal_strings(slurp(source_disk / ("EXAM" + number_text(n) + ".PAS")))) {
            bool present = false;
            // Part of a literal is enough, since a program's literal may hold more than the
            // listing quotes, but case and spacing must agree.
            for (const std::string& literal : literals)
                if (literal.find(quoted) != std::string::npos) present = true;
            EXPECT_TRUE(present) << "EXAM" << number_text(n) << ".PAS quotes '" << quoted
                                 << "', which " << names[n - 1] << " never writes";
        }
    }
}

// The list of programs fits the viewer, and every number has exactly one entry: a line that
// starts with it.
TEST(FileList, ListsEveryNumberOnce) {
    expect_viewable(source_disk / "FileList.doc");
    std::string problem;
    std::vector<std::string> lines = crlf_lines(slurp(source_disk / "FileList.doc"), problem);
    // Runs to 26, one past the listings: the list has an entry for that number too.
    for (int n = 1; n <= 26; ++n) {
        const std::string entry = " " + number_text(n) + " ";
        int found = 0;
        // Each match adds one, so a missing entry gives 0 and a repeated one 2.
        for (const std::string& line : lines) found += line.starts_with(entry);
        EXPECT_EQ(found, 1) << "entry" << entry;
    }
}

TEST(DataFiles, AddressRecordsAndNumbers) {
    std::string problem;
    std::vector<std::string> lines = crlf_lines(slurp(source_disk / "Address.Dat"), problem);
    EXPECT_EQ(problem, "");
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines.size() % 3, 0u) << "records are three lines each";
    bool long_name = false, long_address = false;
    // The first line of a record is the name and the second the address; the third is not
    // examined.
    for (size_t i = 0; i + 2 < lines.size(); i += 3) {
        long_name |= lines[i].size() > 20;
        long_address |= lines[i + 1].size() > 60;
    }
    EXPECT_TRUE(long_name) << "one name should be longer than the 20 characters kept";
    EXPECT_TRUE(long_address) << "one address should be longer than the 60 characters kept";

    std::vector<std::string> numbers = crlf_lines(slurp(source_disk / "Numbers.dat"), problem);
    EXPECT_EQ(problem, "");
    EXPECT_GE(numbers.size(), 10u);
    bool negative = false;
    for (const std::string& line : numbers) {
        // The whole line must match: "  -12 " passes, while "1.5" and an empty line fail.
        EXPECT_TRUE(std::regex_match(line, std::regex(" *[-+]?[0-9]+ *"))) << "'" << line << "'";
        negative |= line.find('-') != std::string::npos;
    }
    EXPECT_TRUE(negative);
}

TEST(AssembledDisk, ProgramsListingsAndDataSideBySide) {
    // access returns 0 only if the file exists and the user running the test may execute it.
    EXPECT_EQ(access((built_disk / "displayer").c_str(), X_OK), 0);
    for (int n = 1; n <= 25; ++n) {
        fs::path program = built_disk / ("EXAM" + number_text(n) + ".EXE");
        EXPECT_EQ(access(program.c_str(), X_OK), 0) << program;
        EXPECT_TRUE(fs::exists(built_disk / ("EXAM" + number_text(n) + ".PAS")));
    }
    EXPECT_FALSE(fs::exists(built_disk / "EXAM26.EXE"));
    // On a file system that tells case apart, the names must match letter for letter.
    for (const char* file : {"FileList.doc", "Address.Dat", "Numbers.dat"})
        EXPECT_TRUE(fs::exists(built_disk / file)) << file;
}

}  // namespace
