#pragma once
// The notice under the chart grid: how many metrics are off screen ("+2
// more metrics", or the scroll marks once the grid is scrolled) and how
// many are hidden.

#include <string>

#include "monitor/model/layout.h"
#include "monitor/model/model.h"

namespace orvik::monitor {

// The notice's text; empty when nothing is left out, or when only hidden
// metrics are and the grid leaves no row for saying so.
std::string moreMetricsNotice(const Model& m, const layout& l);

}  // namespace orvik::monitor
