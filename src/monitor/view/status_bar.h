#pragma once
// The status bar at the foot of every full frame, and the help overlay that
// takes the lower pane's place while help is shown.

#include <chrono>
#include <string>
#include <utility>

#include "monitor/model/layout.h"
#include "monitor/model/model.h"
#include "tui/color.h"

namespace orvik::monitor {

// A rule line and the status line, both as wide as l.lower.
std::string renderStatusBar(const Model& m, const layout& l);
// "–" for the zero time, "%dms" below a second, else "%.1fs".
std::string refreshAge(std::chrono::system_clock::time_point t,
                       std::chrono::system_clock::time_point now);
// The boxed key list, or "help needs a larger window" below 20 x 8.
std::string renderHelp(const Model& m, const rect& r);

}  // namespace orvik::monitor
