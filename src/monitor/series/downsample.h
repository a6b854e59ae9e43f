#pragma once
// Cutting a series into separately drawn segments, and thinning a segment to
// an envelope of at most four points per braille dot column.
//
// Each algorithm comes twice: over a list of points, and over a list of
// pointers into the model's series, which is what the chart panel draws from
// so that a frame never copies the points it only reads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "monitor/records/records.h"

namespace orvik::monitor {

// A chart character cell holds two braille dot columns.
inline constexpr int BrailleCellWidth = 2;

// Splits points into runs drawn as separate lines: a cut falls where the
// stage changes, where X goes backwards, or where the X step exceeds
// gapFactor times the typical step. The segments concatenate to the input.
std::vector<std::vector<Point>> SplitSegments(const std::vector<Point>& points, double gapFactor);

// The index where each segment of SplitSegments begins (the first is 0); no
// entries for no points.
std::vector<std::size_t> segmentStarts(const std::vector<Point>& points, double gapFactor);
std::vector<std::size_t> segmentStarts(const std::vector<const Point*>& points, double gapFactor);

// What segmentation needs to know about the steps between consecutive
// points, gathered one step at a time so that a caller's own walk over a
// series can feed it. In the usual case (few distinct steps, no stage change,
// no step back, no gap) it settles the typical step and the cuts without
// another walk or a sort.
class SegmentSurvey {
 public:
  // The next pair of consecutive points.
  void Step(const Point& prev, const Point& cur);
  // count more steps of exactly `step` (positive), each between two points
  // of one stage, after at least one such step went through Step.
  void Repeat(double step, std::size_t count);
  // The segment starts and the typical step of the points whose steps were
  // fed, in the same order.
  std::vector<std::size_t> Starts(const std::vector<Point>& points, double gapFactor);
  std::vector<std::size_t> Starts(const std::vector<const Point*>& points, double gapFactor);
  double Typical(const std::vector<Point>& points);
  double Typical(const std::vector<const Point*>& points);

 private:
  template <class Pts>
  std::vector<std::size_t> starts(const Pts& pts, double gapFactor);
  template <class Pts>
  double typical(const Pts& pts);

  // The distinct positive steps and how often each occurs, while they are
  // few; a series sampled at even intervals has one or two.
  static constexpr std::size_t maxDistinct = 8;
  std::array<std::pair<double, std::size_t>, maxDistinct> distinct_{};
  std::size_t distinctCount_ = 0;
  bool manyDistinct_ = false;
  std::size_t positive_ = 0;
  double largestStep_ = 0;  // over every step that is a number, not only positive ones
  bool anyStep_ = false;
  bool stageChangeOrBackStep_ = false;
};

// The lower median of the positive X steps, or 0 when there is none.
double typicalStep(const std::vector<Point>& points);
double typicalStep(const std::vector<const Point*>& points);

// The number of dot columns of a plotting area chartWidth cells wide (at
// least 1).
int downsampleBins(int chartWidth);

// True when the segment holds more points than thresholdFactor per dot
// column (a non-positive factor means 2).
bool shouldDownsample(const std::vector<Point>& points, int chartWidth, double thresholdFactor);
bool shouldDownsample(std::size_t count, int chartWidth, double thresholdFactor);

// The index range [start, end) of bin b of bins over n points.
std::pair<std::size_t, std::size_t> binRange(std::size_t b, std::size_t bins, std::size_t n);

// Thins points to the first, minimum, maximum and last point of each bin.
std::vector<Point> DownsampleSeries(const std::vector<Point>& points, int chartWidth);

// DownsampleSeries of points[begin, end), appended to out.
void downsampleRange(const std::vector<Point>& points, std::size_t begin, std::size_t end,
                     int chartWidth, std::vector<const Point*>& out);
void downsampleRange(const std::vector<const Point*>& points, std::size_t begin, std::size_t end,
                     int chartWidth, std::vector<const Point*>& out);

// The least and greatest y of one run of seriesChunk consecutive points,
// each at its first occurrence.
inline constexpr std::size_t seriesChunk = 16;
struct chunkExtremes {
  double minY = 0;
  double maxY = 0;
  std::uint32_t minAt = 0;
  std::uint32_t maxAt = 0;
};

// What one walk over a whole stored series gathers for drawing it: the x
// span, the y range, the step survey, and the extremes of every run of
// seriesChunk points, so that thinning any range of the series later reads
// only the ends of its bins instead of walking it again.
struct SeriesDigest {
  double minX = 0, maxX = 0;
  double minY = 0, maxY = 0;
  SegmentSurvey survey;
  std::vector<chunkExtremes> chunks;
};

// Digests a non-empty series. False when some x or some y is not finite:
// such a series needs the general, point-by-point walk.
bool DigestSeries(const std::vector<Point>& points, SeriesDigest& out);

// downsampleRange of a digested series: the same points, found through the
// chunk extremes.
void downsampleRange(const std::vector<Point>& points, const SeriesDigest& digest,
                     std::size_t begin, std::size_t end, int chartWidth,
                     std::vector<const Point*>& out);

// Appends points[first], points[minIdx], points[maxIdx], points[last] in that
// order, leaving out an index equal to the one appended just before it.
void appendEnvelope(std::vector<Point>& out, const std::vector<Point>& points, std::size_t first,
                    std::size_t minIdx, std::size_t maxIdx, std::size_t last);

}  // namespace orvik::monitor
