#include "monitor/view/charts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "monitor/model/chart_window.h"
#include "monitor/model/job_filter.h"
#include "monitor/model/palette.h"
#include "monitor/series/downsample.h"
#include "monitor/series/kept_digest.h"
#include "monitor/view/axis_labels.h"
#include "monitor/view/chart_history.h"
#include "monitor/view/chart_title.h"
#include "monitor/view/colors.h"
#include "monitor/view/compact_fmt.h"
#include "monitor/view/more_metrics.h"
#include "monitor/view/panel.h"
#include "monitor/view/text.h"
#include "tui/blocks.h"

namespace orvik::monitor {

namespace {

// Below this span of y values the range is widened around the middle, so a
// flat-but-noisy line does not fill the whole height with rounding noise.
constexpr double minYSpan = 1e-9;

// Markers stand out against every slot colour on either background.
tui::Style markerStyle(Theme theme) {
  return tui::Style().Bold().Foreground(markColor(theme));
}

std::string metricAt(const Model& m, int idx) {
  if (idx < 0 || idx >= static_cast<int>(m.metrics.size())) return "";
  return m.metrics[static_cast<std::size_t>(idx)];
}

bool hasData(const Model& m, const std::string& jobID, const std::string& metric) {
  const auto it = m.points.find(SeriesKey{jobID, metric});
  return it != m.points.end() && !it->second.empty();
}

// While the keys act on the charts, the chart they act on says so.
std::string focusMark(const Model& m, const chartRect& cr) {
  if (m.focus != focus::focusCharts || cr.metric != m.chartFocus) return "";
  return tui::Style().Bold().Foreground(titleColor(themeOf(m))).Render("▶ ");
}

std::string noMetricsPanel(const Model& m, const rect& area) {
  const std::string title = styledTitle("Plots", themeOf(m));
  if (area.w <= 1 || area.h <= 1) return "";
  if (area.w == 2 || area.h == 2) return panelBox(area, title, "", themeOf(m));
  // Every metric hidden is not the same as none yet.
  const std::size_t hidden = m.choices.metrics.hiddenNow.size();
  const std::string msg = tui::Style().Faint().Render(
      hidden == 0 ? "no metric events yet"
                  : fmt::format("{} hidden metric{} · u shows", hidden, hidden == 1 ? "" : "s"));
  return panelBox(area, title, tui::Place(area.w - 2, area.h - 2, msg), themeOf(m));
}

// The vertical range of the visible points, with the rules for flat lines.
struct yRange {
  bool any = false;
  double lo = 0;
  double hi = 0;
  void add(double y);
  void merge(double low, double high) {
    if (!any) {
      lo = low;
      hi = high;
      any = true;
    } else {
      lo = std::min(lo, low);
      hi = std::max(hi, high);
    }
  }
  void finish(chartDomainResult& out) const;
};

void yRange::add(double y) {
  if (!any) {
    lo = hi = y;
    any = true;
  } else {
    lo = std::min(lo, y);
    hi = std::max(hi, y);
  }
}

void yRange::finish(chartDomainResult& out) const {
  if (!any) {
    out.minY = 0;
    out.maxY = 1;
  } else if (lo == hi) {
    const double pad = std::max(0.1 * std::fabs(lo), 1.0);
    out.minY = lo - pad;
    out.maxY = hi + pad;
    // At the largest double the margin overflows: keep the value itself.
    if (!std::isfinite(out.minY) || !std::isfinite(out.maxY)) out.minY = out.maxY = lo;
  } else if (hi - lo < minYSpan) {
    const double mid = (lo + hi) * 0.5;
    out.minY = mid - 1;
    out.maxY = mid + 1;
  } else {
    out.minY = lo;
    out.maxY = hi;
  }
}

const Point* nearestIn(const std::vector<Point>& pts, double target) {
  const Point* best = nullptr;
  double bestDist = 0;
  for (const Point& p : pts) {
    const double d = std::fabs(p.X - target);
    if (best == nullptr || d < bestDist) {
      best = &p;
      bestDist = d;
    }
  }
  return best;
}

// Where the series splits into segments: as its walk found, or now.
std::vector<std::size_t> startsOf(const Model& m, const seriesPts& s) {
  if (s.starts) return *s.starts;
  return s.all != nullptr ? segmentStarts(*s.all, m.cfg.GapFactor)
                          : segmentStarts(s.pts, m.cfg.GapFactor);
}

// The envelope of points [begin, end) of the series for a plotting area
// width cells wide, through the digest when there is one.
void thinRange(const seriesPts& s, std::size_t begin, std::size_t end, int width,
               std::vector<const Point*>& out) {
  if (s.all != nullptr && s.digest != nullptr) {
    downsampleRange(*s.all, *s.digest, begin, end, width, out);
  } else if (s.all != nullptr) {
    downsampleRange(*s.all, begin, end, width, out);
  } else {
    downsampleRange(s.pts, begin, end, width, out);
  }
}

DrawnStrokes::Stroke stroke(const Point& a, const Point& b) {
  return {a.X, a.Y, b.X, b.Y};
}

// The faint raw line beneath a smoothed one only shows how far the raw
// values spread: a dense segment is drawn as one stroke per character cell,
// from the least to the greatest value of that cell's share of its points.
// The strokes are kept with the series for the window and width they were
// found for, so a frame that draws the same chart again only draws them.
DrawnStrokes::Strokes spreadStrokes(const Model& m, const seriesPts& s, int graphW) {
  DrawnStrokes::Strokes out;
  const std::size_t n = s.size();
  const std::vector<std::size_t> starts = startsOf(m, s);
  std::vector<const Point*> seg;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t begin = starts[k];
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : n;
    if (!shouldDownsample(end - begin, std::max(graphW / BrailleCellWidth, 1),
                          m.cfg.DownsampleThreshold)) {
      for (std::size_t i = begin; i < end; ++i)
        out.push_back(stroke(s.at(i), s.at(i + 1 < end ? i + 1 : i)));
      continue;
    }
    const auto bins = static_cast<std::size_t>(std::max(graphW, 1));
    for (std::size_t b = 0; b < bins; ++b) {
      const auto [from, to] = binRange(b, bins, end - begin);
      if (from >= to) continue;
      seg.clear();
      thinRange(s, begin + from, begin + to, 0, seg);
      const auto [lo, hi] = std::minmax_element(
          seg.begin(), seg.end(), [](const Point* a, const Point* b) { return a->Y < b->Y; });
      out.push_back(stroke(**lo, **hi));
    }
  }
  return out;
}

void drawSpread(const Model& m, tui::LineChart& c, const seriesPts& s, double minX, double maxX,
                const tui::Style& style) {
  if (s.size() == 0 || s.transformed == nullptr) return;
  const int graphW = c.GraphWidth();
  DrawnStrokes& memo = *s.transformed->rawStrokes;
  std::shared_ptr<const DrawnStrokes::Strokes> strokes = memo.Find(minX, maxX, graphW);
  if (strokes == nullptr) {
    strokes = std::make_shared<const DrawnStrokes::Strokes>(spreadStrokes(m, s, graphW));
    memo.Keep(minX, maxX, graphW, strokes);
  }
  for (const DrawnStrokes::Stroke& k : *strokes) c.DrawLine(k.x1, k.y1, k.x2, k.y2, style);
}

// The raw lines beneath smoothed ones: each drawn series' raw points inside
// the window, read through its digest when the window holds them all. Their
// y range widens dom's, so the raw spikes stay on the chart.
std::vector<seriesPts> faintLines(chartDomainResult& dom, double minX, double maxX,
                                  double gapFactor) {
  std::vector<seriesPts> out;
  yRange range;
  for (const seriesPts& s : dom.series) {
    if (s.transformed == nullptr || s.transformed->raw.empty()) continue;
    const StoredSeries& raw = s.transformed->raw;
    seriesPts f;
    f.dj = s.dj;
    f.transformed = s.transformed;
    const std::shared_ptr<const KeptDigest>& kept = raw.Digest();
    if (kept != nullptr && kept->Digested() && minX <= kept->Digest().minX &&
        kept->Digest().maxX <= maxX) {
      f.all = &raw.Points();
      f.starts = kept->SegmentStarts(raw.Points(), gapFactor);
      f.digest = std::shared_ptr<const SeriesDigest>(kept, &kept->Digest());
      range.merge(kept->Digest().minY, kept->Digest().maxY);
    } else {
      for (const Point& p : raw) {
        if (!(minX <= p.X && p.X <= maxX) || !std::isfinite(p.Y)) continue;
        f.pts.push_back(&p);
        range.add(p.Y);
      }
    }
    out.push_back(std::move(f));
  }
  if (range.any) {
    dom.minY = std::min(dom.minY, range.lo);
    dom.maxY = std::max(dom.maxY, range.hi);
  }
  return out;
}

}  // namespace

