#include "monitor/view/axis_labels.h"

#include <fmt/format.h>

#include <cmath>
#include <ctime>

#include "monitor/view/compact_fmt.h"

namespace orvik::monitor {

namespace {

// Below this window span clock labels carry seconds, or neighbouring labels
// would read the same.
constexpr double clockSecondsBelow = 600;

constexpr long long minute = 60;
constexpr long long hour = 60 * minute;
constexpr long long day = 24 * hour;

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

std::string clockLabel(double epochSeconds, bool withSeconds) {
  if (!std::isfinite(epochSeconds) || std::fabs(epochSeconds) > 1e15) return "?";
  const auto t = static_cast<std::time_t>(std::floor(epochSeconds));
  std::tm utc{};
  if (gmtime_r(&t, &utc) == nullptr) return "?";
  if (withSeconds) {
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
      out.x = [](double v) { return durationLabel(v); };
      break;
    case chartAxis::wallClock: {
      const bool withSeconds = maxX - minX < clockSecondsBelow;
      out.x = [withSeconds](double v) { return clockLabel(v, withSeconds); };
      break;
    }
  }
  if (mode.log) out.y = [](double v) { return compactFmt(std::pow(10.0, v)); };
  return out;
}

}  // namespace orvik::monitor
