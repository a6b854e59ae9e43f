#include "monitor/view/log_follow_label.h"

namespace orvik::monitor {

std::string followLabel(const Model& m) {
  return m.lowerScroll > 0 ? "follow paused" : "follow";
}

}  // namespace orvik::monitor