std::string renderCharts(const Model& m, const layout& l, int* lineWidth) {
  int known = -1;
  if (lineWidth == nullptr) lineWidth = &known;
  *lineWidth = -1;
  if (m.metrics.empty()) {
    *lineWidth = panelLineWidth(l.chartsArea);
    return noMetricsPanel(m, l.chartsArea);
  }
  if (l.charts.empty() || l.chartsArea.h <= 0) return "";

  const slotMap slots = AssignSlots(allChartJobIDs(m), paletteOf(themeOf(m)).distinctSlots);
  const bool twoCols = l.charts.size() >= 2 && l.charts[1].y == l.charts[0].y;

  std::vector<std::string> rows;
  // Each chart is a panel whose lines' width is known: they are not measured.
  std::vector<tui::SizedBlock> row;
  int rowWidth = 0;   // of the row being built, -1 once a chart's is unknown
  bool alike = true;  // every row so far is as wide as the first
  for (std::size_t i = 0; i < l.charts.size(); ++i) {
    if (!row.empty()) {
      row.push_back({" ", 1});
      if (rowWidth >= 0) ++rowWidth;
    }
    const int w = panelLineWidth(l.charts[i]);
    row.push_back({renderChart(m, l.charts[i], slots), w});
    rowWidth = w < 0 || rowWidth < 0 ? -1 : rowWidth + w;
    const bool close = !twoCols || i % 2 == 1 || i + 1 == l.charts.size();
    if (close) {
      rows.push_back(row.size() == 1 ? std::move(row.front().text) : tui::JoinHorizontal(row));
      row.clear();
      if (rows.size() == 1) *lineWidth = rowWidth;
      alike = alike && rowWidth == *lineWidth;
      rowWidth = 0;
    }
  }
  if (!alike) *lineWidth = -1;

  std::string grid = tui::JoinLines(rows);
  if (std::string notice = moreMetricsNotice(m, l); !notice.empty()) {
    grid += '\n';
    grid += tui::Style().Faint().Render(notice);
    *lineWidth = -1;  // the notice is as wide as its words
  }
  return padToHeight(std::move(grid), l.chartsArea.h);
}

