#pragma once
// The command line: subcommand dispatch, version output, usage errors.

#include <string>

#include "base/result.h"

namespace orvik::cli {

// Runs the program for the given arguments and returns the process exit code.
int Main(int argc, char** argv);

// Runs the monitor over the state home until the user quits; 0 or 1.
int runMonitor(const std::string& home);

}  // namespace orvik::cli
