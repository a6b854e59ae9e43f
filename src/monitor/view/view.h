#pragma once
// The whole frame: what the screen shows in each state (loading, terminal
// too small, help, no jobs, normal) and the panels stacked in their order.

#include <string>
#include <string_view>

#include "monitor/model/model.h"
#include "tui/view.h"

namespace orvik::monitor {

// The frame in the alternate screen with cell-motion mouse reporting.
tui::View DrawFrame(const Model& m);
// The frame text; no trailing newline.
std::string render(const Model& m);

}  // namespace orvik::monitor