chartPlan planChart(const Model& m, const chartRect& cr, const slotMap& slots) {
  chartPlan p;
  p.theme = themeOf(m);
  p.metric = metricAt(m, cr.metric);
  p.jobs = chartDrawJobs(m, p.metric, slots);
  p.mode = chartMode(m, p.metric);
  if (p.mode.log) {
    const leftOutCounts left = leftOutByModes(m, p.metric, p.jobs.draw);
    if (left.shown == 0) p.allNonPositive = left.nonPositive;
  }
  std::optional<autoDomain> walked = autoChartDomain(m, cr.metric, p.jobs.draw, p.metric);
  p.window = walked ? walked->window : metricWindow(m, cr.metric);
  if (!p.window) return p;
  p.dom = walked ? std::move(walked->domain)
                 : chartDomain(m, p.jobs.draw, p.metric, p.window->min, p.window->max);
  if (p.mode.smoothing > 0)
    p.faint = faintLines(p.dom, p.window->min, p.window->max, m.cfg.GapFactor);
  return p;
}

namespace {

// Below this there is no room for labels, axes and a plot of any use.
bool roomForPlot(const chartRect& cr) {
  return cr.w - 2 >= 10 && cr.h - 2 >= 3;
}

// The canvas inside the cell's border; its y labels decide where the
// plotting area starts.
tui::LineChart planCanvas(const chartPlan& p, const chartRect& cr) {
  const double minX = p.window->min;
  const double maxX = p.window->max;
  const int w = cr.w - 2;
  const int h = cr.h - 2;
  chartLabels labels = p.mode.Off() ? chartLabels{} : labelsFor(p.mode, minX, maxX);
  if (p.mode.log) labelDecades(labels, p.dom.minY, p.dom.maxY, h);
  return newChart(w, h, minX, maxX, p.dom.minY, p.dom.maxY, labels, p.theme);
}

}  // namespace

