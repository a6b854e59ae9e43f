#pragma once
// A small model builder for the chart panel and chart title tests (jobs in
// list order, (x, y) series per job and metric) and readers of rendered
// charts: plain lines joined, and the colour and weight of every cell.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "monitor/model/layout.h"
#include "monitor/model/model.h"
#include "monitor/model/palette.h"
#include "monitor/view/charts.h"
#include "monitor/view/plain_text.h"
#include "tui/color.h"
#include "tui/width.h"

namespace orvik::monitor::charttest {

struct xy {
  double x;
  double y;
};

inline JobSummary job(std::string id, std::string name = "") {
  JobSummary j;
  j.JobID = std::move(id);
  j.Name = std::move(name);
  j.Status = "running";
  return j;
}

// A model over jobs named after their ids; nothing selected until a test
// says so.
inline Model modelOf(const std::vector<std::string>& ids) {
  Model m = New(Config{}, nullptr);
  for (const std::string& id : ids) m.jobs.push_back(job(id, id));
  for (std::size_t i = 0; i < m.jobs.size(); ++i) m.jobByID[m.jobs[i].JobID] = static_cast<int>(i);
  m.selected = -1;
  m.plotOf = chartPlot;
  return m;
}

// Appends points to the job's series, keeping metrics sorted as the model
// does. A stage label, when given, applies to every appended point.
inline void addSeries(Model& m, const std::string& id, const std::string& metric,
                      const std::vector<xy>& pts, const std::string& stage = "") {
  std::vector<Point>& s = m.points[SeriesKey{id, metric}];
  for (const xy& p : pts) {
    const auto seq = static_cast<std::int64_t>(s.size());
    s.push_back(MakePoint(id + "-" + std::to_string(seq), seq, p.x, p.y, "", stage));
  }
  if (std::find(m.metrics.begin(), m.metrics.end(), metric) == m.metrics.end()) {
    m.metrics.push_back(metric);
    std::sort(m.metrics.begin(), m.metrics.end());
  }
}

inline void select(Model& m, const std::string& id) {
  m.selected = m.jobByID.at(id);
}

inline chartRect cell(int x, int y, int w, int h, int metric = 0) {
  chartRect cr;
  cr.x = x;
  cr.y = y;
  cr.w = w;
  cr.h = h;
  cr.metric = metric;
  return cr;
}

inline std::vector<std::string> ids(const std::vector<drawJob>& list) {
  std::vector<std::string> out;
  for (const drawJob& d : list) out.push_back(d.job->JobID);
  return out;
}

inline std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

// One display column of a styled line: its glyph and the styling in force.
struct styledCell {
  std::string glyph;
  std::string fg;  // "#rrggbb", or "" for the terminal's default
  bool bold = false;
};

inline void applySGR(std::string_view params, styledCell& st) {
  std::vector<std::string> p;
  std::size_t start = 0;
  while (true) {
    const std::size_t semi = params.find(';', start);
    p.emplace_back(params.substr(start, semi == std::string_view::npos ? semi : semi - start));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i].empty() || p[i] == "0") {
      st.fg.clear();
      st.bold = false;
    } else if (p[i] == "1") {
      st.bold = true;
    } else if (p[i] == "38" && i + 4 < p.size() && p[i + 1] == "2") {
      st.fg = fmt::format("#{:02x}{:02x}{:02x}", std::stoi(p[i + 2]), std::stoi(p[i + 3]),
                          std::stoi(p[i + 4]));
      i += 4;
    }
  }
}

// The cells of a styled line whose glyphs are all one column wide (box
// lines, braille, labels and the marker glyphs).
inline std::vector<styledCell> cellsOf(std::string_view line) {
  std::vector<styledCell> out;
  styledCell st;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      const std::size_t end = line.find('m', i);
      applySGR(line.substr(i + 2, end - i - 2), st);
      i = end + 1;
      continue;
    }
    const auto lead = static_cast<unsigned char>(line[i]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    styledCell c = st;
    c.glyph = std::string(line.substr(i, n));
    out.push_back(std::move(c));
    i += n;
  }
  return out;
}

inline std::vector<std::vector<styledCell>> gridOf(std::string_view block) {
  std::vector<std::vector<styledCell>> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = block.find('\n', start);
    out.push_back(cellsOf(block.substr(start, nl == std::string_view::npos ? nl : nl - start)));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

inline bool isBraille(const std::string& glyph) {
  return glyph.size() == 3 && static_cast<unsigned char>(glyph[0]) == 0xE2 &&
         (static_cast<unsigned char>(glyph[1]) & 0xFC) == 0xA0 && glyph != "\u2800";
}

inline std::string hexOf(tui::Color c) {
  return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b);
}

// The display column of the first occurrence of glyph in a plain line.
inline int columnOf(const std::string& line, std::string_view glyph) {
  const std::size_t at = line.find(glyph);
  if (at == std::string::npos) return -1;
  return tui::Width(line.substr(0, at));
}

inline std::string renderOne(const Model& m, const chartRect& cr) {
  return renderChart(m, cr, AssignSlots(allChartJobIDs(m)));
}

// Expects the plain lines of a drawn chart to be the golden ones; a mismatch
// shows the chart as drawn.
inline void expectGolden(const std::string& got, const std::vector<std::string>& want) {
  EXPECT_EQ(join(plain::plainLines(got)), join(want)) << "\n" << plain::stripSGR(got);
}

}  // namespace orvik::monitor::charttest
