#pragma once
// Strict RFC 3339 date-time parsing ("2024-01-01T10:00:00.5Z",
// "2024-01-01T12:00:00+02:00"), as the job service writes its timestamps.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvik {

// An instant in UTC with nanosecond precision.
struct Instant {
  std::int64_t seconds = 0;  // since the Unix epoch
  std::int32_t nanos = 0;    // 0 .. 999'999'999

  std::chrono::system_clock::time_point TimePoint() const;
  friend bool operator==(const Instant&, const Instant&) = default;
};

// Parses "YYYY-MM-DDTHH:MM:SS[.f+](Z|±hh:mm)"; fraction digits past the ninth
// are dropped. Anything else, including an out-of-range field or a missing
// zone, gives nullopt.
std::optional<Instant> ParseRFC3339(std::string_view text);

// b − a in seconds: whole seconds plus the remaining (non-negative)
// nanoseconds / 1e9.
double SecondsBetween(const Instant& a, const Instant& b);

}  // namespace orvik
