// A command line's answers on standard output, as every program of the disk gives them
// (runlisting, editlisting and the disk's own programs alike): --version's line, and standard
// output finished, so that output that cannot be written (a full disk, a closed pipe) is never
// a silent success.
#pragma once

// Sends what is held for standard output; gives exit_code, or 1 after
// "PROGRAM: cannot write standard output" on standard error when it could not all be written.
int finish_standard_output(const char* program, int exit_code = 0);

// "PROGRAM (tutorial-disk) VERSION" on standard output, finished: the exit code.
int answer_version(const char* program);
