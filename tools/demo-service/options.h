#pragma once
// Command line of the demo service.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace orvik::demo {

struct DemoOptions {
  std::string home;                     // --home DIR (required)
  bool once = false;                    // --once: write one snapshot and exit
  std::uint64_t seed = 1;               // --seed N
  double rate = 4.0;                    // --rate N: training steps per second per running job
  std::optional<std::int64_t> epoch{};  // --epoch S: pin "now" to Unix seconds S
  bool hang = false;                    // --hang: add a running job that stopped writing
  bool help = false;                    // --help: print the usage, nothing else
};

// Parses argv[1..].
Result<DemoOptions> ParseDemoOptions(const std::vector<std::string>& args);

// The usage text, several lines, ending in a line feed.
std::string DemoUsage();

}  // namespace orvik::demo
