#pragma once
// The chart panel: one boxed braille line chart per chart cell of the layout,
// each showing one metric with one coloured line per job.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "monitor/model/chart_modes.h"
#include "monitor/model/chart_plot.h"
#include "monitor/model/chart_window.h"
#include "monitor/model/layout.h"
#include "monitor/model/model.h"
#include "monitor/records/records.h"
#include "monitor/series/downsample.h"
#include "monitor/series/series_history.h"
#include "monitor/view/palettes.h"
#include "tui/line_chart.h"
#include "tui/style.h"

namespace orvik::monitor {

// Job id -> colour slot, computed once per frame for all charts.
using slotMap = std::unordered_map<std::string, int>;

// A job as one chart draws it. The job stays in the model; a frame only
// reads it.
struct drawJob {
  const JobSummary* job = nullptr;
  int slot = 0;  // 0 when the slot map has no entry
  bool pinned = false;
};

// A drawn job with its points inside the chart's x window, in stored order.
// The points stay in the model; a frame only reads them.
struct seriesPts {
  drawJob dj;
  // The visible points, or nothing when `all` stands for them.
  std::vector<const Point*> pts;
  // Set when every stored point of the series is visible: the stored list.
  const std::vector<Point>* all = nullptr;
  // Where the visible points split into segments, when the walk that found
  // them could tell.
  std::optional<std::vector<std::size_t>> starts;
  // What that walk gathered about `all`, when it was made.
  std::shared_ptr<const SeriesDigest> digest;
  // Keeps a transformed series alive while the frame reads it (chart_modes.h).
  std::shared_ptr<const TransformedSeries> transformed;
  // The visible points whose value is not finite, in stored order. They are
  // neither drawn as lines nor counted in the range; `pts` holds the others.
  // A series with any is never read through `all`.
  std::vector<const Point*> nonFinite;
  // Where the series stopped being finite: each point of nonFinite that
  // follows a finite visible point, with that point's value.
  struct stop {
    const Point* at = nullptr;
    double lastY = 0;
  };
  std::vector<stop> stops;
  // The buckets of the series' thinned past that the window shows, oldest
  // first; only while no mode transforms the series.
  std::vector<const HistoryBucket*> buckets;
  // Whether the first visible point is the first kept one, so the line
  // runs on from the last bucket into it.
  bool joinsKept = false;

  // The finite visible points.
  std::size_t size() const { return all != nullptr ? all->size() : pts.size(); }
  const Point& at(std::size_t i) const { return all != nullptr ? (*all)[i] : *pts[i]; }
  // The last visible point, finite or not; null when there is none.
  const Point* latest() const;
};

// The jobs a chart draws, and how many jobs with data it leaves out.
struct chartJobs {
  std::vector<drawJob> draw;
  int hidden = 0;
};

// A chart's vertical range and the points of each drawn job.
struct chartDomainResult {
  double minY = 0;
  double maxY = 1;
  std::vector<seriesPts> series;
};

// Everything a chart is drawn from, found once for drawing and for finding
// where its plotting area lies.
struct chartPlan {
  std::string metric;
  chartJobs jobs;
  // nullopt when the chart has no window: nothing to draw.
  std::optional<xWindow> window;
  chartDomainResult dom;
  SeriesMode mode;
  // On a log axis that can draw none of the drawn jobs' values: how many
  // there are; 0 otherwise.
  std::int64_t allNonPositive = 0;
  // The faint raw lines beneath smoothed ones.
  std::vector<seriesPts> faint;
  // The colours and glyphs it is drawn with.
  Theme theme = false;
};

// The plan of the chart in cell cr.
chartPlan planChart(const Model& m, const chartRect& cr, const slotMap& slots);

// The whole chart area: l.chartsArea.h lines. When lineWidth is given it is
// set to the columns of every line that is not empty when they are all alike
// and known without measuring them (see panelLineWidth), else to -1.
std::string renderCharts(const Model& m, const layout& l, int* lineWidth = nullptr);

// One boxed chart: cr.h lines of cr.w columns.
std::string renderChart(const Model& m, const chartRect& cr, const slotMap& slots);
// The same from the chart's plan, with a footer in the bottom border.
std::string drawChart(const Model& m, const chartRect& cr, const chartPlan& p,
                      std::string_view footer = {});

// Where the chart in cell cr draws its plotting area: after the cell's
// border, its y labels (as wide as the widest) and the axis line; nullopt
// when the cell draws no plot. The program gives it to the model as
// Model::plotOf, so clicks and the wheel map columns as the chart is drawn.
std::optional<plotSpan> chartPlot(const Model& m, const chartRect& cr);

// Unpinned jobs with data (the selected one first), then pinned ones, cut to
// MaxOverlays: when too many jobs have data, pinned jobs are left out first.
chartJobs chartDrawJobs(const Model& m, const std::string& metric, const slotMap& slots);

// The automatic x window and the domain inside it, found by one walk over
// each drawn series: possible when the window spans exactly the drawn jobs,
// since every point with a finite x then lies inside it. nullopt when that
// is not so and the window and domain must be found apart; a window of
// nullopt inside means the drawn jobs have no point with a finite x.
struct autoDomain {
  std::optional<xWindow> window;
  chartDomainResult domain;
};
std::optional<autoDomain> autoChartDomain(const Model& m, int idx, const std::vector<drawJob>& draw,
                                          const std::string& metric);

// The visible points of every drawn job and the y range they span.
chartDomainResult chartDomain(const Model& m, const std::vector<drawJob>& draw,
                              const std::string& metric, double minX, double maxX);

// The job's points for the metric with minX <= X <= maxX, in stored order.
std::vector<Point> filteredPoints(const Model& m, const std::string& jobID,
                                  const std::string& metric, double minX, double maxX);

// How a chart labels its axes; an empty formatter means compactFmt.
struct chartLabels {
  std::function<std::string(double)> x;
  std::function<std::string(double)> y;
  // The y values to label instead of one every few rows (a log axis's
  // decades); empty for the evenly spaced labels.
  std::vector<double> yTicks;
};

// A w x h canvas over the given ranges with grey axes and compact labels.
tui::LineChart newChart(int w, int h, double minX, double maxX, double minY, double maxY,
                        const chartLabels& labels, Theme theme);

// The job's line in its slot colour (bold for the selected job), one
// connected line per segment, thinned where a segment is dense.
void drawSeriesPoints(const Model& m, tui::LineChart& c, const seriesPts& s, double minX,
                      double maxX);

// Files one visible point of a walk into s: a finite one into pts (true, so
// that it widens the range), one that is not into nonFinite (false), with a
// stop when it ends a finite run.
bool keepVisible(seriesPts& s, const Point& p);

// A mark at each point where a drawn series stopped being finite, in the
// failure colour: "▲" on the top edge for +Inf, "▼" on the bottom edge for
// -Inf, "◆" at the last finite value for NaN. The line itself ends at that
// last finite value, so the mark sits where the eye follows it.
void drawStops(const Model& m, tui::LineChart& c, const seriesPts& s, double minY, double maxY);

// Lines between consecutive points and a dot on the last one.
void drawSegment(tui::LineChart& c, const std::vector<const Point*>& seg, const tui::Style& style);

// The visible point closest in X to target, the earliest on a tie; null
// when there is none. The crosshair marks it.
const Point* nearestIn(const seriesPts& s, double target);

// The point closest in X to target, the earliest on a tie.
std::optional<Point> nearestPoint(const std::vector<Point>& pts, double target);

std::optional<Point> lastPoint(const std::vector<Point>& pts);

}  // namespace orvik::monitor
