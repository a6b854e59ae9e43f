/*
 * Draws a series' thinned past, its history buckets, on a line chart, and lets the crosshair name
 * a bucket. While a chart's domain is built, keepDetail, keepPast or keepWholePast file bucket
 * pointers into seriesPts and widen the x and y ranges through the callbacks they are given. When
 * keepDetail returns true, the re-read points stand in for the buckets and keepPast is skipped.
 * drawHistory then draws the filed buckets as envelope paths, and crosshairMark, bucketAt and
 * bucketMark decide where the crosshair lands. The filed pointers point into the SeriesHistory, so
 * that history must outlive the seriesPts.
 */
#include "monitor/view/chart_history.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "monitor/model/zoom_detail.h"
#include "monitor/view/compact_fmt.h"

namespace orvik::monitor {

namespace {

// The typical x step the kept points take, against which a step between
// buckets counts as a gap; 0 when unknown.
double typicalKeptStep(const seriesPts& s) {
  // The digest's survey measures the typical step over all stored points; without a digest it is
  // measured over all points, or over only the kept ones.
  if (s.all != nullptr && s.digest != nullptr) {
    SegmentSurvey survey = s.digest->survey;
    return survey.Typical(*s.all);
  }
  if (s.all != nullptr) return typicalStep(*s.all);
  return typicalStep(s.pts);
}

// The finite values of a bucket in x order, from its first to its last.
void envelope(const HistoryBucket& b, std::vector<std::pair<double, double>>& out) {
  std::pair<double, double> pts[4] = {
      {b.firstX, b.firstY}, {b.minX, b.minY}, {b.maxX, b.maxY}, {b.lastX, b.lastY}};
  // Min and max are put in x order so the envelope never steps back in x. For example, minX 5 and
  // maxX 3 give first, max, min, last.
  if (pts[2].first < pts[1].first) std::swap(pts[1], pts[2]);
  for (const auto& p : pts) {
    if (!std::isfinite(p.second)) continue;
    // Only consecutive repeats are dropped. A one-point bucket, whose four values coincide, adds
    // one pair, and a first value equal to the previous bucket's last is not added twice.
    if (!out.empty() && out.back() == p) continue;
    out.push_back(p);
  }
}

// The distance is 0 anywhere inside the bucket. For a bucket over [10, 20], x 25 gives 5.
double distanceTo(const HistoryBucket& b, double x) {
  if (x < b.loX()) return b.loX() - x;
  if (x > b.hiX()) return x - b.hiX();
  return 0;
}

}  // namespace

bool keepVisibleBuckets(seriesPts& s, const SeriesHistory& history, double minX, double maxX,
                        double& lo, double& hi) {
  bool any = false;
  for (const HistoryBucket& b : history.Buckets()) {
    if (b.hiX() < minX || b.loX() > maxX) continue;
    s.buckets.push_back(&b);
    // A bucket with no finite value is still filed so that it breaks the line, but it leaves the y
    // range alone.
    if (!b.finite()) continue;
    // The first finite bucket replaces whatever lo and hi held on entry.
    lo = any ? std::min(lo, b.minY) : b.minY;
    hi = any ? std::max(hi, b.maxY) : b.maxY;
    any = true;
  }
  return any;
}

bool keepDetail(const Model& m, const chartSeriesRef& ref, seriesPts& s, const std::string& metric,
                double minX, double maxX, const std::function<void(double, double)>& widen) {
  // Only a series under no mode and with a past is read again, keyed by job and metric.
  if (ref.transformed != nullptr || ref.shown->History().empty()) return false;
  const SeriesDetail* detail = heldDetail(m, SeriesKey{s.dj.job->JobID, metric}, minX, maxX);
  if (detail == nullptr) return false;
  for (const Point& p : detail->Points) {
    if (keepVisible(s, p)) widen(p.Y, p.Y);
  }
  return true;
}

void keepPast(const chartSeriesRef& ref, seriesPts& s, double minX, double maxX,
              const std::function<void(double, double)>& widen) {
  if (ref.transformed != nullptr || ref.shown->History().empty()) return;
  double lo = 0;
  double hi = 0;
  if (keepVisibleBuckets(s, ref.shown->History(), minX, maxX, lo, hi)) widen(lo, hi);
  // The line runs on into the kept points only when the window kept the series' own first stored
  // point.
  s.joinsKept = !s.pts.empty() && s.pts.front() == &ref.shown->front();
}

void keepWholePast(const StoredSeries& shown, seriesPts& s,
                   const std::function<void(double, double)>& widenX,
                   const std::function<void(double, double)>& widenY) {
  const SeriesHistory& past = shown.History();
  if (past.empty()) return;
  if (const auto xs = past.XSpan()) widenX(xs->first, xs->second);
  // The widest finite window files every bucket.
  constexpr double largest = std::numeric_limits<double>::max();
  double lo = 0;
  double hi = 0;
  if (keepVisibleBuckets(s, past, -largest, largest, lo, hi)) widenY(lo, hi);
  s.joinsKept = true;
}

std::optional<std::pair<double, double>> crosshairMark(const seriesPts& s, double target) {
  const Point* p = nearestIn(s, target);
  // bucketAt returns null when the nearest point is at least as near, so on a tie the point wins.
  if (const HistoryBucket* b = bucketAt(s, target, p)) return bucketMark(*b, target);
  if (p != nullptr) return std::pair{p->X, p->Y};
  return std::nullopt;
}

std::string thinnedFooter(const Model& m, const std::string& metric, const chartDomainResult& dom,
                          std::string_view footer) {
  // A zoom over the thinned past in fallback mode cannot read it again: the
  // mirrors hold only their tail, so the chart says that what it shows
  // there is thinned.
  const bool thinned = std::any_of(dom.series.begin(), dom.series.end(),
                                   [](const seriesPts& s) { return !s.buckets.empty(); });
  // The note needs all three: fallback mode, a stored view of this metric, and a drawn series that
  // has buckets.
  if (m.mode != "fallback" || !m.views.contains(metric) || !thinned) return std::string(footer);
  return std::string(footer) + (footer.empty() ? "" : " · ") +
         "thinned: the mirrors hold only the newest events";
}

void drawHistory(const Model& m, tui::LineChart& c, const seriesPts& s, double minX, double maxX,
                 const tui::Style& style) {
  if (s.buckets.empty()) return;
  const double typical = typicalKeptStep(s);
  // A step counts as a gap when it exceeds GapFactor times the typical step. With no known typical
  // step, nothing is a gap.
  const auto gap = [&](double step) { return typical > 0 && step > m.cfg.GapFactor * typical; };

  // More buckets than dot columns: the buckets of one line that share a
  // column are drawn as one, so a frame draws at most four values a column
  // whatever the run's length.
  const int dots = std::max(c.GraphWidth(), 1) * 2;
  const double span = maxX - minX;
  std::vector<HistoryBucket> merged;
  std::vector<const HistoryBucket*> drawn;
  if (s.buckets.size() > static_cast<std::size_t>(dots) && span > 0) {
    const auto column = [&](double x) {
      // For minX 0, span 100 and 80 dots, x 50 falls in column 40.
      return static_cast<long>(std::floor((x - minX) / span * dots));
    };
    merged.reserve(s.buckets.size());
    for (const HistoryBucket* b : s.buckets) {
      if (!merged.empty()) {
        HistoryBucket& last = merged.back();
        // Buckets merge only if neither has a break, a mixed stage or a gap, and the join falls
        // within one dot column.
        const bool joins = !b->breakBefore && !b->mixed && !last.mixed &&
                           !gap(b->firstX - last.lastX) && !gap(b->widestStep) &&
                           !gap(last.widestStep) && column(b->firstX) == column(last.lastX);
        if (joins) {
          mergeBucket(last, *b);
          continue;
        }
      }
      merged.push_back(*b);
    }
    for (const HistoryBucket& b : merged) drawn.push_back(&b);
  }
  // With no merging, the filed pointers are drawn as they are.
  const std::vector<const HistoryBucket*>& buckets = merged.empty() ? s.buckets : drawn;

  std::vector<std::pair<double, double>> path;
  const auto flush = [&] {
    if (!path.empty())
      c.DrawPath(
          path.size(), [&](std::size_t i) { return path[i]; }, style);
    path.clear();
  };
  const HistoryBucket* prev = nullptr;
  for (const HistoryBucket* b : buckets) {
    // A bucket with a gap or a break inside cannot be one stretch of line:
    // its values stand alone, as dots.
    const bool broken = b->mixed || gap(b->widestStep);
    // Each break, gap or non-finite bucket ends the current path before this bucket is added.
    if (prev == nullptr || b->breakBefore || broken || gap(b->firstX - prev->lastX) ||
        !b->finite()) {
      flush();
    }
    if (broken) {
      std::vector<std::pair<double, double>> dotted;
      envelope(*b, dotted);
      for (const auto& d : dotted)
        c.DrawPath(
            1, [&](std::size_t) { return d; }, style);
      // A dotted bucket joins nothing, so the next bucket starts a new path.
      prev = nullptr;
      continue;
    }
    envelope(*b, path);
    prev = b->finite() ? b : nullptr;
  }
  // The join to the first kept point also needs the same stage, x not going back, and no gap.
  if (prev != nullptr && s.joinsKept && s.size() > 0) {
    const Point& first = s.at(0);
    const bool sameStage = prev->stage.text() == first.Stage();
    if (sameStage && first.X >= prev->lastX && !gap(first.X - prev->lastX)) {
      path.emplace_back(first.X, first.Y);
    }
  }
  flush();
}

const HistoryBucket* bucketAt(const seriesPts& s, double target, const Point* kept) {
  const HistoryBucket* best = nullptr;
  double bestDist = 0;
  for (const HistoryBucket* b : s.buckets) {
    const double d = distanceTo(*b, target);
    if (best == nullptr || d < bestDist) {
      best = b;
      bestDist = d;
    }
  }
  if (best == nullptr || (kept != nullptr && std::fabs(kept->X - target) <= bestDist)) {
    return nullptr;
  }
  return best;
}

std::pair<double, double> bucketMark(const HistoryBucket& b, double target) {
  const double x = std::clamp(target, b.loX(), b.hiX());
  // A bucket with min 2 and max 6 is marked at 4. A bucket with no finite value is marked at y 0.
  const double y = b.finite() ? b.minY + (b.maxY - b.minY) / 2 : 0;
  return {x, y};
}

std::string bucketReadout(const HistoryBucket& b, const std::function<std::string(double)>& xText) {
  const std::string range = "bucket " + xText(b.firstX) + "–" + xText(b.lastX);
  if (!b.finite()) return range + ": no finite value";
  return range + ": " + compactFmt(b.minY) + "…" + compactFmt(b.maxY);
}

}  // namespace orvik::monitor
