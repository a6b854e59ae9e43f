#pragma once
// What the model keeps of the passes' warnings: the ones still standing, to
// count each distinct warning once while it persists, and the newest ones,
// which "w" shows in the lower pane.

#include <cstddef>
#include <deque>
#include <vector>

#include "monitor/records/warning.h"

namespace orvik::monitor {

// The newest distinct warnings kept for the pane; the oldest go first.
inline constexpr std::size_t warningLogLimit = 200;
// Standing warnings kept to tell a repeat from a new one; past this many the
// oldest are forgotten (and count again should they come back).
inline constexpr std::size_t standingWarningLimit = 4096;

struct WarningLog {
  // The lower pane shows the newest warnings.
  bool shown = false;
  // Reported by the last pass that read their source, oldest first.
  std::vector<Warning> standing;
  // Each warning as it began, oldest first.
  std::deque<Warning> recent;
};

}  // namespace orvik::monitor
