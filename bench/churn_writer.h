#pragma once
// A job service that never stops starting jobs, for the soaks: by default a
// running job every 250 ms, each with 3 000 metric events of three metrics
// (bench/soak.sh); bench/churn_soak.sh starts one every 200 ms with 200
// events and lets only the newest three run.

#include <chrono>
#include <cstdint>
#include <string>

#include "base/result.h"

namespace orvik::bench {

struct ChurnRate {
  std::chrono::milliseconds every{250};
  std::int64_t eventsPerJob = 3000;
  // Jobs beyond the newest `kept` are deleted with their events, as a
  // service that prunes its history does (0: none is).
  std::int64_t kept = 200;
  // Jobs beyond the newest `running` are marked completed (0: all run on).
  std::int64_t running = 0;
};

// Creates the state home and writes to it until the process is stopped;
// returns only on failure.
Status RunChurnWriter(const std::string& home, const ChurnRate& rate = {});

}  // namespace orvik::bench
