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
  int hidden = 0;  // names left out as hidden
};

// The grid's metrics out of the names with data.
orderedMetrics orderMetrics(const MetricChoice& choice, const std::set<std::string>& names);

// With the keys on the charts: the focused metric goes first ("o"), or is
// hidden ("x"); the focus stays with the metric put first, and on the
// place of the one hidden.
void focusedMetricToFront(Model& m);
void hideFocusedMetric(Model& m);
// Every hidden metric is shown again ("u").
void showHiddenMetrics(Model& m);

}  // namespace orvik::monitor
