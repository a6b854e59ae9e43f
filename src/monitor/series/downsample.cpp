#include "monitor/series/downsample.h"

#include <algorithm>
#include <cmath>

namespace orvik::monitor {

double typicalStep(const std::vector<Point>& points) {
  std::vector<double> steps;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double d = points[i].X - points[i - 1].X;
    if (d > 0) steps.push_back(d);
  }
  if (steps.empty()) return 0;
  const std::size_t mid = (steps.size() - 1) / 2;
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(mid), steps.end());
  return steps[mid];
}

std::vector<std::vector<Point>> SplitSegments(const std::vector<Point>& points, double gapFactor) {
  std::vector<std::vector<Point>> segments;
  if (points.empty()) return segments;
  const double typical = typicalStep(points);
  std::size_t start = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Point& prev = points[i - 1];
    const Point& cur = points[i];
    const bool cut = cur.Stage() != prev.Stage() || prev.X > cur.X ||
                     (typical > 0 && cur.X - prev.X > gapFactor * typical);
    if (cut) {
      segments.emplace_back(points.begin() + static_cast<std::ptrdiff_t>(start),
                            points.begin() + static_cast<std::ptrdiff_t>(i));
      start = i;
    }
  }
  segments.emplace_back(points.begin() + static_cast<std::ptrdiff_t>(start), points.end());
  return segments;
}

int downsampleBins(int chartWidth) {
  return chartWidth > 0 ? chartWidth * BrailleCellWidth : 1;
}

bool shouldDownsample(const std::vector<Point>& points, int chartWidth, double thresholdFactor) {
  const double factor = thresholdFactor > 0 ? thresholdFactor : 2;
  const double limit = std::trunc(factor * downsampleBins(chartWidth));
  return static_cast<double>(points.size()) > limit;
}

std::pair<std::size_t, std::size_t> binRange(std::size_t b, std::size_t bins, std::size_t n) {
  const std::size_t start = n * b / bins;
  const std::size_t end = std::min(n, n * (b + 1) / bins);
  return {start, end};
}

void appendEnvelope(std::vector<Point>& out, const std::vector<Point>& points, std::size_t first,
                    std::size_t minIdx, std::size_t maxIdx, std::size_t last) {
  bool any = false;
  std::size_t previous = 0;
  for (const std::size_t idx : {first, minIdx, maxIdx, last}) {
    if (any && idx == previous) continue;
    out.push_back(points[idx]);
    previous = idx;
    any = true;
  }
}

std::vector<Point> DownsampleSeries(const std::vector<Point>& points, int chartWidth) {
  const auto bins = static_cast<std::size_t>(downsampleBins(chartWidth));
  const std::size_t n = points.size();
  if (n <= bins) return points;
  std::vector<Point> out;
  out.reserve(4 * bins);
  for (std::size_t b = 0; b < bins; ++b) {
    const auto [start, end] = binRange(b, bins, n);
    if (start >= end) continue;
    std::size_t minIdx = start;
    std::size_t maxIdx = start;
    for (std::size_t i = start + 1; i < end; ++i) {
      if (points[i].Y < points[minIdx].Y) minIdx = i;
      if (points[i].Y > points[maxIdx].Y) maxIdx = i;
    }
    appendEnvelope(out, points, start, minIdx, maxIdx, end - 1);
  }
  return out;
}

}  // namespace orvik::monitor
