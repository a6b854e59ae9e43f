#include "monitor/model/job_filter.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "monitor/model/job_match.h"
#include "monitor/model/scroll.h"

namespace orvik::monitor {

namespace {

// An out-of-range index, such as -1 or a selection past the end of a shorter list, gives the empty
// id instead of reading outside jobs.
std::string idAt(const Model& m, int i) {
  if (i < 0 || i >= static_cast<int>(m.jobs.size())) return "";
  return m.jobs[static_cast<std::size_t>(i)].JobID;
}

// Walking i upward keeps shown ascending, which the binary searches in jobShown and shownPosition
// depend on.
void recompute(Model& m) {
  const std::vector<MatchTerm> terms = parseFilter(m.filter.query);
  m.filter.shown.clear();
  for (std::size_t i = 0; i < m.jobs.size(); ++i) {
    if (jobMatches(m.jobs[i], terms)) m.filter.shown.push_back(static_cast<int>(i));
  }
}

// Selects the chosen job when the list shows it. Otherwise a shown job
// stands in for it (fallback, else the selection when shown, else the first
// shown job) and the filter holds the chosen one; with nothing shown the
// selection index stays and selects nothing.
void settle(Model& m, const std::string& chosen, std::optional<int> fallback) {
  JobFilter& f = m.filter;
  if (const auto it = m.jobByID.find(chosen); it != m.jobByID.end() && jobShown(m, it->second)) {
    m.selected = it->second;
    f.held.clear();
    f.standIn.clear();
    return;
  }
  // With the filter inactive every listed job is shown, so getting here means the chosen id is not
  // in the list at all; nothing is held and the selection index is left alone.
  if (!f.active()) {
    f.held.clear();
    f.standIn.clear();
    return;
  }
  if (fallback) {
    m.selected = *fallback;
  } else if (!f.shown.empty() && !jobShown(m, m.selected)) {
    m.selected = f.shown.front();
  }
  // Example: chosen "a" is hidden and the selection lands on shown job "b"; held becomes "a" and
  // standIn "b", so chosenJob keeps answering "a" until the user moves off "b".
  f.held = chosen;
  f.standIn = idAt(m, m.selected);
}

}  // namespace

void openFilter(Model& m) {
  if (m.jobs.empty()) return;
  const std::string chosen = chosenJob(m);
  m.filter.open = true;
  refilter(m, chosen);
}

std::string chosenJob(const Model& m) {
  const std::string current = idAt(m, m.selected);
  if (!m.filter.held.empty() && current == m.filter.standIn) return m.filter.held;
  return current;
}

void refilter(Model& m, const std::string& chosen) {
  // An inactive filter shows every job, so settle only has to reselect the chosen job by id
  // wherever the new list put it.
  if (!m.filter.active()) {
    m.filter.shown.clear();
    settle(m, chosen, std::nullopt);
    return;
  }
  recompute(m);
  settle(m, chosen, std::nullopt);
}

int shownPosition(const Model& m) {
  if (!m.filter.active()) return -1;
  const auto& shown = m.filter.shown;
  // shown is ascending, so lower_bound finds where the selection would be; it counts only if the
  // element there equals it exactly.
  const auto it = std::lower_bound(shown.begin(), shown.end(), m.selected);
  if (it == shown.end() || *it != m.selected) return -1;
  return static_cast<int>(it - shown.begin());
}

void refilterAfterJobs(Model& m, const std::string& chosen, int oldPosition) {
  if (!m.filter.active()) return;
  if (m.jobs.empty()) {
    m.filter = JobFilter{};
    return;
  }
  recompute(m);
  std::optional<int> fallback;
  const std::vector<int>& shown = m.filter.shown;
  if (oldPosition >= 0 && !shown.empty()) {
    const auto last = static_cast<int>(shown.size()) - 1;
    fallback = shown[static_cast<std::size_t>(std::min(oldPosition, last))];
  }
  settle(m, chosen, fallback);
}

bool jobShown(const Model& m, int i) {
  if (!m.filter.active()) return i >= 0 && i < static_cast<int>(m.jobs.size());
  return std::binary_search(m.filter.shown.begin(), m.filter.shown.end(), i);
}

void stepShownSelection(Model& m, int delta) {
  const int pos = shownPosition(m);
  const int next = pos + delta;
  // No step past either end and none from a hidden selection; a move goes through chooseJob, so
  // any held job is dropped as the user's own choice.
  if (pos < 0 || next < 0 || next >= static_cast<int>(m.filter.shown.size())) return;
  chooseJob(m, m.filter.shown[static_cast<std::size_t>(next)]);
}

bool jobCharted(const Model& m, int i) {
  // A pinned job stays on the charts even while the query hides it from the jobs panel.
  if (!m.filter.active() || jobShown(m, i)) return true;
  return i >= 0 && i < static_cast<int>(m.jobs.size()) &&
         m.pinned.contains(m.jobs[static_cast<std::size_t>(i)].JobID);
}

bool hiddenByFilter(const Model& m, const std::string& jobID) {
  if (!m.filter.active()) return false;
  const auto it = m.jobByID.find(jobID);
  return it == m.jobByID.end() || !jobShown(m, it->second);
}

void chooseJob(Model& m, int i) {
  m.selected = i;
  m.filter.held.clear();
  m.filter.standIn.clear();
  m.bumpGen();
}

int jobsTop(const Model& m, const rect& panel) {
  const bool active = m.filter.active();
  // The filter's input takes the last inner row.
  const int rows = panel.h - 2 - (active ? 1 : 0);
  const int count = static_cast<int>(active ? m.filter.shown.size() : m.jobs.size());
  const int focus = active ? shownPosition(m) : m.selected;
  // The visible capacity is counted in whole job blocks; with the filter active, focus is the
  // selection's place in shown, or -1 when it is hidden.
  return scrollTop(m.scroll.jobs, focus, count, rows / jobBlockHeight);
}

std::optional<int> jobAtRow(const Model& m, const rect& panel, int y) {
  if (y <= panel.y) return std::nullopt;  // the top border
  // Rows count from the first inner row below the border, offset by the scroll: with panel.y 0 and
  // jobBlockHeight 2, y 5 gives block jobsTop + 2.
  const int block = jobsTop(m, panel) + (y - panel.y - 1) / jobBlockHeight;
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
