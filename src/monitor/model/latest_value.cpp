/*
 * Picks a job's newest metric value: the live record's when its sequence number is newer than the
 * last charted point, otherwise that point.
 */
#include "monitor/model/latest_value.h"

namespace orvik::monitor {

const JobLive* liveOf(const Model& m, std::string_view jobID) {
  const auto it = m.jobByID.find(std::string(jobID));
  if (it == m.jobByID.end() || it->second < 0 || it->second >= static_cast<int>(m.jobs.size())) {
    return nullptr;
  }
  return m.jobs[static_cast<std::size_t>(it->second)].Live.get();
}

std::optional<double> newestValue(const Model& m, const SeriesKey& key, const JobLive* live) {
  const auto it = m.points.find(key);
  const bool charted = it != m.points.end() && !it->second.empty();
  const LiveValue* value = live != nullptr ? live->metric(key.Metric) : nullptr;
  // The live value wins only when nothing is charted or its Seq is strictly greater; on equal Seq
  // the charted point is used.
  if (value != nullptr && (!charted || value->Seq > it->second.back().Seq())) return value->Value;
  if (!charted) return std::nullopt;
  return it->second.back().Y;
}

}  // namespace orvik::monitor
