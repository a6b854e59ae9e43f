#pragma once
// Mouse input: a click selects a job, focuses a chart and sets its
// crosshair, or moves the keyboard focus; the wheel zooms the chart under
// the pointer. Both hit-test against the layout the frame is drawn from.

#include "monitor/model/model.h"

namespace orvik::monitor {

// One mouse event in the terms the handlers need; the caller translates the
// runtime's message. Coordinates are 0-based cells from the top-left corner.
// Clicks act the same for every button; the wheel zooms in for wheel-up and
// out for every other wheel button.
struct MouseInput {
  int x = 0;
  int y = 0;
  bool wheelUp = false;
};

Model handleMouseClick(Model m, const MouseInput& in);
Model handleMouseWheel(Model m, const MouseInput& in);

}  // namespace orvik::monitor
