#pragma once
// How far the lower pane can scroll: the model needs it to tell whether the
// view really moved (follow pauses only then) and to bring a search match
// into view; the view draws with the same rows.

#include "monitor/model/model.h"
#include "monitor/model/screen_rect.h"

namespace orvik::monitor {

// The rows of lines a lower pane of rectangle r shows: its inner height, less
// the search line while that is open; at least 1.
int lowerRows(const Model& m, const rect& r);

// The greatest scroll that still moves a pane of `count` lines in the lower
// rectangle of the current layout, at least 0.
int lowerMaxScroll(const Model& m, int count);

}  // namespace orvik::monitor
