// Memory of a model at the caps: 8 jobs × 10 metrics × 20 000 points, filled
// through the series store and Update by 25 000 events per job, so that every
// series has been trimmed. Counted twice: the heap bytes in use (malloc's own
// count, chunk overhead included) and the growth of the resident set, each
// divided by the number of stored points.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "model_builder.h"
#include "names.h"

namespace orvik::bench {
namespace {

double heapInUse() {
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<double>(mi.uordblks + mi.hblkhd);
}

double residentBytes() {
  std::ifstream in("/proc/self/statm");
  long size = 0, resident = 0;
  in >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void memoryPerPoint(benchmark::State& state) {
  ModelShape shape;
  shape.jobs = 8;
  shape.charted = 8;
  shape.metrics = 10;
  shape.eventsPerJob = 25000;
  double perPoint = 0, rssPerPoint = 0, points = 0, perEvent = 0, events = 0;
  for (auto _ : state) {
    // Freed memory from earlier benchmarks would hide growth of the
    // resident set; give it back first.
    malloc_trim(0);
    const double heap0 = heapInUse();
    const double rss0 = residentBytes();
    FixedClock clock;
    monitor::Model m = BuildModel(shape, clock);
    malloc_trim(0);
    const double heap1 = heapInUse();
    const double rss1 = residentBytes();
    points = 0;
    for (const auto& [key, pts] : m.points) points += static_cast<double>(pts.size());
    perPoint = (heap1 - heap0) / points;
    rssPerPoint = (rss1 - rss0) / points;
    // The events' share, for the memory bound the README states.
    events = 0;
    for (const auto& [id, evs] : m.events) events += static_cast<double>(evs.size());
    m.events = {};
    malloc_trim(0);
    perEvent = (heap1 - heapInUse()) / events;
    benchmark::DoNotOptimize(m);
  }
  state.counters["points"] = points;
  state.counters["events"] = events;
  state.counters["bytes_per_event"] = perEvent;
  state.counters["bytes_per_point"] = perPoint;
  state.counters["rss_bytes_per_point"] = rssPerPoint;
}

const bool registered = (benchmark::RegisterBenchmark(names::memoryPerPoint, memoryPerPoint)
                             ->Iterations(1)
                             ->Unit(benchmark::kMillisecond),
                         true);

}  // namespace
}  // namespace orvik::bench
