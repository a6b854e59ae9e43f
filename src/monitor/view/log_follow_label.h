#pragma once
// The word the log pane's title and the status bar show while the pane
// follows its log.

#include <string>

#include "monitor/model/model.h"

namespace orvik::monitor {

// "follow", or "follow paused" while the pane is scrolled back off its
// newest line.
std::string followLabel(const Model& m);

}  // namespace orvik::monitor
