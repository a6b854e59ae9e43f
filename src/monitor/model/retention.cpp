/*
 * Bounds the data kept for jobs that left the job list. markCharted stamps each job a pass fetches
 * for with an increasing pass number, so a larger stamp means more recently charted;
 * dropDepartedJobs keeps the MaxOverlays departed jobs with the newest stamps and erases every
 * trace of the others from the series, events, high-water marks and stamps.
 */
#include "monitor/model/retention.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "monitor/model/update.h"

namespace orvik::monitor {

void markCharted(Model& m, const RefreshResult& res) {
  // The counter is raised before use, so the first pass stamps 1 and 0 is left for "never charted"
  // in beyondNewest.
  const std::uint64_t pass = ++m.retention.pass;
  for (std::string& id : loadTargets(m)) m.retention.chartedAt[std::move(id)] = pass;
  for (const auto& entry : res.Events) m.retention.chartedAt[entry.first] = pass;
}

void dropDepartedJobs(Model& m) {
  std::unordered_set<std::string> departed;
  const auto consider = [&](const std::string& id) {
    // A job is departed when any of the four maps still holds it but jobByID no longer lists it.
    if (!m.jobByID.contains(id)) departed.insert(id);
  };
  for (const auto& entry : m.points) consider(entry.first.JobID);
  for (const auto& entry : m.events) consider(entry.first);
  for (const auto& entry : m.lastSeq) consider(entry.first);
  for (const auto& entry : m.retention.chartedAt) consider(entry.first);

  // A negative MaxOverlays keeps no departed job.
  const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(m.cfg.MaxOverlays, 0));
  const std::unordered_set<std::string> drop = m.retention.beyondNewest(departed, keep);
  if (drop.empty()) return;

  const std::size_t seriesBefore = m.points.size();
  std::erase_if(m.points, [&](const auto& entry) { return drop.contains(entry.first.JobID); });
  std::erase_if(m.events, [&](const auto& entry) { return drop.contains(entry.first); });
  std::erase_if(m.lastSeq, [&](const auto& entry) { return drop.contains(entry.first); });
  std::erase_if(m.retention.chartedAt,
                [&](const auto& entry) { return drop.contains(entry.first); });
  // Only a change in the series calls for a rebuild; dropped events and high-water marks leave the
  // metric list as it was.
  if (m.points.size() != seriesBefore) {
    rebuildMetrics(m);
    // The transforms keep only the keys whose series survived.
    if (m.modes.transforms)
      m.modes.transforms->Retain([&](const SeriesKey& k) { return m.points.contains(k); });
  }
}

}  // namespace orvik::monitor
