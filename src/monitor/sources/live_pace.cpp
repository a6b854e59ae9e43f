/*
 * Holds a sliding window of timed samples, at most maxSamples and none older than span before the
 * newest. Rate is taken from the window's two ends, and DoneAt turns that rate into a finish time.
 */
#include "monitor/sources/live_pace.h"

#include <cmath>

namespace orvik::monitor {

void PaceWindow::Add(std::chrono::system_clock::time_point at, double x) {
  // Clamping a late stamp to the newest keeps the deque ordered by time, so the trim below only
  // needs to check the front.
  if (!samples_.empty() && at < samples_.back().At) at = samples_.back().At;
  samples_.push_back({at, x});
  while (samples_.size() > maxSamples || samples_.front().At < at - span) samples_.pop_front();
}

std::optional<double> PaceWindow::Rate() const {
  if (samples_.size() < 2) return std::nullopt;
  const PaceSample& a = samples_.front();
  const PaceSample& b = samples_.back();
  const double seconds = std::chrono::duration<double>(b.At - a.At).count();
  if (!(seconds > 0) || b.X < a.X) return std::nullopt;
  const double rate = (b.X - a.X) / seconds;
  return std::isfinite(rate) ? std::optional<double>(rate) : std::nullopt;
}

std::optional<std::chrono::system_clock::time_point> DoneAt(
    std::chrono::system_clock::time_point at, double position, double end,
    std::optional<double> rate) {
  if (!rate || !(*rate > 0) || !(end > position)) return std::nullopt;
  const double seconds = (end - position) / *rate;
  // Past a year an estimate says nothing, and the duration could overflow.
  if (!(seconds < 366.0 * 24 * 3600)) return std::nullopt;
  return at + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                  std::chrono::duration<double>(seconds));
}

}  // namespace orvik::monitor
