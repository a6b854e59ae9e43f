#include "monitor/view/chart_title.h"

#include <fmt/format.h>

#include <cstddef>
#include <utility>

#include "monitor/model/palette.h"
#include "monitor/view/compact_fmt.h"
#include "monitor/view/text.h"
#include "tui/style.h"
#include "tui/width.h"

namespace orvik::monitor {

std::string chartTitle(const Model& m, const std::string& metric, const std::vector<drawJob>& draw,
                       int hidden, double minX, double maxX, int width) {
  std::string line = tui::Style().Bold().Render(safeText(metric));

  // One line needs no key; its colour says nothing the readout does not.
  if (draw.size() >= 2) {
    std::vector<std::string> entries;
    if (hidden > 0)
      entries.push_back(tui::Style().Faint().Render(fmt::format("+{} hidden", hidden)));
    for (const drawJob& dj : legendOrder(m, draw)) {
      entries.push_back(tui::Style()
                            .Foreground(slotColor(dj.slot, m.dark))
                            .Render("●" + safeText(DisplayName(dj.job))));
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
      if (dj.job.JobID != selID) continue;
      if (const auto p = lastVisiblePoint(m, selID, metric, minX, maxX)) {
        line += "  ";
        line += tui::Style()
                    .Foreground(slotColor(dj.slot, m.dark))
                    .Render(safeText(DisplayName(dj.job)) + ": " + compactFmt(p->Y));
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
  for (const drawJob& dj : out) order.push_back(jobOrder(m, dj.job));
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
  const auto it = m.points.find(SeriesKey{jobID, metric});
  if (it == m.points.end()) return std::nullopt;
  const std::vector<Point>& pts = it->second;
  for (auto p = pts.rbegin(); p != pts.rend(); ++p) {
    if (minX <= p->X && p->X <= maxX) return *p;
  }
  return std::nullopt;
}

}  // namespace orvik::monitor
