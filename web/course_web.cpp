// The course's engine for the page: the exercises of a course folder of the page's file system
// (the page fetched them there), an exercise's task and files, and a learner's text checked
// against it. Each entry gives its answer as a JSON text the page reads (valid until the next
// call); the verdict's text is verdict_text's, the same as `tutorial-disk check` prints.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "course.h"
#include "host_web/web_console.h"

namespace {

std::string answer;

std::string quoted(std::string_view s) {
    std::string q = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            q += '\\';
            q += char(c);
        } else if (c < 0x20 || c >= 0x80) {
            // A byte above 127 (a listing's code page 437 character in an error's line) as
            // the character of that number, so that the page has the bytes as they were.
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            q += code;
        } else {
            q += char(c);
        }
    }
    return q + "\"";
}

std::string quoted_list(const std::vector<std::string>& items) {
    std::string s = "[";
    for (size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + quoted(items[i]);
    return s + "]";
}

}  // namespace

// The exercises of the course folder, in order: [{"name","title"} or {"name","error"}].
extern "C" const char* web_course_list(const char* course_folder) {
    answer = "[";
    bool first = true;
    for (const std::string& name : course::exercise_names(course_folder)) {
        course::Exercise e;
        course::FormError error;
        answer += first ? "{" : ",{";
        first = false;
        answer += "\"name\":" + quoted(name);
        if (course::read_exercise(course_folder, name, e, error))
            answer += ",\"title\":" + quoted(e.title) + "}";
        else
            answer += ",\"error\":" + quoted(error.text()) + "}";
    }
    answer += "]";
    return answer.c_str();
}

// One exercise: its title, task, hints, and the files a learner's copy needs, found as a check
// finds them (the course folder's own, else the disk's): {"error"} when it cannot be read.
extern "C" const char* web_course_exercise(const char* course_folder, const char* disk_folder,
                                           const char* name) {
    course::Exercise e;
    course::FormError error;
    if (!course::read_exercise(course_folder, name, e, error)) {
        answer = "{\"error\":" + quoted(error.text()) + "}";
        return answer.c_str();
    }
    course::Folders folders{course_folder, disk_folder};
    std::vector<std::string> data_paths;
    for (const std::string& d : e.data) data_paths.push_back(course::find_course_file(folders, d));
    answer = "{\"name\":" + quoted(e.name) + ",\"title\":" + quoted(e.title) +
             ",\"task\":" + quoted(course::task_paragraphs(e.task)) +
             ",\"hints\":" + quoted_list(e.hints) +
             ",\"start\":" + quoted(e.start) +
             ",\"startPath\":" + quoted(course::find_course_file(folders, e.start)) +
             ",\"data\":" + quoted_list(e.data) + ",\"dataPaths\":" + quoted_list(data_paths) +
             ",\"checks\":" + std::to_string(e.checks.size()) + "}";
    return answer.c_str();
}

// The learner's text (source_length bytes at source) checked against the exercise; errors in
// it are shown under source_name. {"passed","checks","failing" (the first failing check's
// name, "" for none),"compiled","text"} or {"error"} when the exercise cannot be read.
extern "C" const char* web_course_check(const char* course_folder, const char* disk_folder,
                                        const char* name, const char* source, int source_length,
                                        const char* source_name) {
    course::Exercise e;
    course::FormError error;
    if (!course::read_exercise(course_folder, name, e, error)) {
        answer = "{\"error\":" + quoted(error.text()) + "}";
        return answer.c_str();
    }
    course::CheckOptions options;
    options.folders = {course_folder, disk_folder};
    options.source_name = source_name;
    // The checks' screens are the console memory's for a moment: never drawn, and no yield
    // to the page (that would wait inside this call) until the console is as it was.
    web_console_hold_frames(true);
    course::Verdict v =
        course::check_source(e, std::string_view(source, size_t(source_length)), options);
    web_console_hold_frames(false);
    std::string failing = v.first_failing >= 0 ? v.checks[size_t(v.first_failing)].name : "";
    answer = "{\"passed\":" + std::to_string(v.passed) +
             ",\"checks\":" + std::to_string(v.checks.size()) + ",\"failing\":" + quoted(failing) +
             ",\"compiled\":" + (v.compiled ? "true" : "false") +
             ",\"text\":" + quoted(course::verdict_text(e, v)) + "}";
    return answer.c_str();
}
