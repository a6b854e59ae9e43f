#include "monitor/view/chart_title.h"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "monitor/model/chart_modes.h"
#include "monitor/model/job_filter.h"
#include "monitor/model/palette.h"
#include "monitor/view/colors.h"
#include "monitor/view/compact_fmt.h"
#include "monitor/view/text.h"
#include "monitor/view/value_text.h"
#include "tui/style.h"
#include "tui/width.h"

namespace orvik::monitor {

namespace {

// What the modes leave out or change, after the metric name: the smoothing
// weight, the raw values a log axis cannot draw, and the points a time axis
// has no time for.
std::string modeNotes(const Model& m, const std::string& metric, const SeriesMode& mode,
                      const std::vector<drawJob>& draw) {
  const leftOutCounts left = leftOutByModes(m, metric, draw);
  std::string out;
  if (mode.smoothing > 0) out += fmt::format("  smooth {:g}", smoothingWeight(mode.smoothing));
  if (mode.log) out += "  log";
  if (mode.log && left.nonPositive > 0) out += fmt::format("  {} ≤0 hidden", left.nonPositive);
  if (left.untimed > 0) out += fmt::format("  {} untimed", left.untimed);
  return tui::Style().Faint().Render(out);
}

// The latest visible value of the job: as stored, followed by the smoothed
// value in parentheses while smoothing is on.
std::optional<std::string> readoutValue(const Model& m, const std::string& jobID,
                                        const std::string& metric, double minX, double maxX) {
  const chartSeriesRef ref = chartSeries(m, jobID, metric);
  if (ref.shown == nullptr) return std::nullopt;
  const std::vector<Point>& pts = ref.shown->Points();
  for (std::size_t i = pts.size(); i-- > 0;) {
    if (!(minX <= pts[i].X && pts[i].X <= maxX)) continue;
    if (ref.transformed == nullptr) return valueText(pts[i].Y, themeOf(m));
    return readoutText(m, ref.transformed->rawValue[i], ref.transformed->shownValue[i]);
  }
  return std::nullopt;
}

}  // namespace

std::string readoutText(const Model& m, double raw, double smoothed) {
  std::string out = valueText(raw, themeOf(m));
  if (m.modes.smoothing > 0) out += " (" + valueText(smoothed, themeOf(m)) + ")";
  return out;
}

leftOutCounts leftOutByModes(const Model& m, const std::string& metric,
                             const std::vector<drawJob>& draw) {
  leftOutCounts out;
  for (const drawJob& dj : draw) {
    const chartSeriesRef ref = chartSeries(m, dj.job->JobID, metric);
    if (ref.shown != nullptr) out.shown += static_cast<std::int64_t>(ref.shown->size());
    if (ref.transformed == nullptr) continue;
    out.nonPositive += ref.transformed->nonPositive;
    out.untimed += ref.transformed->untimed;
  }
  return out;
}

std::string chartTitle(const Model& m, const std::string& metric, const std::vector<drawJob>& draw,
                       int hidden, double minX, double maxX, int width) {
  std::string line = tui::Style().Bold().Render(safeText(metric));
  const SeriesMode mode = chartMode(m, metric);
  if (!mode.Off()) line += modeNotes(m, metric, mode, draw);

  // One line needs no key; its colour says nothing the readout does not.
  if (draw.size() >= 2) {
    std::vector<std::string> entries;
    if (hidden > 0)
      entries.push_back(tui::Style().Faint().Render(fmt::format("+{} hidden", hidden)));
    for (const drawJob& dj : legendOrder(m, draw)) {
      // A hollow dot: a pinned job that the filter hides from the list.
      const char* dot = hiddenByFilter(m, dj.job->JobID) ? "○" : "●";
      entries.push_back(
          slotStyle(dj.slot, themeOf(m)).Render(dot + safeText(DisplayName(*dj.job))));
    }
    line += "  [";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i > 0) line += ' ';
      line += entries[i];
    }
    line += "]";
  }

  const std::string selID = m.selectedJobID();
  if (!selID.empty()) {
    for (const drawJob& dj : draw) {
      if (dj.job->JobID != selID) continue;
      if (const auto value = readoutValue(m, selID, metric, minX, maxX)) {
        line += "  ";
        line +=
            slotStyle(dj.slot, themeOf(m)).Render(safeText(DisplayName(*dj.job)) + ": " + *value);
      }
      break;
    }
  }

  if (width > 0) line = tui::Cut(line, width);
  return line;
}

std::vector<drawJob> legendOrder(const Model& m, const std::vector<drawJob>& draw) {
  std::vector<drawJob> out = draw;
  std::vector<int> order;
  order.reserve(out.size());
  for (const drawJob& dj : out) order.push_back(jobOrder(m, *dj.job));
  // Insertion sort: an entry moves left only past strictly greater orders,
  // so entries of equal order keep their drawing order.
  for (std::size_t i = 1; i < out.size(); ++i) {
    for (std::size_t j = i; j > 0 && order[j - 1] > order[j]; --j) {
      std::swap(order[j - 1], order[j]);
      std::swap(out[j - 1], out[j]);
    }
  }
  return out;
}

int jobOrder(const Model& m, const JobSummary& job) {
  const auto it = m.jobByID.find(job.JobID);
  if (it != m.jobByID.end()) return it->second;
  return static_cast<int>(m.jobs.size());
}

std::optional<Point> lastVisiblePoint(const Model& m, const std::string& jobID,
                                      const std::string& metric, double minX, double maxX) {
  const chartSeriesRef ref = chartSeries(m, jobID, metric);
  if (ref.shown == nullptr) return std::nullopt;
  const std::vector<Point>& pts = ref.shown->Points();
  for (auto p = pts.rbegin(); p != pts.rend(); ++p) {
    if (minX <= p->X && p->X <= maxX) return *p;
  }
  return std::nullopt;
}

}  // namespace orvik::monitor
