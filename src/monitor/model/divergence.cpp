#include "monitor/model/divergence.h"

#include <cmath>
#include <optional>
#include <string>

#include "monitor/model/latest_value.h"

namespace orvik::monitor {

bool jobDiverged(const Model& m, std::string_view jobID) {
  const auto brokenNow = [&](const std::string& metric) {
    const std::optional<double> v = latestValue(m, jobID, metric);
    return v && !std::isfinite(*v);
  };
  // The metric list names every series the model holds, so a lookup per
  // metric finds the job's series without walking every job's.
  for (const std::string& metric : m.metrics) {
    if (brokenNow(metric)) return true;
  }
  // A job nobody is looking at has no fresh series: its live record holds
  // its newest values.
  if (const JobLive* live = liveOf(m, jobID)) {
    for (const auto& [metric, value] : live->Metrics) {
      if (!std::isfinite(value.Value) && brokenNow(metric)) return true;
    }
  }
  return false;
}

}  // namespace orvik::monitor
