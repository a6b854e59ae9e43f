#pragma once
// The command line: subcommand dispatch, version output, usage errors.

#include <string>
#include <vector>

#include "base/result.h"
#include "monitor/sources/open_homes.h"

namespace orvik::cli {

// Runs the program for the given arguments and returns the process exit code.
int Main(int argc, char** argv);

// Runs the monitor until the user quits; 0 or 1. It watches the homes of
// the `--home` arguments, else those of the settings file, else the state
// home.
int runMonitor(std::vector<monitor::HomeSpec> homes, const monitor::SshSettings& ssh);

// The serving mode and its snapshot (serve_home.cpp); args follow the
// subcommand.
int runServeHome(const std::vector<std::string>& args, const monitor::SshSettings& ssh);

}  // namespace orvik::cli
