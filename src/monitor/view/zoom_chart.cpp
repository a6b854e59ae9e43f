#include "monitor/view/zoom_chart.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "monitor/model/palette.h"
#include "monitor/view/axis_labels.h"
#include "monitor/view/chart_history.h"
#include "monitor/view/chart_title.h"
#include "monitor/view/charts.h"
#include "monitor/view/compact_fmt.h"
#include "monitor/view/header.h"
#include "monitor/view/health_facts.h"
#include "monitor/view/panel.h"
#include "monitor/view/text.h"
#include "tui/blocks.h"
#include "tui/style.h"
#include "tui/width.h"

namespace orvik::monitor {

namespace {

// The job column gives long names no more than this.
constexpr int jobColumnMaxW = 24;
constexpr const char* columnGap = "  ";
constexpr const char* noValue = "-";

// A visible point of a drawn series: its value before the modes, and the
// smoothed one.
struct pointValue {
  double raw;
  double smoothed;
};

pointValue valueOf(const seriesPts& s, const Point& p) {
  if (s.transformed == nullptr) return {p.Y, p.Y};
  // Under a mode every visible point is a point of the transformed series.
  const auto i = static_cast<std::size_t>(&p - s.transformed->shown.Points().data());
  return {s.transformed->rawValue[i], s.transformed->shownValue[i]};
}

using xFormat = std::function<std::string(double)>;

std::vector<std::string> rowCells(const Model& m, const drawJob& dj, const seriesPts* s,
                                  std::optional<double> crosshair, const xFormat& xText) {
  std::vector<std::string> out = {"●" + fitText(DisplayName(*dj.job), jobColumnMaxW - 1)};
  if (s == nullptr || (s->latest() == nullptr && s->buckets.empty())) {
    out.insert(out.end(), {noValue, noValue, noValue, "0"});
    return out;
  }
  // The crosshair marks drawn points only; with none drawn it is the latest.
  // Over the thinned past it names the bucket it falls on.
  const Point* at = crosshair ? nearestIn(*s, *crosshair) : nullptr;
  const HistoryBucket* bucket = crosshair ? bucketAt(*s, *crosshair, at) : nullptr;
  if (at == nullptr) at = s->latest();
  if (at == nullptr && bucket == nullptr) bucket = s->buckets.back();
  if (bucket != nullptr) {
    out.push_back(bucketReadout(*bucket, xText));
  } else {
    const pointValue v = valueOf(*s, *at);
    out.push_back(readoutText(m, v.raw, v.smoothed));
  }

  // The extremes and the count are the whole visible run's: its thinned
  // past first, so that of equal values the earliest is named.
  std::optional<double> loX;
  std::optional<double> hiX;
  double loV = 0;
  double hiV = 0;
  std::int64_t count = 0;
  for (const HistoryBucket* b : s->buckets) {
    count += b->count;
    if (!b->finite()) continue;
    if (!loX || b->minY < loV) {
      loX = b->minX;
      loV = b->minY;
    }
    if (!hiX || b->maxY > hiV) {
      hiX = b->maxX;
      hiV = b->maxY;
    }
  }
  for (std::size_t i = 0; i < s->size(); ++i) {
    const Point& p = s->at(i);
    const double raw = valueOf(*s, p).raw;
    if (!std::isfinite(raw)) continue;
    if (!loX || raw < loV) {
      loX = p.X;
      loV = raw;
    }
    if (!hiX || raw > hiV) {
      hiX = p.X;
      hiV = raw;
    }
  }
  auto extreme = [&](const std::optional<double>& x, double value) {
    return !x ? std::string(noValue) : compactFmt(value) + " at " + xText(*x);
  };
  out.push_back(extreme(loX, loV));
  out.push_back(extreme(hiX, hiV));
  count += static_cast<std::int64_t>(s->size() + s->nonFinite.size());
  out.push_back(fmt::format("{}", count));
  return out;
}

// The cells in columns as wide as their widest cell, a line each.
std::vector<std::string> columns(const std::vector<std::vector<std::string>>& rows) {
  std::vector<int> widths;
  for (const auto& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t c = 0; c < row.size(); ++c)
      widths[c] = std::max(widths[c], tui::Width(row[c]));
  }
  std::vector<std::string> out;
  for (const auto& row : rows) {
    std::string line = " ";
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) line += columnGap;
      line += row[c];
      if (c + 1 < row.size())
        line.append(static_cast<std::size_t>(widths[c] - tui::Width(row[c])), ' ');
    }
    out.push_back(std::move(line));
  }
  return out;
}

