#include "monitor/series/downsample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orvik::monitor {

namespace {

// Uniform access to a list of points or of pointers to points.
const Point& at(const std::vector<Point>& pts, std::size_t i) {
  return pts[i];
}
const Point& at(const std::vector<const Point*>& pts, std::size_t i) {
  return *pts[i];
}

template <class Pts>
SegmentSurvey surveyOf(const Pts& pts) {
  SegmentSurvey s;
  for (std::size_t i = 1; i < pts.size(); ++i) s.Step(at(pts, i - 1), at(pts, i));
  return s;
}

// Calls emit(index) for the envelope of each bin of pts[begin, end).
template <class Pts, class Emit>
void envelopeOf(const Pts& pts, std::size_t begin, std::size_t end, int chartWidth, Emit emit) {
  const auto bins = static_cast<std::size_t>(downsampleBins(chartWidth));
  const std::size_t n = end - begin;
  for (std::size_t b = 0; b < bins; ++b) {
    const auto [start, stop] = binRange(b, bins, n);
    if (start >= stop) continue;
    std::size_t minIdx = begin + start;
    std::size_t maxIdx = minIdx;
    double minY = at(pts, minIdx).Y;
    double maxY = minY;
    for (std::size_t i = begin + start + 1; i < begin + stop; ++i) {
      const double y = at(pts, i).Y;
      if (y < minY) {
        minY = y;
        minIdx = i;
      }
      if (y > maxY) {
        maxY = y;
        maxIdx = i;
      }
    }
    bool any = false;
    std::size_t previous = 0;
    for (const std::size_t idx : {begin + start, minIdx, maxIdx, begin + stop - 1}) {
      if (any && idx == previous) continue;
      emit(idx);
      previous = idx;
      any = true;
    }
  }
}

}  // namespace

void SegmentSurvey::Step(const Point& prev, const Point& cur) {
  const double d = cur.X - prev.X;
  if (!anyStep_ || d > largestStep_) largestStep_ = d;
  anyStep_ = anyStep_ || !std::isnan(d);
  if (prev.X > cur.X || !SameStage(prev, cur)) stageChangeOrBackStep_ = true;
  if (!(d > 0)) return;
  ++positive_;
  if (manyDistinct_) return;
  std::size_t k = 0;
  while (k < distinctCount_ && distinct_[k].first != d) ++k;
  if (k < distinctCount_) {
    ++distinct_[k].second;
  } else if (distinctCount_ < maxDistinct) {
    distinct_[distinctCount_++] = {d, 1};
  } else {
    manyDistinct_ = true;
  }
}

void SegmentSurvey::Repeat(double step, std::size_t count) {
  positive_ += count;
  if (manyDistinct_) return;
  for (std::size_t k = 0; k < distinctCount_; ++k) {
    if (distinct_[k].first == step) {
      distinct_[k].second += count;
      return;
    }
  }
}

template <class Pts>
double SegmentSurvey::typical(const Pts& pts) {
  if (positive_ == 0) return 0;
  const std::size_t mid = (positive_ - 1) / 2;
  if (!manyDistinct_) {
    std::sort(distinct_.begin(), distinct_.begin() + static_cast<std::ptrdiff_t>(distinctCount_));
    std::size_t seen = 0;
    for (std::size_t k = 0; k < distinctCount_; ++k) {
      seen += distinct_[k].second;
      if (mid < seen) return distinct_[k].first;
    }
  }
  // Many different steps: select the median from all of them.
  std::vector<double> steps;
  steps.reserve(positive_);
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const double d = at(pts, i).X - at(pts, i - 1).X;
    if (d > 0) steps.push_back(d);
  }
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(mid), steps.end());
  return steps[mid];
}

template <class Pts>
std::vector<std::size_t> SegmentSurvey::starts(const Pts& pts, double gapFactor) {
  std::vector<std::size_t> out;
  if (pts.size() == 0) return out;
  out.push_back(0);
  const double typicalX = typical(pts);
  const bool anyGap = typicalX > 0 && anyStep_ && largestStep_ > gapFactor * typicalX;
  if (!anyGap && !stageChangeOrBackStep_) return out;
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const Point& prev = at(pts, i - 1);
    const Point& cur = at(pts, i);
    const bool cut = !SameStage(prev, cur) || prev.X > cur.X ||
                     (typicalX > 0 && cur.X - prev.X > gapFactor * typicalX);
    if (cut) out.push_back(i);
  }
  return out;
}

std::vector<std::size_t> SegmentSurvey::Starts(const std::vector<Point>& points, double gapFactor) {
  return starts(points, gapFactor);
}

std::vector<std::size_t> SegmentSurvey::Starts(const std::vector<const Point*>& points,
                                               double gapFactor) {
  return starts(points, gapFactor);
}