std::optional<plotSpan> chartPlot(const Model& m, const chartRect& cr) {
  if (cr.w <= 0 || !roomForPlot(cr)) return std::nullopt;
  const chartPlan p = planChart(m, cr, slotMap{});
  if (!p.window || p.allNonPositive > 0) return std::nullopt;
  const tui::LineChart canvas = planCanvas(p, cr);
  // The cell's border, the y labels and the axis line come first.
  return plotSpan{cr.x + 1 + canvas.LabelWidth() + 1, canvas.GraphWidth()};
}

std::string renderChart(const Model& m, const chartRect& cr, const slotMap& slots) {
  if (cr.w <= 0) return "";
  return drawChart(m, cr, planChart(m, cr, slots));
}

std::string drawChart(const Model& m, const chartRect& cr, const chartPlan& p,
                      std::string_view footer) {
  if (cr.w <= 0) return "";
  const std::string& metric = p.metric;
  const Theme theme = p.theme;

  // A log axis that can draw none of the values says so, rather than
  // pretending there are none.
  const std::int64_t allNonPositive = p.allNonPositive;
  if (!p.window || allNonPositive > 0) {
    const std::string title = focusMark(m, cr) + chartTitle(m, metric, {}, 0, 0, 0, cr.w);
    const std::string text =
        allNonPositive > 0
            ? fmt::format("all {} values ≤ 0: not shown on a log axis", allNonPositive)
            : "no data for " + safeText(metric);
    const std::string msg = tui::Style().Faint().Render(text);
    return panelBox(cr, title, fillLine(msg, std::max(cr.w - 2, 1)), p.theme, footer);
  }
  const double minX = p.window->min;
  const double maxX = p.window->max;

  const std::string title =
      focusMark(m, cr) + chartTitle(m, metric, p.jobs.draw, p.jobs.hidden, minX, maxX, cr.w);
  if (!roomForPlot(cr)) return panelBox(cr, title, "", p.theme, footer);

  const chartDomainResult& dom = p.dom;
  tui::LineChart canvas = planCanvas(p, cr);
  canvas.DrawAxes();

  for (const seriesPts& f : p.faint) {
    drawSpread(m, canvas, f, minX, maxX, slotStyle(f.dj.slot, p.theme).Faint());
  }

  // Pinned lines go last so that they stay visible where lines cross.
  for (const seriesPts& s : dom.series) {
    if (!s.dj.pinned) drawSeriesPoints(m, canvas, s, minX, maxX);
  }
  for (const seriesPts& s : dom.series) {
    if (s.dj.pinned) drawSeriesPoints(m, canvas, s, minX, maxX);
  }

  for (const seriesPts& s : dom.series) drawStops(m, canvas, s, dom.minY, dom.maxY);

  const std::string selID = m.selectedJobID();
  if (!selID.empty()) {
    const auto sel = std::find_if(dom.series.begin(), dom.series.end(),
                                  [&](const seriesPts& s) { return s.dj.job->JobID == selID; });
    if (sel != dom.series.end() && sel->size() > 0) {
      const Point& last = sel->at(sel->size() - 1);
      canvas.DrawRune(last.X, last.Y, theme.console ? "*" : "●", markerStyle(theme));
    }
  }

  if (const auto ch = m.crosshair.find(metric); ch != m.crosshair.end()) {
    for (const seriesPts& s : dom.series) {
      if (const auto at = crosshairMark(s, ch->second)) {
        canvas.DrawRune(at->first, at->second, theme.console ? "x" : "✕", markerStyle(theme));
      }
    }
  }

  return panelBox(cr, title, canvas.View(), p.theme, thinnedFooter(m, metric, dom, footer));
}

