/*
 * Derives the lower pane's line rows and scroll bound from the same layout the view draws with.
 */
#include "monitor/model/lower_scroll.h"

#include <algorithm>

#include "monitor/model/layout.h"

namespace orvik::monitor {

int lowerRows(const Model& m, const rect& r) {
  const int rows = r.h - 2 - (m.search.open ? 1 : 0);
  return rows > 0 ? rows : 1;
}

int lowerMaxScroll(const Model& m, int count) {
  // Before the first window size there is no layout, so all but one line count as scrollable.
  if (!m.ready) return std::max(count - 1, 0);
  return std::max(count - lowerRows(m, computeLayout(m).lower), 0);
}

}  // namespace orvik::monitor
