#pragma once
// How fast a running job moves: the samples of its step or progress over the
// last minute of writing, the rate they give, and when the progress ends at
// that rate.

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

namespace orvik::monitor {

struct PaceSample {
  std::chrono::system_clock::time_point At;
  double X = 0;
};

// The samples of one quantity, oldest first, no older than the window before
// the newest.
class PaceWindow {
 public:
  static constexpr std::chrono::seconds span{60};
  static constexpr std::size_t maxSamples = 256;

  // Adds a sample; one written before the newest is taken as written with it.
  void Add(std::chrono::system_clock::time_point at, double x);
  void Clear() { samples_.clear(); }
  bool empty() const { return samples_.empty(); }
  const PaceSample& newest() const { return samples_.back(); }

  // Units per second between the oldest and the newest sample of the
  // window; nullopt with fewer than two at distinct times, or when the
  // quantity went back (a restarted count says nothing of the pace).
  std::optional<double> Rate() const;

 private:
  std::deque<PaceSample> samples_;
};

// When a progress at `position` of `end`, last seen at `at`, gets there at
// `rate` units per second; nullopt when it is there already or does not move.
std::optional<std::chrono::system_clock::time_point> DoneAt(
    std::chrono::system_clock::time_point at, double position, double end,
    std::optional<double> rate);

}  // namespace orvik::monitor
