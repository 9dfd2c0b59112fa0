// What a program of the disk says of itself on its command line: its name and a one-line
// summary. The build declares them for each program (add_disk_program's SUMMARY), and the
// platform then answers --help and --version before main starts; any other argument is a
// usage error (exit code 2), as the programs take none.
#pragma once

struct ProgramInfo {
    const char* name;
    const char* summary;
    const char* anchor;  // ties the command line's start-up check into the program
};

extern const ProgramInfo program_info;
extern const char command_line_anchor;
