/*
 * Picks between the two labels by followPaused alone.
 */
#include "monitor/view/log_follow_label.h"

#include "monitor/model/log_follow.h"

namespace orvik::monitor {

std::string followLabel(const Model& m) {
  return followPaused(m) ? "follow paused" : "follow";
}

}  // namespace orvik::monitor
