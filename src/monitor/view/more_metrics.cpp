#include "monitor/view/more_metrics.h"

#include <fmt/format.h>

#include "monitor/view/scroll_mark.h"

namespace orvik::monitor {

// What the grid leaves out: the metrics off screen, and those hidden when
// a row is left for saying so.
std::string moreMetricsNotice(const Model& m, const layout& l) {
  const int n = static_cast<int>(m.metrics.size());
  const auto hidden = static_cast<int>(m.choices.metrics.hiddenNow.size());
  std::string notice;
  if (l.charts.empty()) return notice;
  if (l.charts.size() < m.metrics.size()) {
    const int above = l.charts.front().metric;
    const int off = n - static_cast<int>(l.charts.size());
    const char* noun = off == 1 ? "metric" : "metrics";
    notice = above == 0 ? fmt::format("+{} more {}", off, noun)
                        : scrollMark(above, n - l.charts.back().metric - 1) + " " + noun;
    if (hidden > 0) notice += fmt::format(", {} hidden", hidden);
  } else if (hidden > 0 &&
             l.charts.back().y + l.charts.back().h < l.chartsArea.y + l.chartsArea.h) {
    notice = fmt::format("{} hidden metric{}", hidden, hidden == 1 ? "" : "s");
  }
  return notice;
}

}  // namespace orvik::monitor
