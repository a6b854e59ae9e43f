#include "monitor/view/progress.h"

#include <string>

#include "monitor/model/latest_value.h"

namespace orvik::monitor {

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

}  // namespace orvik::monitor
