#include "monitor/model/divergence.h"

#include <cmath>
#include <optional>
#include <string>

#include "monitor/model/latest_value.h"
#include "monitor/model/metric_choice.h"

namespace orvik::monitor {

bool jobDiverged(const Model& m, std::string_view jobID) {
  const JobLive* live = liveOf(m, jobID);
  SeriesKey key{std::string(jobID), ""};
  const auto brokenNow = [&](const std::string& metric) {
    key.Metric = metric;
    const std::optional<double> v = newestValue(m, key, live);
    return v && !std::isfinite(*v);
  };
  // The metric list and the hidden metrics name every series the model
  // holds, so a lookup per metric finds the job's series without walking
  // every job's.
  bool broken = false;
  forEveryMetric(m, [&](const std::string& metric) { broken = broken || brokenNow(metric); });
  if (broken) return true;
  // A job nobody is looking at has no fresh series: its live record holds
  // its newest values.
  if (live != nullptr) {
    for (const auto& [metric, value] : live->Metrics) {
      if (!std::isfinite(value.Value) && brokenNow(metric)) return true;
    }
  }
  return false;
}

}  // namespace orvik::monitor
