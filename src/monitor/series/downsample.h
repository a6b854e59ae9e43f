#pragma once
// Cutting a series into separately drawn segments, and thinning a segment to
// an envelope of at most four points per braille dot column.

#include <cstddef>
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

// The lower median of the positive X steps, or 0 when there is none.
double typicalStep(const std::vector<Point>& points);

// The number of dot columns of a plotting area chartWidth cells wide (at
// least 1).
int downsampleBins(int chartWidth);

// True when the segment holds more points than thresholdFactor per dot
// column (a non-positive factor means 2).
bool shouldDownsample(const std::vector<Point>& points, int chartWidth, double thresholdFactor);

// The index range [start, end) of bin b of bins over n points.
std::pair<std::size_t, std::size_t> binRange(std::size_t b, std::size_t bins, std::size_t n);

// Thins points to the first, minimum, maximum and last point of each bin.
std::vector<Point> DownsampleSeries(const std::vector<Point>& points, int chartWidth);

// Appends points[first], points[minIdx], points[maxIdx], points[last] in that
// order, leaving out an index equal to the one appended just before it.
void appendEnvelope(std::vector<Point>& out, const std::vector<Point>& points, std::size_t first,
                    std::size_t minIdx, std::size_t maxIdx, std::size_t last);

}  // namespace orvik::monitor
