#pragma once
// Where the jobs list and the chart grid are scrolled to. Update keeps both so
// that each list scrolls by the least amount that keeps the selected job and
// the focused chart on screen (scroll.h); the lower pane's scroll is the
// model's own lowerScroll.

namespace orvik::monitor {

struct ListScroll {
  // The first job, among those listed, that the jobs panel shows.
  int jobs = 0;
  // The first chart, an index into Model::metrics, that the chart area shows.
  int charts = 0;
};

}  // namespace orvik::monitor
