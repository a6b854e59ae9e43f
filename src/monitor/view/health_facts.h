#pragma once
// A running job's health at a glance, from its live record: how fast it
// moves, when its progress ends at that pace, and how old its newest metric
// is. Each fact is shown only where it is known.

#include <chrono>
#include <optional>
#include <string>

#include "monitor/records/records.h"

namespace orvik::monitor {

struct HealthFacts {
  std::optional<std::string> rate;  // "2.5/s"
  std::optional<std::string> eta;   // "4m10s"
  std::optional<std::string> age;   // of the newest metric, "0m03s"
  bool any() const { return rate || eta || age; }
};

HealthFacts healthFacts(const JobSummary& job, std::chrono::system_clock::time_point now);

// "rate 2.5/s · eta 4m10s · metric 0m03s ago", the known facts only; "" when
// none is known.
std::string healthLine(const HealthFacts& f);

// The same in short, for a list row: "2.5/s eta 4m10s age 0m03s".
std::string healthShort(const HealthFacts& f);

}  // namespace orvik::monitor
