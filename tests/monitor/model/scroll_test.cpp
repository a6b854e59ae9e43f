/*
 * Checks scrollTop, which picks the list's first shown row: it moves only as far as the focus
 * needs, then clamps the top to count minus visible, so a 4-row window over 10 rows starts at 6 at
 * most.
 */
#include "monitor/model/scroll.h"

#include <gtest/gtest.h>

namespace orvik::monitor {
namespace {

TEST(ScrollTop, MovesTheLeastThatShowsTheFocus) {
  struct Case {
    const char* name;
    int top, focus, count, visible, want;
  };
  const Case cases[] = {
      {"Shown", 0, 3, 10, 4, 0},
      {"JustBelow", 0, 4, 10, 4, 1},
      {"FarBelow", 0, 9, 10, 4, 6},
      {"Above", 5, 2, 10, 4, 2},
      {"KeptWhileShown", 5, 7, 10, 4, 5},
      {"ListShrankBelowTheWindow", 8, 1, 3, 4, 0},
      {"NoRoomLeftUnused", 8, 8, 10, 4, 6},
      {"NoFocusKeepsTopInRange", 9, -1, 10, 4, 6},
      {"ZeroVisibleCountsAsOne", 0, 5, 10, 0, 5},
      {"Empty", 3, 0, 0, 4, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scrollTop(c.top, c.focus, c.count, c.visible), c.want) << c.name;
  }
}

}  // namespace
}  // namespace orvik::monitor
