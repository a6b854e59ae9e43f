/*
 * Clamps top into the range 0 to count minus visible first, then moves it just enough to show
 * focus.
 */
#include "monitor/model/scroll.h"

#include <algorithm>

namespace orvik::monitor {

int scrollTop(int top, int focus, int count, int visible) {
  visible = std::max(visible, 1);
  top = std::max(std::min(top, count - visible), 0);
  if (focus < 0 || focus >= count) return top;
  if (focus < top) return focus;
  if (focus >= top + visible) return focus - visible + 1;
  return top;
}

}  // namespace orvik::monitor
