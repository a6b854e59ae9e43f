#include "monitor/view/progress.h"

#include <string>

namespace orvik::monitor {

namespace {

const JobLive* liveOf(const Model& m, const std::string& jobID) {
  const auto it = m.jobByID.find(jobID);
  if (it == m.jobByID.end() || it->second < 0 || it->second >= static_cast<int>(m.jobs.size())) {
    return nullptr;
  }
  return m.jobs[static_cast<std::size_t>(it->second)].Live.get();
}

}  // namespace

double jobProgressPercent(const Model& m, std::string_view jobID) {
  const std::string id(jobID);
  const auto it = m.points.find(SeriesKey{id, progressMetric});
  const bool charted = it != m.points.end() && !it->second.empty();
  // The series stops where its events were last fetched (while the job was
  // selected or pinned); the job's live record is read on every pass.
  const JobLive* live = liveOf(m, id);
  if (live != nullptr && live->Percent &&
      (!charted || live->Percent->Seq > it->second.back().Seq())) {
    return live->Percent->Value;
  }
  return charted ? it->second.back().Y : -1;
}

std::optional<double> latestValue(const Model& m, const JobSummary& job,
                                  const std::string& metric) {
  const auto it = m.points.find(SeriesKey{job.JobID, metric});
  const bool charted = it != m.points.end() && !it->second.empty();
  const LiveValue* live = job.Live ? job.Live->metric(metric) : nullptr;
  if (live != nullptr && (!charted || live->Seq > it->second.back().Seq())) return live->Value;
  if (!charted) return std::nullopt;
  return it->second.back().Y;
}

}  // namespace orvik::monitor
