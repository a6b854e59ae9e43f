#pragma once
// Where a chart's plotting area lies on screen. The chart's canvas decides
// it (how wide the y labels of that chart are), and the canvas is the view's;
// the model asks through the locator the program gives it, so that a click
// maps to the x drawn under the pointer.

#include <functional>
#include <optional>

#include "monitor/model/screen_rect.h"

namespace orvik::monitor {

struct Model;

// The screen columns of a chart's plotting area: the first one and how many.
struct plotSpan {
  int x = 0;
  int w = 0;
  friend bool operator==(const plotSpan&, const plotSpan&) = default;
};

// The plotting area of the chart in cell cr, or nullopt when it draws none.
using PlotLocator = std::function<std::optional<plotSpan>(const Model&, const chartRect&)>;

}  // namespace orvik::monitor
