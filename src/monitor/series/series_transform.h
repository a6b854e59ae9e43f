#pragma once
// How a chart may show a series other than as it is stored: smoothed by an
// exponential moving average, on a log-10 y axis, or over time instead of
// step. A transform is a pure function of the stored points and the mode;
// series_transform_cache.h keeps its result so a frame does not build it
// again while neither changed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "monitor/records/records.h"
#include "monitor/series/stored_series.h"

namespace orvik::monitor {

// What the x of a drawn point is: the step as stored, the seconds since the
// series' first point, or the wall-clock time (seconds since the epoch), both
// from the event time of each point.
enum class chartAxis : int { step = 0, sinceStart = 1, wallClock = 2 };
inline constexpr int chartAxisCount = 3;

// Smoothing levels: off, light, strong.
inline constexpr int smoothingLevels = 3;
// The weight of the running average at a smoothing level (0 for off).
double smoothingWeight(int level);

struct SeriesMode {
  int smoothing = 0;  // 0 .. smoothingLevels - 1
  chartAxis axis = chartAxis::step;
  bool log = false;
  // With every mode off the stored series is drawn as it is.
  bool Off() const { return smoothing == 0 && axis == chartAxis::step && !log; }
  friend bool operator==(const SeriesMode&, const SeriesMode&) = default;
};

// What a chart drew of a series for one x window and width, kept with the
// series so the next frame that draws the same reads it instead of thinning
// the series again: each line by its ends. The ends are copied rather than
// pointed to, so that drawing reads one short array instead of two points
// scattered over a long series.
class DrawnStrokes {
 public:
  struct Stroke {
    double x1, y1, x2, y2;
  };
  using Strokes = std::vector<Stroke>;
  std::shared_ptr<const Strokes> Find(double minX, double maxX, int width) const;
  void Keep(double minX, double maxX, int width, std::shared_ptr<const Strokes> strokes);

 private:
  mutable std::mutex mu_;
  double minX_ = 0, maxX_ = 0;
  int width_ = 0;
  std::shared_ptr<const Strokes> strokes_;
};

// A transformed series. Points keep their stamps and stages; only X and Y
// change.
struct TransformedSeries {
  // What the chart draws in the job's colour and what clicks and the
  // crosshair hit: smoothed while smoothing is on.
  StoredSeries shown;
  // The raw points on the same axes, drawn faint beneath: only while
  // smoothing is on.
  StoredSeries raw;
  // For each point of shown, its raw and shown value before the log, for
  // the title's readout.
  std::vector<double> rawValue;
  std::vector<double> shownValue;
  // Raw points a log axis cannot draw (y <= 0), and points that a time axis
  // leaves out for want of a readable event time.
  std::int64_t nonPositive = 0;
  std::int64_t untimed = 0;
  // The faint raw line as the last frame drew it.
  std::shared_ptr<DrawnStrokes> rawStrokes = std::make_shared<DrawnStrokes>();
};

// The exponential moving average of ys with weight w, debiased so the
// first values are not pulled towards 0, restarted at every segment start.
// A y that is not a number is passed through and leaves the average alone.
std::vector<double> SmoothPerSegment(const std::vector<double>& ys,
                                     const std::vector<std::size_t>& starts, double w);

// The points with X on the chosen axis; points without a readable event time
// are left out on a time axis and counted in untimed.
std::vector<Point> PointsOnAxis(const std::vector<Point>& points, chartAxis axis,
                                std::int64_t& untimed);

// The whole transform: axis, then segments on that axis, smoothing per
// segment, then the log. The digests of shown and raw are taken for
// gapFactor, as applyRefresh takes them for stored series.
TransformedSeries TransformSeries(const std::vector<Point>& points, const SeriesMode& mode,
                                  double gapFactor);

}  // namespace orvik::monitor