double SegmentSurvey::Typical(const std::vector<Point>& points) {
  return typical(points);
}

double SegmentSurvey::Typical(const std::vector<const Point*>& points) {
  return typical(points);
}

double typicalStep(const std::vector<Point>& points) {
  return surveyOf(points).Typical(points);
}

double typicalStep(const std::vector<const Point*>& points) {
  return surveyOf(points).Typical(points);
}

std::vector<std::vector<Point>> SplitSegments(const std::vector<Point>& points, double gapFactor) {
  std::vector<std::vector<Point>> segments;
  const std::vector<std::size_t> starts = surveyOf(points).Starts(points, gapFactor);
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : points.size();
    segments.emplace_back(points.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                          points.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return segments;
}

std::vector<std::size_t> segmentStarts(const std::vector<Point>& points, double gapFactor) {
  return surveyOf(points).Starts(points, gapFactor);
}

std::vector<std::size_t> segmentStarts(const std::vector<const Point*>& points, double gapFactor) {
  return surveyOf(points).Starts(points, gapFactor);
}

int downsampleBins(int chartWidth) {
  return chartWidth > 0 ? chartWidth * BrailleCellWidth : 1;
}

bool shouldDownsample(std::size_t count, int chartWidth, double thresholdFactor) {
  const double factor = thresholdFactor > 0 ? thresholdFactor : 2;
  const double limit = std::trunc(factor * downsampleBins(chartWidth));
  return static_cast<double>(count) > limit;
}

bool shouldDownsample(const std::vector<Point>& points, int chartWidth, double thresholdFactor) {
  return shouldDownsample(points.size(), chartWidth, thresholdFactor);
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
  if (points.size() <= bins) return points;
  std::vector<Point> out;
  out.reserve(4 * bins);
  envelopeOf(points, 0, points.size(), chartWidth,
             [&](std::size_t i) { out.push_back(points[i]); });
  return out;
}

void downsampleRange(const std::vector<Point>& points, std::size_t begin, std::size_t end,
                     int chartWidth, std::vector<const Point*>& out) {
  const auto bins = static_cast<std::size_t>(downsampleBins(chartWidth));
  if (end - begin <= bins) {
    for (std::size_t i = begin; i < end; ++i) out.push_back(&points[i]);
    return;
  }
  envelopeOf(points, begin, end, chartWidth, [&](std::size_t i) { out.push_back(&points[i]); });
}

void downsampleRange(const std::vector<const Point*>& points, std::size_t begin, std::size_t end,
                     int chartWidth, std::vector<const Point*>& out) {
  const auto bins = static_cast<std::size_t>(downsampleBins(chartWidth));
  if (end - begin <= bins) {
    out.insert(out.end(), points.begin() + static_cast<std::ptrdiff_t>(begin),
               points.begin() + static_cast<std::ptrdiff_t>(end));
    return;
  }
  envelopeOf(points, begin, end, chartWidth, [&](std::size_t i) { out.push_back(points[i]); });
}

bool DigestSeries(const std::vector<Point>& pts, SeriesDigest& out) {
  const std::size_t n = pts.size();
  if (n == 0 || n > UINT32_MAX || !std::isfinite(pts.front().X)) return false;
  out.chunks.assign((n + seriesChunk - 1) / seriesChunk, chunkExtremes{});
  // The first positive step met; NaN, which equals no step, until then. The
  // points of a sampled series step evenly, so most steps are counted here
  // and only the others go through the full survey.
  double common = std::numeric_limits<double>::quiet_NaN();
  std::size_t repeats = 0;
  bool backwards = false;
  // A y that is not finite (a run that diverged) is not drawn as a line, so
  // it must not be an extreme of a bin or of the range either: such a series
  // goes point by point. y - y is NaN exactly for NaN and the infinities.
  bool nonFiniteY = false;
  for (std::size_t c = 0; c < out.chunks.size(); ++c) {
    const std::size_t first = c * seriesChunk;
    const std::size_t last = std::min(n, first + seriesChunk);
    const std::size_t from = first == 0 ? 1 : first;  // the first point has no step
    // The extremes run in two lanes (every other point) so that each
    // comparison waits on the one two points back rather than the last.
    double loA = pts[first].Y, hiA = loA, loB = loA, hiB = loA;
    std::size_t loAtA = first, hiAtA = first, loAtB = first, hiAtB = first;
    nonFiniteY |= loA - loA != 0;
    // One tight loop without calls: the extremes, and the steps that are not
    // the common one noted for the survey below.
    std::size_t slow[seriesChunk];
    std::size_t slowCount = 0;
    double prevX = pts[from - 1].X;
    const StageLabel* prevStage = pts[from - 1].StageLabelOf();
    auto step = [&](std::size_t i, double& lo, std::size_t& loAt, double& hi, std::size_t& hiAt) {
      const Point& cur = pts[i];
      const double y = cur.Y;
      nonFiniteY |= y - y != 0;
      if (y < lo) {
        lo = y;
        loAt = i;
      }
      if (y > hi) {
        hi = y;
        hiAt = i;
      }
      const bool usual = cur.X - prevX == common && cur.StageLabelOf() == prevStage;
      slow[slowCount] = i;
      slowCount += usual ? 0 : 1;
      prevX = cur.X;
      prevStage = cur.StageLabelOf();
    };
    std::size_t i = from;
    for (; i + 1 < last; i += 2) {
      step(i, loA, loAtA, hiA, hiAtA);
      step(i + 1, loB, loAtB, hiB, hiAtB);
    }
    if (i < last) step(i, loA, loAtA, hiA, hiAtA);
    // The lanes together: the smaller value, and of equal ones the earlier
    // point, as one walk keeping the first of equal values finds.
    const bool lowB = loB < loA || (loB == loA && loAtB < loAtA);
    const bool highB = hiB > hiA || (hiB == hiA && hiAtB < hiAtA);
    repeats += (last - from) - slowCount;
    for (std::size_t k = 0; k < slowCount; ++k) {
      const Point& prev = pts[slow[k] - 1];
      const Point& cur = pts[slow[k]];
      if (!std::isfinite(cur.X)) return false;
      out.survey.Step(prev, cur);
      const double d = cur.X - prev.X;
      if (std::isnan(common) && d > 0) {
        // Steps of this chunk after the first positive one were all noted
        // as unusual; they go through Step, which counts them the same.
        common = d;
      }
      if (d < 0) backwards = true;
    }
    out.chunks[c] = chunkExtremes{lowB ? loB : loA, highB ? hiB : hiA,
                                  static_cast<std::uint32_t>(lowB ? loAtB : loAtA),
                                  static_cast<std::uint32_t>(highB ? hiAtB : hiAtA)};
  }
  if (nonFiniteY) return false;
  if (repeats > 0) out.survey.Repeat(common, repeats);
  // The running extremes over the chunks in order keep, like a walk over
  // the points, the first of equal values.
  out.minY = out.chunks.front().minY;
  out.maxY = out.chunks.front().maxY;
  for (const chunkExtremes& ch : out.chunks) {
    out.minY = std::min(out.minY, ch.minY);
    out.maxY = std::max(out.maxY, ch.maxY);
  }
  out.minX = pts.front().X;
  out.maxX = pts.back().X;
  if (backwards) {
    for (const Point& p : pts) {
      out.minX = std::min(out.minX, p.X);
      out.maxX = std::max(out.maxX, p.X);
    }
  }
  return true;
}

void downsampleRange(const std::vector<Point>& pts, const SeriesDigest& digest, std::size_t begin,
                     std::size_t end, int chartWidth, std::vector<const Point*>& out) {
  const auto bins = static_cast<std::size_t>(downsampleBins(chartWidth));
  const std::size_t n = end - begin;
  if (n <= bins) {
    for (std::size_t i = begin; i < end; ++i) out.push_back(&pts[i]);
    return;
  }
  for (std::size_t b = 0; b < bins; ++b) {
    const auto [start, stop] = binRange(b, bins, n);
    if (start >= stop) continue;
    const std::size_t from = begin + start;
    const std::size_t to = begin + stop;
    std::size_t minIdx = from;
    std::size_t maxIdx = from;
    double minY = pts[from].Y;
    double maxY = minY;
    auto visit = [&](double y, std::size_t loAt, double yHi, std::size_t hiAt) {
      if (y < minY) {
        minY = y;
        minIdx = loAt;
      }
      if (yHi > maxY) {
        maxY = yHi;
        maxIdx = hiAt;
      }
    };
    // Points up to a chunk boundary, whole chunks, then the points after
    // the last whole chunk: the same comparisons in the same order as a walk.
    std::size_t i = from + 1;
    for (; i < to && i % seriesChunk != 0; ++i) visit(pts[i].Y, i, pts[i].Y, i);
    for (; i + seriesChunk <= to; i += seriesChunk) {
      const chunkExtremes& ch = digest.chunks[i / seriesChunk];
      visit(ch.minY, ch.minAt, ch.maxY, ch.maxAt);
    }
    for (; i < to; ++i) visit(pts[i].Y, i, pts[i].Y, i);

    bool any = false;
    std::size_t previous = 0;
    for (const std::size_t idx : {from, minIdx, maxIdx, to - 1}) {
      if (any && idx == previous) continue;
      out.push_back(&pts[idx]);
      previous = idx;
      any = true;
    }
  }
}

}  // namespace orvik::monitor
