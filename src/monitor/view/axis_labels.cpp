#include "monitor/view/axis_labels.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

#include "monitor/view/compact_fmt.h"

namespace orvik::monitor {

namespace {

// Below this window span clock labels carry seconds, or neighbouring labels
// would read the same.
constexpr double clockSecondsBelow = 600;

constexpr long long minute = 60;
constexpr long long hour = 60 * minute;
constexpr long long day = 24 * hour;
constexpr long long year = 365 * day;

// Labels sit at columns, not at round values: past these window spans they
// are rounded to whole minutes, then whole hours, so that they read "12m" and
// "1h05m" rather than "12m37s".
constexpr double minutesFrom = clockSecondsBelow;
constexpr double hoursFrom = 2 * day;

// Powers of ten up to this exponent read best in full.
constexpr double decadesInFull = 4;

// How far before the data's start (0) a label may fall and still read as the
// start: the automatic window's margin is a twentieth of the span.
constexpr double startMarginFrac = 0.1;

double roundedTo(double seconds, double unit) {
  return std::round(seconds / unit) * unit;
}

std::string sinceStartLabel(double v, double minX, double maxX) {
  const double span = maxX - minX;
  if (v < 0) {
    // No time before the first point: the margin reads as the start, and
    // labels of a window panned further back are left out.
    if (v < -span * startMarginFrac) return "";
    v = 0;
  }
  if (span >= hoursFrom) return durationLabel(roundedTo(v, hour));
  if (span >= minutesFrom) return durationLabel(roundedTo(v, minute));
  return durationLabel(v);
}

}  // namespace

std::string durationLabel(double seconds) {
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return "?";
  const std::string sign = seconds < -0.5 ? "-" : "";
  const auto s = static_cast<long long>(std::llround(std::fabs(seconds)));
  if (s < minute) return fmt::format("{}{}s", sign, s);
  if (s < hour) {
    if (s % minute == 0) return fmt::format("{}{}m", sign, s / minute);
    return fmt::format("{}{}m{:02}s", sign, s / minute, s % minute);
  }
  if (s < day) return fmt::format("{}{}h{:02}m", sign, s / hour, s % hour / minute);
  return fmt::format("{}{}d{:02}h", sign, s / day, s % day / hour);
}

std::string clockLabel(double epochSeconds, clockForm form) {
  if (!std::isfinite(epochSeconds) || std::fabs(epochSeconds) > 1e15) return "?";
  const auto t = static_cast<std::time_t>(std::floor(epochSeconds));
  std::tm utc{};
  if (gmtime_r(&t, &utc) == nullptr) return "?";
  if (form == clockForm::year) {
    return fmt::format("{}-{:02}-{:02}", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
  }
  if (form == clockForm::date) {
    return fmt::format("{:02}-{:02} {:02}:{:02}", utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                       utc.tm_min);
  }
  if (form == clockForm::seconds) {
    return fmt::format("{:02}:{:02}:{:02}", utc.tm_hour, utc.tm_min, utc.tm_sec);
  }
  return fmt::format("{:02}:{:02}", utc.tm_hour, utc.tm_min);
}

chartLabels labelsFor(const SeriesMode& mode, double minX, double maxX) {
  chartLabels out;
  switch (mode.axis) {
    case chartAxis::step:
      break;
    case chartAxis::sinceStart:
      out.x = [minX, maxX](double v) { return sinceStartLabel(v, minX, maxX); };
      break;
    case chartAxis::wallClock: {
      const double span = maxX - minX;
      const clockForm form = span > year                ? clockForm::year
                             : span > day               ? clockForm::date
                             : span < clockSecondsBelow ? clockForm::seconds
                                                        : clockForm::minutes;
      out.x = [form](double v) { return clockLabel(v, form); };
      break;
    }
  }
  if (mode.log) out.y = [](double v) { return compactFmt(std::pow(10.0, v)); };
  return out;
}

std::string decadeLabel(double k) {
  if (0 <= k && k <= decadesInFull) return fmt::format("{}", std::llround(std::pow(10.0, k)));
  return fmt::format("1e{}", std::llround(k));
}

std::vector<double> decadeTicks(double minY, double maxY, int h) {
  std::vector<double> out;
  if (!std::isfinite(minY) || !std::isfinite(maxY) || maxY - minY < 1) return out;
  const double first = std::ceil(minY);
  const double last = std::floor(maxY);
  // As many labels as the evenly spaced ones: one every h / 4 plot rows.
  const int rows = std::max(h - 2, 1);
  const int step = std::max(h / 4, 1);
  const double room = (rows + step - 1) / step;
  const double least = std::ceil((last - first + 1) / room);
  // Every 1, 2, 5, 10, 20, 50 ... decades: steps that read as round.
  double every = 1;
  for (double scale = 1; every < least; scale *= 10) {
    for (const double f : {1.0, 2.0, 5.0}) {
      every = f * scale;
      if (every >= least) break;
    }
  }
  for (double k = first; k <= last; ++k) {
    if (std::fmod(k, every) == 0) out.push_back(k);
  }
  return out;
}

void labelDecades(chartLabels& labels, double minY, double maxY, int h) {
  std::vector<double> ticks = decadeTicks(minY, maxY, h);
  if (ticks.empty()) return;
  labels.yTicks = std::move(ticks);
  labels.y = decadeLabel;
}

}  // namespace orvik::monitor
