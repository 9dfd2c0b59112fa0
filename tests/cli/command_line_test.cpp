// End-to-end tests of every program's command line and of the messages a Unix user expects:
// --help and --version, usage errors on standard error with exit code 2, the run-time error
// report on standard error where standard output is not a terminal, and a failed write of
// standard output reported with a non-zero exit code.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "terminal_session.h"

namespace {

using e2e::PipeResult;
using e2e::SessionOptions;

// Every program of the disk, and the displayer.
std::vector<std::string> disk_programs() {
    std::vector<std::string> names{"displayer"};
    std::stringstream list(DISK_NUMBERING);
    for (std::string name; std::getline(list, name, ',');) names.push_back(name);
    return names;
}

PipeResult run_with(const std::string& program, std::vector<std::string> arguments,
                    SessionOptions options = {}) {
    options.arguments = std::move(arguments);
    return e2e::run_with_pipes(program, "", options);
}

TEST(CommandLine, EveryProgramAnswersHelpAndVersion) {
    for (const std::string& name : disk_programs()) {
        SCOPED_TRACE(name);
        PipeResult help = run_with(name, {"--help"});
        EXPECT_EQ(help.exit_code, 0);
        EXPECT_EQ(help.output.rfind("Usage: " + name + " [--help | --version]\n", 0), 0u)
            << help.output;
        EXPECT_EQ(help.errors, "");
        PipeResult version = run_with(name, {"--version"});
        EXPECT_EQ(version.exit_code, 0);
        EXPECT_EQ(version.output.rfind(name + " (tutorial-disk) ", 0), 0u) << version.output;
    }
}

// Each bad command line is a usage error: the message on standard error, nothing on standard
// output, exit code 2, and the program itself never starts.
TEST(CommandLine, AnythingElseIsAUsageError) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"file.txt"}, "takes no arguments ('file.txt' given)"},  // the programs take none
        {{"--help", "extra"}, "--help takes no arguments ('extra' given)"},  // nothing more
    };
    for (const std::string& name : disk_programs()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(name + " " + c.arguments[0]);
            PipeResult r = run_with(name, c.arguments);
            EXPECT_EQ(r.exit_code, 2);
            EXPECT_EQ(r.output, "") << "the program must not have started";
            EXPECT_NE(r.errors.find(name + ": " + c.message), std::string::npos) << r.errors;
            EXPECT_NE(r.errors.find("Usage: " + name), std::string::npos) << r.errors;
        }
    }
}

TEST(CommandLine, TuneHelpPlaysNothing) {
    const auto directory = e2e::make_temp_dir("tune-help");
    SessionOptions options;
    options.audio_file = directory / "audio";
    EXPECT_EQ(run_with("tune", {"--help"}, options).exit_code, 0);
    EXPECT_TRUE(e2e::tones_in(directory / "audio").empty());
}

// The report of a run-time error, where standard output is a pipe: on standard error too.
TEST(Messages, RunTimeErrorReportAlsoOnStandardError) {
    const struct {
        const char* program;
        const char* input;
        int code;
    } cases[] = {
        {"sine", "x\n", 106},      // a screen program, headless
        {"multiply", "x\n", 106},  // a standard input and output program
        {"addnumbers", "", 2},     // Numbers.dat missing from the folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        PipeResult r = e2e::run_with_pipes(c.program, c.input);
        EXPECT_EQ(r.exit_code, c.code);
        char report[32];
        std::snprintf(report, sizeof report, "Runtime error %03d at ", c.code);
        EXPECT_NE(r.output.find(report), std::string::npos) << "the console keeps its report";
        EXPECT_EQ(r.errors.rfind(report, 0), 0u) << r.errors;
        EXPECT_EQ(r.errors.back(), '\n');
    }
}

// Standard output on a full disk: never a silent success.
TEST(Messages, AFailedWriteOfStandardOutputIsAnError) {
    const struct {
        const char* program;
        const char* input;
        const char* message;
    } cases[] = {
        {"guess", "50\n", "cannot write the screen to standard output"},  // the final screen
        {"multiply", "3\n4\n", "Runtime error 101"},
        {"sumto100", "", "Runtime error 101"},
        {"noughts", "--help", "noughts: cannot write standard output"},
        {"noughts", "--version", "noughts: cannot write standard output"},
        {"runlisting", "--help", "runlisting: cannot write standard output"},
        {"runlisting", "--version", "runlisting: cannot write standard output"},
        {"editlisting", "--help", "editlisting: cannot write standard output"},
        {"editlisting", "--version", "editlisting: cannot write standard output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.input);
        SessionOptions options;
        const bool option = std::string(c.input).rfind("--", 0) == 0;
        options.arguments = {"-c",
                             std::string("exec \"$0\" ") + (option ? c.input : "") + " >/dev/full",
                             e2e::program_path(c.program).string()};
        PipeResult r = e2e::run_with_pipes("/bin/sh", option ? "" : c.input, options);
        EXPECT_NE(r.exit_code, 0);
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    }
}

}  // namespace
