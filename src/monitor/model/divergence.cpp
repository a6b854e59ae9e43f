#include "monitor/model/divergence.h"

#include <cmath>
#include <string>

namespace orvik::monitor {

bool jobDiverged(const Model& m, std::string_view jobID) {
  // The metric list names every series the model holds, so a lookup per
  // metric finds the job's series without walking every job's.
  SeriesKey key{std::string(jobID), ""};
  for (const std::string& metric : m.metrics) {
    key.Metric = metric;
    const auto it = m.points.find(key);
    if (it != m.points.end() && !it->second.empty() && !std::isfinite(it->second.back().Y)) {
      return true;
    }
  }
  return false;
}

}  // namespace orvik::monitor
