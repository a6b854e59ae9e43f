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
  const std::uint64_t pass = ++m.chartPass;
  for (std::string& id : loadTargets(m)) m.chartedAt[std::move(id)] = pass;
  for (const auto& entry : res.Events) m.chartedAt[entry.first] = pass;
}

void dropDepartedJobs(Model& m) {
  std::unordered_set<std::string> departed;
  const auto consider = [&](const std::string& id) {
    if (!m.jobByID.contains(id)) departed.insert(id);
  };
  for (const auto& entry : m.points) consider(entry.first.JobID);
  for (const auto& entry : m.events) consider(entry.first);
  for (const auto& entry : m.lastSeq) consider(entry.first);
  for (const auto& entry : m.chartedAt) consider(entry.first);

  const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(m.cfg.MaxOverlays, 0));
  if (departed.size() <= keep) return;

  // Newest stamp first; equal stamps (jobs charted in the same pass) go by
  // id, so the choice does not depend on hash order.
  std::vector<std::pair<std::uint64_t, std::string>> order;
  order.reserve(departed.size());
  for (const std::string& id : departed) {
    const auto it = m.chartedAt.find(id);
    order.emplace_back(it == m.chartedAt.end() ? 0 : it->second, id);
  }
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  std::unordered_set<std::string> drop;
  for (std::size_t i = keep; i < order.size(); ++i) drop.insert(std::move(order[i].second));

  const std::size_t seriesBefore = m.points.size();
  std::erase_if(m.points, [&](const auto& entry) { return drop.contains(entry.first.JobID); });
  std::erase_if(m.events, [&](const auto& entry) { return drop.contains(entry.first); });
  std::erase_if(m.lastSeq, [&](const auto& entry) { return drop.contains(entry.first); });
  std::erase_if(m.chartedAt, [&](const auto& entry) { return drop.contains(entry.first); });
  if (m.points.size() != seriesBefore) {
    rebuildMetrics(m);
    if (m.modes.transforms)
      m.modes.transforms->Retain([&](const SeriesKey& k) { return m.points.contains(k); });
  }
}

}  // namespace orvik::monitor
