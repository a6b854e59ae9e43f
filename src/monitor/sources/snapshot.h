#pragma once
// The serving mode's snapshot for scripts: one JSON line per job of every
// home (status, progress, health facts, newest metric values), and one per
// home that could not be read, saying why.

#include <chrono>
#include <string>
#include <string_view>

#include "monitor/records/records.h"

namespace orvik::monitor {

// The line of one job (no line feed). `home` is the home's short name;
// the job's id is the one its own home gave it. Times are seconds since the
// epoch, measured against `now` where a fact is an age.
std::string SnapshotJobLine(const JobSummary& job, std::string_view home, std::string_view id,
                            std::chrono::system_clock::time_point now);

// {"home": ..., "problem": ...}
std::string SnapshotProblemLine(const HomeStatus& home);

}  // namespace orvik::monitor