chartJobs chartDrawJobs(const Model& m, const std::string& metric, const slotMap& slots) {
  std::vector<const JobSummary*> unpinned;
  std::vector<const JobSummary*> pinned;
  for (std::size_t i = 0; i < m.jobs.size(); ++i) {
    const JobSummary& j = m.jobs[i];
    if (!jobCharted(m, static_cast<int>(i)) || !hasData(m, j.JobID, metric)) continue;
    (m.pinned.contains(j.JobID) ? pinned : unpinned).push_back(&j);
  }
  const std::size_t withData = unpinned.size() + pinned.size();

  const std::string selID = m.selectedJobID();
  if (!selID.empty()) {
    const auto sel = std::find_if(unpinned.begin(), unpinned.end(),
                                  [&](const JobSummary* j) { return j->JobID == selID; });
    if (sel != unpinned.end()) std::rotate(unpinned.begin(), sel, sel + 1);
  }

  const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(0, m.cfg.MaxOverlays));
  chartJobs out;
  out.hidden = withData > limit ? static_cast<int>(withData - limit) : 0;
  for (const auto* list : {&unpinned, &pinned}) {
    for (const JobSummary* j : *list) {
      if (out.draw.size() >= limit) return out;
      const auto slot = slots.find(j->JobID);
      out.draw.push_back(
          drawJob{j, slot == slots.end() ? 0 : slot->second, m.pinned.contains(j->JobID)});
    }
  }
  return out;
}

std::optional<autoDomain> autoChartDomain(const Model& m, int idx, const std::vector<drawJob>& draw,
                                          const std::string& metric) {
  if (idx < 0 || idx >= static_cast<int>(m.metrics.size()) || m.views.contains(metric)) {
    return std::nullopt;
  }
  // The automatic window spans the overlay jobs; they must be the drawn ones.
  const std::vector<JobSummary> overlay = visibleOverlayJobs(m, metric);
  if (overlay.size() != draw.size()) return std::nullopt;
  for (const JobSummary& j : overlay) {
    if (std::none_of(draw.begin(), draw.end(),
                     [&](const drawJob& dj) { return dj.job->JobID == j.JobID; })) {
      return std::nullopt;
    }
  }

  autoDomain out;
  std::optional<xWindow> span;
  auto widen = [&span](double lo, double hi) {
    if (!span) {
      span = xWindow{lo, hi};
    } else {
      span->min = std::min(span->min, lo);
      span->max = std::max(span->max, hi);
    }
  };
  yRange range;
  for (const drawJob& dj : draw) {
    chartSeriesRef ref = chartSeries(m, dj.job->JobID, metric);
    seriesPts s;
    s.dj = dj;
    s.transformed = std::move(ref.transformed);
    if (ref.shown != nullptr && !ref.shown->empty()) {
      const std::vector<Point>& points = ref.shown->Points();
      // The digest applyRefresh kept; a series assembled by hand has none
      // and is walked once now.
      std::shared_ptr<const KeptDigest> kept = ref.shown->Digest();
      if (kept == nullptr) kept = KeepDigest(points, m.cfg.GapFactor);
      if (kept->Digested()) {
        const SeriesDigest& digest = kept->Digest();
        widen(digest.minX, digest.maxX);
        range.merge(digest.minY, digest.maxY);
        s.all = &points;
        s.starts = kept->SegmentStarts(points, m.cfg.GapFactor);
        s.digest = std::shared_ptr<const SeriesDigest>(kept, &digest);
      } else {
        // Some x is not finite (such points fall outside any window) or some
        // y is not: point by point, in order.
        for (const Point& p : points) {
          if (!std::isfinite(p.X)) continue;
          widen(p.X, p.X);
          if (keepVisible(s, p)) range.add(p.Y);
        }
      }
      // The thinned past, under no mode: the window spans it too.
      if (s.transformed == nullptr)
        keepWholePast(*ref.shown, s, widen,
                      [&range](double lo, double hi) { range.merge(lo, hi); });
    }
    out.domain.series.push_back(std::move(s));
  }
  if (!span) return out;
  out.window = padRange(span->min, span->max, autoWindowPadFrac, autoWindowMinPad);
  // A window that overflowed could take in points of infinite x as well.
  if (!std::isfinite(out.window->min) || !std::isfinite(out.window->max)) return std::nullopt;
  range.finish(out.domain);
  return out;
}

