// The benchmarks' table: series of measurements with their median and spread, a goal and a
// verdict each, printed in columns. Shared by the terminal benchmarks and the runner's.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Series {
    std::vector<double> values;
    double median() const {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double low() const {
        return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
    }
    double high() const {
        return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    }
};

struct Row {
    std::string what;
    Series series;
    std::string unit;
    std::string goal;
    std::string verdict;
};

inline std::vector<Row>& table() {
    static std::vector<Row> rows;
    return rows;
}

inline void add(const std::string& what, Series s, const std::string& unit,
                const std::string& goal = "", const std::string& verdict = "") {
    table().push_back({what, std::move(s), unit, goal, verdict});
}

// "0.42 met": ours over theirs against the greatest ratio allowed.
inline std::string ratio_verdict(double ours, double theirs, double goal) {
    char text[64];
    double r = theirs > 0 ? ours / theirs : 0;
    std::snprintf(text, sizeof text, "%.2f %s", r, r <= goal ? "met" : "MISSED");
    return text;
}

// A field of /proc/<pid>/status in kB ("VmHWM:"), -1 when missing.
inline long status_field_kb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

inline void print_table() {
    std::printf("%-42s %10s %10s %10s  %-6s  %-18s %s\n", "measure", "median", "low", "high",
                "unit", "goal", "result");
    for (const Row& r : table())
        std::printf("%-42s %10.1f %10.1f %10.1f  %-6s  %-18s %s\n", r.what.c_str(),
                    r.series.median(), r.series.low(), r.series.high(), r.unit.c_str(),
                    r.goal.c_str(), r.verdict.c_str());
}

}  // namespace bench
