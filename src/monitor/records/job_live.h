#pragma once
// What the newest events of a running job say, read on every pass for every
// running job of the job database, whether or not anyone is looking at it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvik::monitor {

// The newest value of one series, and the seq of the event it came from.
struct LiveValue {
  double Value = 0;
  std::int64_t Seq = 0;
  friend bool operator==(const LiveValue&, const LiveValue&) = default;
};

struct JobLive {
  // The newest progress event's values, as the series store reads them.
  std::optional<LiveValue> Percent;
  std::optional<double> Current;
  std::optional<double> Total;
  // The newest value of each metric seen in the newest events, by name
  // ("progress.*" included), sorted by name; at most liveMetricCap entries.
  std::vector<std::pair<std::string, LiveValue>> Metrics;
  // The newest "_step" of a metric event.
  std::optional<double> Step;
  // When the newest metric event was written.
  std::optional<std::chrono::system_clock::time_point> MetricAt;
  // Steps per second over the last minute of writing, from "_step", else from
  // progress "current".
  std::optional<double> Rate;
  // When the progress reaches its total at the pace of the last minute.
  std::optional<std::chrono::system_clock::time_point> DoneAt;

  // The newest value of a metric, or nullptr.
  const LiveValue* metric(const std::string& name) const;

  friend bool operator==(const JobLive&, const JobLive&) = default;
};

// The metric values one job keeps at most.
inline constexpr std::size_t liveMetricCap = 32;

// A shared, never changed JobLive: a job whose newest events did not change
// hands the same one on from pass to pass, without a copy. Compares by value.
class LiveRef {
 public:
  LiveRef() = default;
  explicit LiveRef(std::shared_ptr<const JobLive> p) : p_(std::move(p)) {}
  const JobLive* get() const { return p_.get(); }
  const JobLive* operator->() const { return p_.get(); }
  const JobLive& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const LiveRef& a, const LiveRef& b) {
    return a.p_ == b.p_ || (a.p_ && b.p_ && *a.p_ == *b.p_);
  }

 private:
  std::shared_ptr<const JobLive> p_;
};

}  // namespace orvik::monitor
