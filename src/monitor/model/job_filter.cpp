#include "monitor/model/job_filter.h"

#include <algorithm>
#include <cstddef>

#include "monitor/model/job_match.h"

namespace orvik::monitor {

namespace {

void recompute(Model& m) {
  const std::vector<MatchTerm> terms = parseFilter(m.filter.query);
  m.filter.shown.clear();
  for (std::size_t i = 0; i < m.jobs.size(); ++i) {
    if (jobMatches(m.jobs[i], terms)) m.filter.shown.push_back(static_cast<int>(i));
  }
}

}  // namespace

void openFilter(Model& m) {
  if (m.jobs.empty()) return;
  m.filter.open = true;
  refilter(m);
}

void refilter(Model& m) {
  if (!m.filter.active()) {
    m.filter.shown.clear();
    return;
  }
  recompute(m);
  const std::vector<int>& shown = m.filter.shown;
  if (!shown.empty() && !jobShown(m, m.selected)) m.selected = shown.front();
}

int shownPosition(const Model& m) {
  if (!m.filter.active()) return -1;
  const auto& shown = m.filter.shown;
  const auto it = std::lower_bound(shown.begin(), shown.end(), m.selected);
  if (it == shown.end() || *it != m.selected) return -1;
  return static_cast<int>(it - shown.begin());
}

void refilterAfterJobs(Model& m, int oldPosition) {
  if (!m.filter.active()) return;
  if (m.jobs.empty()) {
    m.filter = JobFilter{};
    return;
  }
  recompute(m);
  const std::vector<int>& shown = m.filter.shown;
  if (shown.empty()) return;
  if (oldPosition >= 0) {
    const auto last = static_cast<int>(shown.size()) - 1;
    m.selected = shown[static_cast<std::size_t>(std::min(oldPosition, last))];
  } else if (!jobShown(m, m.selected)) {
    m.selected = shown.front();
  }
}

bool jobShown(const Model& m, int i) {
  if (!m.filter.active()) return i >= 0 && i < static_cast<int>(m.jobs.size());
  return std::binary_search(m.filter.shown.begin(), m.filter.shown.end(), i);
}

void stepShownSelection(Model& m, int delta) {
  const int pos = shownPosition(m);
  const int next = pos + delta;
  if (pos < 0 || next < 0 || next >= static_cast<int>(m.filter.shown.size())) return;
  m.selected = m.filter.shown[static_cast<std::size_t>(next)];
  m.bumpGen();
}

std::optional<int> jobAtRow(const Model& m, const rect& panel, int y) {
  if (y <= panel.y) return std::nullopt;  // the top border
  const int block = (y - panel.y - 1) / jobBlockHeight;
  if (!m.filter.active()) {
    if (block < static_cast<int>(m.jobs.size())) return block;
    return std::nullopt;
  }
  if (y >= panel.y + panel.h - 2) return std::nullopt;  // the input row and the border
  if (block < static_cast<int>(m.filter.shown.size())) {
    return m.filter.shown[static_cast<std::size_t>(block)];
  }
  return std::nullopt;
}

}  // namespace orvik::monitor
