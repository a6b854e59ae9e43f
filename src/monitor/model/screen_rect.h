#pragma once
// Screen rectangles: the panels of the layout and the chart cells.

namespace orvik::monitor {

// A screen rectangle in terminal cells; x counts columns from the left edge,
// y rows from the top. A rectangle with w or h not above 0 is empty.
struct rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;

  bool empty() const { return w <= 0 || h <= 0; }
  friend bool operator==(const rect&, const rect&) = default;
};

// One chart cell: its rectangle and the index into Model::metrics of the
// metric drawn in it.
struct chartRect : rect {
  int metric = 0;
  friend bool operator==(const chartRect&, const chartRect&) = default;
};

}  // namespace orvik::monitor
