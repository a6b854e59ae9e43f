#include "monitor/model/latest_value.h"

namespace orvik::monitor {

const JobLive* liveOf(const Model& m, std::string_view jobID) {
  const auto it = m.jobByID.find(std::string(jobID));
  if (it == m.jobByID.end() || it->second < 0 || it->second >= static_cast<int>(m.jobs.size())) {
    return nullptr;
  }
  return m.jobs[static_cast<std::size_t>(it->second)].Live.get();
}

std::optional<double> latestValue(const Model& m, std::string_view jobID,
                                  const std::string& metric) {
  const auto it = m.points.find(SeriesKey{std::string(jobID), metric});
  const bool charted = it != m.points.end() && !it->second.empty();
  const JobLive* live = liveOf(m, jobID);
  const LiveValue* value = live != nullptr ? live->metric(metric) : nullptr;
  if (value != nullptr && (!charted || value->Seq > it->second.back().Seq())) return value->Value;
  if (!charted) return std::nullopt;
  return it->second.back().Y;
}

}  // namespace orvik::monitor
