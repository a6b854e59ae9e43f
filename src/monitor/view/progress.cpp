#include "monitor/view/progress.h"

#include <string>

namespace orvik::monitor {

double jobProgressPercent(const Model& m, std::string_view jobID) {
  const auto it = m.points.find(SeriesKey{std::string(jobID), progressMetric});
  if (it == m.points.end() || it->second.empty()) return -1;
  return it->second.back().Y;
}

}  // namespace orvik::monitor
