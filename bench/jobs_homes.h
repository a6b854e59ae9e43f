#pragma once
// The homes that measure what the job list costs: a long history of jobs,
// a service that keeps starting jobs, and values of hundreds of megabytes.

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "base/result.h"
#include "config/config.h"

namespace orvik::bench {

// Jobs in the home of MakeJobsHome.
inline constexpr std::int64_t manyJobs = 100000;

// A home in `home` of manyJobs completed and failed jobs, each updated a
// second after the one before, and one running job, "live-job", newer than
// all, with 3 000 metric events; written by SQL alone. Without `indexed`
// the fixture's index on (status, updated_at) is dropped.
Status MakeJobsHome(const std::string& home, bool indexed);

// A home in `home` of `done` completed and failed jobs as in MakeJobsHome
// (with the index) and `running` running jobs, "live-job-1" and on, newer
// than all, each with 3 000 metric events; nothing in it changes after.
Status MakeRunningJobsHome(const std::string& home, std::int64_t done, std::int64_t running);

// Starts a running job in dbPath every `every` and completes the one it
// started before, as a busy service does, until the process is stopped;
// returns only on failure.
Status StartJobs(const std::string& dbPath, std::chrono::milliseconds every);

// Two homes of the same 150 jobs, one of them running with events, built
// once into the bench data directory: the second holds a run_json of
// 250 000 000 bytes in the running job (listed) and in the oldest job (left
// out of the list).
std::pair<Config, Config> HugeValueHomes();

}  // namespace orvik::bench
