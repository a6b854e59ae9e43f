#pragma once
// The order of the chart grid's metrics: those put first, then the others
// sorted (progress.* last when asked), the hidden ones left out; and the
// keys that put the focused metric first, hide it and show hidden ones.

#include <set>
#include <string>
#include <vector>

#include "monitor/model/model.h"

namespace orvik::monitor {

struct orderedMetrics {
  std::vector<std::string> shown;
  std::vector<std::string> hidden;  // names left out as hidden, sorted
};

// The grid's metrics out of the names with data.
orderedMetrics orderMetrics(const MetricChoice& choice, const std::set<std::string>& names);

// Every metric with data: the grid's, then the hidden ones. What watches
// values rather than charts (the metrics panel, the diverged mark) reads
// them all.
template <class F>
void forEveryMetric(const Model& m, F&& f) {
  for (const std::string& name : m.metrics) f(name);
  for (const std::string& name : m.choices.metrics.hiddenNow) f(name);
}

// With the keys on the charts: the focused metric goes first ("o"), or is
// hidden ("x"); the focus stays with the metric put first, and on the
// place of the one hidden.
void focusedMetricToFront(Model& m);
void hideFocusedMetric(Model& m);
// Every hidden metric is shown again ("u").
void showHiddenMetrics(Model& m);

}  // namespace orvik::monitor
