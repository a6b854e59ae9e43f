#pragma once
// What the bell remembers of the jobs between passes.

#include <string>
#include <unordered_map>

namespace orvik::monitor {

struct WatchedJob {
  std::string status;
  bool stalled = false;
  bool diverged = false;
};

struct JobWatch {
  // Set once a pass's jobs have been seen since the bell was turned on; the
  // changes that pass shows happened before anyone was watching.
  bool primed = false;
  std::unordered_map<std::string, WatchedJob> last;
};

}  // namespace orvik::monitor
