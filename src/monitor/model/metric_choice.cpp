/*
 * Orders the chart grid's metrics from the names that have data and the user's front and hidden
 * lists, and handles the keys that act on the focused chart. Each key handler edits
 * m.choices.metrics and then hands the model to rebuildMetrics; a handler that finds no focused
 * chart returns before touching either.
 */
#include "monitor/model/metric_choice.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "monitor/model/update.h"

namespace orvik::monitor {

namespace {

constexpr std::string_view progressPrefix = "progress.";

bool listed(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The focused metric, when the keys act on the charts.
const std::string* focusedMetric(const Model& m) {
  // Only a chart focus counts, so a chartFocus left over from before cannot be moved or hidden
  // while the keys act on another panel.
  if (m.focus != focus::focusCharts) return nullptr;
  // chartFocus can point past the metric list, for example after the list shrank; null then, and
  // every handler does nothing.
  if (m.chartFocus < 0 || m.chartFocus >= static_cast<int>(m.metrics.size())) return nullptr;
  return &m.metrics[static_cast<std::size_t>(m.chartFocus)];
}

}  // namespace

orderedMetrics orderMetrics(const MetricChoice& choice, const std::set<std::string>& names) {
  orderedMetrics out;
  // Front names come first, in the user's order, but only those with data that are not hidden; a
  // name in both lists is treated as hidden.
  for (const std::string& name : choice.front) {
    if (names.contains(name) && !listed(choice.hidden, name)) out.shown.push_back(name);
  }
  std::vector<std::string> later;
  // std::set iterates in sorted order, so the remaining names and the hidden ones come out sorted.
  // Example: front {"loss"}, names {"acc", "loss", "progress.step"}, progressLast set: shown is
  // loss, acc, progress.step.
  for (const std::string& name : names) {
    if (listed(choice.hidden, name)) {
      out.hidden.push_back(name);
    } else if (!listed(choice.front, name)) {
      (choice.progressLast && name.starts_with(progressPrefix) ? later : out.shown).push_back(name);
    }
  }
  // The held-back progress.* names go after every other shown name, still sorted among themselves.
  out.shown.insert(out.shown.end(), later.begin(), later.end());
  return out;
}

void focusedMetricToFront(Model& m) {
  const std::string* metric = focusedMetric(m);
  if (metric == nullptr) return;
  std::vector<std::string>& front = m.choices.metrics.front;
  // Erasing first keeps a name already in the front list from appearing twice; it ends at position
  // 0 either way.
  std::erase(front, *metric);
  front.insert(front.begin(), *metric);
  rebuildMetrics(m);
}

void hideFocusedMetric(Model& m) {
  const std::string* metric = focusedMetric(m);
  if (metric == nullptr) return;
  m.choices.metrics.hidden.push_back(*metric);
  rebuildMetrics(m);
}

void showHiddenMetrics(Model& m) {
  // With nothing hidden the lists are unchanged, so the rebuild is skipped.
  if (m.choices.metrics.hidden.empty()) return;
  m.choices.metrics.hidden.clear();
  rebuildMetrics(m);
}

}  // namespace orvik::monitor
