#pragma once
// Runs a program as a child process and captures what it wrote.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvik::testing {

struct ProcessOutput {
  int exitCode = -1;  // -1 when the child was killed by a signal
  std::string out;
  std::string err;
};

// Runs argv[0] (a path) with the given arguments. The environment is exactly
// `env` (nothing is inherited). Standard input is /dev/null.
ProcessOutput RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env,
                         const std::optional<std::string>& workingDir = std::nullopt);

// Path of a program built into the build directory, e.g. BuiltProgram("orvik").
std::string BuiltProgram(const std::string& name);

}  // namespace orvik::testing
