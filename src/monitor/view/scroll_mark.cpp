/*
 * Joins the two counts with " · "; with none above only the down part shows, so (0, 2) gives "↓ 2
 * more".
 */
#include "monitor/view/scroll_mark.h"

#include <fmt/format.h>

namespace orvik::monitor {

std::string scrollMark(int above, int below) {
  if (above <= 0) return below > 0 ? fmt::format("↓ {} more", below) : "";
  std::string out = fmt::format("↑ {} more", above);
  if (below > 0) out += fmt::format(" · ↓ {} more", below);
  return out;
}

}  // namespace orvik::monitor