// The pace, ETA and newest metric's age of each job, as three more columns,
// only while some job of the table has one of them.
void addHealthColumns(const Model& m, const std::vector<const drawJob*>& jobs,
                      std::vector<std::vector<std::string>>& rows) {
  std::vector<HealthFacts> facts;
  bool any = false;
  for (const drawJob* dj : jobs) {
    facts.push_back(healthFacts(*dj->job, nowOf(m)));
    any = any || facts.back().any();
  }
  if (!any) return;
  rows[0].insert(rows[0].end(), {"rate", "eta", "metric age"});
  for (std::size_t i = 0; i < facts.size(); ++i) {
    const HealthFacts& f = facts[i];
    rows[i + 1].insert(rows[i + 1].end(), {f.rate.value_or(noValue), f.eta.value_or(noValue),
                                           f.age.value_or(noValue)});
  }
}

std::string zoomTable(const Model& m, const chartPlan& p, const rect& r) {
  if (r.empty()) return "";
  const std::optional<xWindow>& w = p.window;
  xFormat xText = compactFmt;
  if (w && !p.mode.Off()) {
    if (chartLabels labels = labelsFor(p.mode, w->min, w->max); labels.x) xText = labels.x;
  }
  std::optional<double> crosshair;
  if (const auto it = m.crosshair.find(p.metric); it != m.crosshair.end() && w) {
    crosshair = it->second;
  }

  std::vector<std::vector<std::string>> rows = {
      {"job", crosshair ? "at ✕ " + xText(*crosshair) : "latest", "min", "max", "points"}};
  std::vector<const drawJob*> jobs;
  const std::vector<drawJob> ordered = legendOrder(m, p.jobs.draw);
  for (const drawJob& dj : ordered) {
    const auto s = std::find_if(p.dom.series.begin(), p.dom.series.end(), [&](const seriesPts& x) {
      return x.dj.job->JobID == dj.job->JobID;
    });
    rows.push_back(rowCells(m, dj, s == p.dom.series.end() ? nullptr : &*s, crosshair, xText));
    jobs.push_back(&dj);
  }

  addHealthColumns(m, jobs, rows);
  const std::vector<std::string> lines = columns(rows);
  const std::string selID = m.selectedJobID();
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(out.size()) < r.h; ++i) {
    const std::string line = fillLine(lines[i], r.w);
    if (i == 0) {
      out.push_back(tui::Style().Faint().Render(line));
      continue;
    }
    const drawJob& dj = *jobs[i - 1];
    out.push_back(slotStyle(dj.slot, themeOf(m)).Bold(dj.job->JobID == selID).Render(line));
  }
  return padToHeight(tui::JoinLines(out), r.h);
}

}  // namespace

std::string renderZoom(const Model& m, const layout& l) {
  if (l.charts.empty() || l.body.empty()) return "";
  const chartRect& cr = l.charts.front();
  const chartPlan plan =
      planChart(m, cr, AssignSlots(allChartJobIDs(m), paletteOf(themeOf(m)).distinctSlots));
  const std::string footer =
      fmt::format("metric {}/{} · z or esc: back", cr.metric + 1, m.metrics.size());
  std::string body = drawChart(m, cr, plan, footer);
  if (!l.zoomTable.empty()) {
    // Appended in two steps: GCC 12 at -O3 takes the insert of "\n" in
    // front of a temporary for an overlapping copy (-Wrestrict), a false
    // positive that fails a Release build with warnings as errors.
    body += '\n';
    body += zoomTable(m, plan, l.zoomTable);
  }
  return padToHeight(body, l.body.h);
}

}  // namespace orvik::monitor
