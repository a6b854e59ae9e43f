/*
 * Reads the dashboard's panels off a captured Screen by locating boxes through their titles; when
 * a panel or value is missing, each reader returns nullopt or an empty list instead of failing.
 */
#include "e2e/panels.h"

namespace orvik::e2e {

std::string StatusLine(const Screen& s) {
  return s.Row(s.rows() - 1);
}

std::optional<std::string> SelectedID(const Screen& s) {
  const std::string line = StatusLine(s);
  const size_t at = line.find("sel: ");
  if (at == std::string::npos) return std::nullopt;
  const size_t from = at + 5;
  // The id runs from after "sel: " up to the next " · ", or to the end of the line when none
  // follows.
  const size_t end = line.find(" · ", from);
  return line.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

std::vector<std::string> JobRows(const Screen& s) {
  std::vector<std::string> rows;
  auto box = s.FindBox("Jobs");
  if (!box) return rows;
  const std::vector<std::string> lines = s.BoxLines(*box);
  // Each job block takes three inner lines, and only the first of each is kept.
  for (size_t i = 0; i < lines.size(); i += 3) rows.push_back(lines[i]);
  return rows;
}

std::optional<double> MetricValue(const Screen& s, const std::string& metric) {
  auto box = s.FindBox("Metrics");
  if (!box) return std::nullopt;
  for (const std::string& line : s.BoxLines(*box)) {
    // A prefix test: the trailing space keeps "loss" from matching a line that starts with
    // "loss_val".
    if (line.rfind(metric + " ", 0) == 0) return FirstNumber(line.substr(metric.size()));
  }
  return std::nullopt;
}

std::optional<Box> ChartBox(const Screen& s, const std::string& metric) {
  // While the keys act on the charts, the focused one is marked.
  if (auto box = s.FindBox(metric + " ")) return box;
  return s.FindBox("▶ " + metric + " ");
}

std::optional<double> FirstXLabel(const Screen& s, const std::string& metric) {
  auto box = ChartBox(s, metric);
  // A box shorter than 4 rows has no label row; the slice drops both side borders.
  if (!box || box->h < 4) return std::nullopt;
  // The canvas's last row holds the x labels, right above the bottom edge.
  return FirstNumber(s.Slice(box->y + box->h - 2, box->x + 1, box->w - 2));
}

std::vector<std::string> PaneLines(const Screen& s, const std::string& title) {
  auto box = s.FindBox(title);
  if (!box) return {};
  return s.BoxLines(*box);
}

}  // namespace orvik::e2e
