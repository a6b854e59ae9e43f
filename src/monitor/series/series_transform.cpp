#include "monitor/series/series_transform.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "base/rfc3339.h"
#include "monitor/series/downsample.h"

namespace orvik::monitor {

namespace {

std::optional<double> eventSeconds(const Point& p) {
  const auto at = ParseRFC3339(p.At());
  if (!at) return std::nullopt;
  return static_cast<double>(at->seconds) + static_cast<double>(at->nanos) / 1e9;
}

// Keeps the points whose value the log can show, with their log values, and
// the values that are not finite as they are: the chart marks where a series
// stopped being finite on a log axis too.
void keepLoggable(std::vector<Point>& pts, std::vector<double>* rawValue,
                  std::vector<double>* shownValue) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const bool finite = std::isfinite(pts[i].Y);
    if (finite && !(pts[i].Y > 0)) continue;
    Point p = std::move(pts[i]);
    if (finite) p.Y = std::log10(p.Y);
    pts[out] = std::move(p);
    if (rawValue != nullptr) (*rawValue)[out] = (*rawValue)[i];
    if (shownValue != nullptr) (*shownValue)[out] = (*shownValue)[i];
    ++out;
  }
  pts.resize(out);
  if (rawValue != nullptr) rawValue->resize(out);
  if (shownValue != nullptr) shownValue->resize(out);
}

StoredSeries stored(std::vector<Point>&& pts, double gapFactor) {
  StoredSeries s;
  // No cap: the stored series it came from is capped already.
  s.Append(std::move(pts), std::numeric_limits<std::int64_t>::max(), gapFactor);
  return s;
}

}  // namespace

std::shared_ptr<const DrawnStrokes::Strokes> DrawnStrokes::Find(double minX, double maxX,
                                                                int width) const {
  const std::lock_guard lock(mu_);
  if (strokes_ == nullptr || minX != minX_ || maxX != maxX_ || width != width_) return nullptr;
  return strokes_;
}

void DrawnStrokes::Keep(double minX, double maxX, int width,
                        std::shared_ptr<const Strokes> strokes) {
  const std::lock_guard lock(mu_);
  minX_ = minX;
  maxX_ = maxX;
  width_ = width;
  strokes_ = std::move(strokes);
}

double smoothingWeight(int level) {
  switch (level) {
    case 1:
      return 0.6;
    case 2:
      return 0.9;
    default:
      return 0;
  }
}

std::vector<double> SmoothPerSegment(const std::vector<double>& ys,
                                     const std::vector<std::size_t>& starts, double w) {
  std::vector<double> out(ys.size());
  std::size_t next = 0;  // index into starts of the next segment
  double avg = 0;
  double keep = 1;  // w^count: how much of the zero start is still in avg
  for (std::size_t i = 0; i < ys.size(); ++i) {
    if (next < starts.size() && starts[next] == i) {
      avg = 0;
      keep = 1;
      ++next;
    }
    // A value that is not finite would poison every average after it: it is
    // passed through as it is, and the average goes on without it.
    if (!std::isfinite(ys[i])) {
      out[i] = ys[i];
      continue;
    }
    avg = avg * w + (1 - w) * ys[i];
    keep *= w;
    out[i] = avg / (1 - keep);
  }
  return out;
}

std::vector<Point> PointsOnAxis(const std::vector<Point>& points, chartAxis axis,
                                std::int64_t& untimed) {
  std::vector<Point> out;
  out.reserve(points.size());
  std::optional<double> first;
  for (const Point& p : points) {
    if (axis == chartAxis::step) {
      out.push_back(p);
      continue;
    }
    const std::optional<double> t = eventSeconds(p);
    if (!t) {
      ++untimed;
      continue;
    }
    if (!first) first = *t;
    Point q = p;
    q.X = axis == chartAxis::sinceStart ? *t - *first : *t;
    out.push_back(std::move(q));
  }
  return out;
}

TransformedSeries TransformSeries(const std::vector<Point>& points, const SeriesMode& mode,
                                  double gapFactor) {
  TransformedSeries out;
  std::vector<Point> onAxis = PointsOnAxis(points, mode.axis, out.untimed);

  std::vector<double> ys;
  ys.reserve(onAxis.size());
  for (const Point& p : onAxis) ys.push_back(p.Y);
  out.rawValue = ys;

  std::vector<Point> raw;
  if (mode.smoothing > 0) {
    // Segments on the chosen axis, so a stage change or a gap in time is
    // never smoothed across.
    out.shownValue =
        SmoothPerSegment(ys, segmentStarts(onAxis, gapFactor), smoothingWeight(mode.smoothing));
    raw = onAxis;
    for (std::size_t i = 0; i < onAxis.size(); ++i) onAxis[i].Y = out.shownValue[i];
  } else {
    out.shownValue = ys;
  }

  if (mode.log) {
    for (const double y : ys) {
      if (std::isfinite(y) && !(y > 0)) ++out.nonPositive;
    }
    keepLoggable(onAxis, &out.rawValue, &out.shownValue);
    keepLoggable(raw, nullptr, nullptr);
  }
  out.shown = stored(std::move(onAxis), gapFactor);
  out.raw = stored(std::move(raw), gapFactor);
  return out;
}

}  // namespace orvik::monitor
