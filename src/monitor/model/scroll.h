#pragma once
// Scrolling a list that shows only some of its items, so that the item the
// keys act on is always on screen.

namespace orvik::monitor {

// The first item shown of `count` items in a window of `visible` items
// (at least 1), moved from `top` by the least amount that shows item
// `focus` whole and leaves no room at the end unused. A focus outside the
// items (no selection) only keeps `top` in range.
int scrollTop(int top, int focus, int count, int visible);

}  // namespace orvik::monitor
