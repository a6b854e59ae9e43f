#pragma once
// The state homes and files the benchmarks read. Generating the large job
// database takes many seconds, so each home is built once into the bench
// data directory of the build and reused by later runs; a marker file written
// last tells a complete home from one whose generation was cut short.

#include <cstdint>
#include <string>
#include <vector>

#include "config/config.h"
#include "monitor/records/records.h"

namespace orvik::bench {

// The shape of the large home: 100 jobs with 10 000 events each, the events
// of all jobs interleaved as a service running them side by side writes them.
inline constexpr int bigJobs = 100;
inline constexpr std::int64_t bigEventsPerJob = 10000;
inline constexpr int bigTargets = 8;

// Where generated homes and files live: ORVIK_BENCH_DATA, else the directory
// compiled in (inside the build directory).
std::string DataDir();

// The home of 100 jobs and 1 000 000 events. Every event is a "metric" event
// with three numeric keys, "_step" and "stage". Jobs "job-000" to "job-007"
// are running, the rest completed.
Config BigHome();

// The ids of the jobs a pass over BigHome targets, sorted.
std::vector<std::string> BigTargets();

// A home with one running job holding a few thousand metric events, for the
// idle measurement of the real program.
Status MakeIdleHome(const std::string& home);

// Opens the database read-write and reads from it, as the job service does,
// then waits until the process is stopped; returns only on failure.
Status HoldDatabase(const std::string& dbPath);

// A log file of `size` bytes whose last megabyte is text lines; everything
// before is a hole, so a gigabyte costs no disk.
std::string SparseLog(std::int64_t size);
// An event mirror of `size` bytes whose last megabyte is event lines of job
// "job-000"; everything before is a hole.
std::string SparseMirror(std::int64_t size);

// One event's data text as the generated homes store it.
std::string MetricData(std::int64_t seq);

}  // namespace orvik::bench
