#pragma once
// The focused chart shown alone ("z"): drawn over the whole body, with a
// table under it that reads the values off each drawn job's line.

#include <string>

#include "monitor/model/layout.h"
#include "monitor/model/model.h"

namespace orvik::monitor {

// The body of the frame: l.body.h lines of l.body.w columns, the chart in
// l.charts' one cell and the table in l.zoomTable. The table has a header
// and a row per drawn job, in its colour and in jobs-panel order: the value
// at the crosshair (the point it marks) or else the latest visible one, the
// least and the greatest visible value with the x of each, and the number
// of visible points. Values read as stored, before a log axis or smoothing.
std::string renderZoom(const Model& m, const layout& l);

}  // namespace orvik::monitor
