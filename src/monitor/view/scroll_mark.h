#pragma once
// The mark a scrolled list shows: how many of its items are hidden above and
// below the ones drawn.

#include <string>

namespace orvik::monitor {

// "↑ 3 more · ↓ 2 more", leaving out a side with nothing hidden; "" when
// nothing is hidden. A list that overflows says so before it is scrolled.
std::string scrollMark(int above, int below);

}  // namespace orvik::monitor
