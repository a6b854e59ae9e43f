#pragma once
// The command line: subcommand dispatch, version output, usage errors.

namespace orvik::cli {

// Runs the program for the given arguments and returns the process exit code.
int Main(int argc, char** argv);

}  // namespace orvik::cli
