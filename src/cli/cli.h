#pragma once
// The command line: subcommand dispatch, version output, usage errors.

#include <string>
#include <vector>

#include "base/result.h"
#include "monitor/sources/open_homes.h"

namespace orvik::cli {

// Runs the program for the given arguments and returns the process exit code.
int Main(int argc, char** argv);

// Runs the monitor over the state home until the user quits; 0 or 1.
int runMonitor(const std::string& home);
// The same over the homes of `--home` arguments (not empty).
int runMonitorHomes(const std::vector<monitor::HomeSpec>& homes, const std::string& fallbackHome,
                    const monitor::SshSettings& ssh);

// The serving mode and its snapshot (serve_home.cpp); args follow the
// subcommand.
int runServeHome(const std::vector<std::string>& args, const monitor::SshSettings& ssh);

}  // namespace orvik::cli