chartDomainResult chartDomain(const Model& m, const std::vector<drawJob>& draw,
                              const std::string& metric, double minX, double maxX) {
  chartDomainResult out;
  yRange range;
  for (const drawJob& dj : draw) {
    chartSeriesRef ref = chartSeries(m, dj.job->JobID, metric);
    seriesPts s;
    s.dj = dj;
    s.transformed = ref.transformed;
    if (ref.shown != nullptr) {
      s.pts.reserve(ref.shown->size());
      const auto widen = [&range](double lo, double hi) { range.merge(lo, hi); };
      const bool reread = keepDetail(m, ref, s, metric, minX, maxX, widen);
      for (const Point& p : *ref.shown) {
        if (minX <= p.X && p.X <= maxX && keepVisible(s, p)) range.add(p.Y);
      }
      if (!reread) keepPast(ref, s, minX, maxX, widen);
    }
    out.series.push_back(std::move(s));
  }
  range.finish(out);
  return out;
}

std::vector<Point> filteredPoints(const Model& m, const std::string& jobID,
                                  const std::string& metric, double minX, double maxX) {
  std::vector<Point> out;
  const chartSeriesRef ref = chartSeries(m, jobID, metric);
  if (ref.shown == nullptr) return out;
  for (const Point& p : *ref.shown) {
    if (minX <= p.X && p.X <= maxX) out.push_back(p);
  }
  return out;
}

tui::LineChart newChart(int w, int h, double minX, double maxX, double minY, double maxY,
                        const chartLabels& labels, Theme theme) {
  const tui::Style grey = tui::Style().Foreground(borderColor(theme));
  tui::LineChartOptions opts;
  opts.xStep = std::max(w / 7, 1);
  opts.yStep = std::max(h / 4, 1);
  auto formatter = [](const std::function<std::string(double)>& f) {
    return [f](int, double v) { return f ? f(v) : compactFmt(v); };
  };
  opts.xFormatter = formatter(labels.x);
  opts.yFormatter = formatter(labels.y);
  opts.yTicks = labels.yTicks;
  opts.axisStyle = grey;
  opts.labelStyle = grey;
  opts.lineStyle = grey;
  opts.halfBlocks = theme.console;
  return tui::LineChart(w, h, minX, maxX, minY, maxY, std::move(opts));
}

void drawSeriesPoints(const Model& m, tui::LineChart& c, const seriesPts& s, double minX,
                      double maxX) {
  const std::size_t n = s.size();
  if (n == 0 && s.buckets.empty()) return;
  const bool selected = s.dj.job->JobID == m.selectedJobID();
  const tui::Style style = slotStyle(s.dj.slot, themeOf(m)).Bold(selected);
  drawHistory(m, c, s, minX, maxX, style);
  const int graphW = c.GraphWidth();
  const std::vector<std::size_t> starts = startsOf(m, s);
  std::vector<const Point*> seg;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t begin = starts[k];
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : n;
    seg.clear();
    if (shouldDownsample(end - begin, graphW, m.cfg.DownsampleThreshold)) {
      thinRange(s, begin, end, graphW, seg);
    } else {
      for (std::size_t i = begin; i < end; ++i) seg.push_back(&s.at(i));
    }
    drawSegment(c, seg, style);
  }
}

void drawSegment(tui::LineChart& c, const std::vector<const Point*>& seg, const tui::Style& style) {
  c.DrawPath(
      seg.size(),
      [&](std::size_t i) {
        return std::pair{seg[i]->X, seg[i]->Y};
      },
      style);
}

const Point* nearestIn(const seriesPts& s, double target) {
  const Point* best = nullptr;
  double bestDist = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const Point& p = s.at(i);
    const double d = std::fabs(p.X - target);
    if (best == nullptr || d < bestDist) {
      best = &p;
      bestDist = d;
    }
  }
  return best;
}

std::optional<Point> nearestPoint(const std::vector<Point>& pts, double target) {
  const Point* best = nearestIn(pts, target);
  if (best == nullptr) return std::nullopt;
  return *best;
}

std::optional<Point> lastPoint(const std::vector<Point>& pts) {
  if (pts.empty()) return std::nullopt;
  return pts.back();
}

}  // namespace orvik::monitor
