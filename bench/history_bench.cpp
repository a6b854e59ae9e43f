// A series ten million points long, its past thinned: a frame of the model
// whose every series carries such a past beside the same frame without it,
// and the heap a thinned past takes, measured by malloc's own count.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "model_builder.h"
#include "monitor/series/stored_series.h"
#include "monitor/view/view.h"
#include "names.h"
#include "paired.h"

namespace orvik::bench {
namespace {

constexpr std::int64_t runLength = 10'000'000;
constexpr std::int64_t keptPoints = 20000;

// The first `count` points of a long run, at x = first, first + 1, ...,
// appended in large batches as a long catch-up would bring them.
monitor::StoredSeries longPast(std::int64_t count, double first) {
  monitor::StoredSeries s;
  const monitor::StampRef stamp = monitor::PointStamp::Make(1, "e", "", monitor::StageRef());
  std::vector<monitor::Point> batch;
  for (std::int64_t i = 0; i < count; ++i) {
    const double x = first + static_cast<double>(i);
    batch.emplace_back(stamp, x, 0.5 + 9.5 * std::exp(-static_cast<double>(i) / 1e5));
    if (batch.size() == 100000 || i + 1 == count) {
      s.Append(std::move(batch), keptPoints, 8);
      batch.clear();
    }
  }
  return s;
}

double heapInUse() {
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<double>(mi.uordblks + mi.hblkhd);
}

void thinnedFrame(benchmark::State& state) {
  FixedClock plainClock, thinnedClock;
  ModelShape shape;
  shape.eventsPerJob = keptPoints;
  const monitor::Model plain = BuildModel(shape, plainClock);
  monitor::Model thinned = BuildModel(shape, thinnedClock);
  // Every series gains the same thinned past before its kept points.
  const monitor::StoredSeries past = longPast(runLength - keptPoints, -(runLength - keptPoints));
  for (auto& [key, series] : thinned.points) {
    monitor::StoredSeries whole = past;
    std::vector<monitor::Point> kept = series.Points();
    whole.Append(std::move(kept), keptPoints, thinned.cfg.GapFactor);
    series = std::move(whole);
  }
  RunPaired(
      state, [&] { benchmark::DoNotOptimize(monitor::DrawFrame(thinned)); },
      [&] { benchmark::DoNotOptimize(monitor::DrawFrame(plain)); });
}

// The heap of a series ten million points long less that of one of its kept
// points alone: what its thinned past costs.
void historyMemory(benchmark::State& state) {
  double pastBytes = 0, wholeBytes = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const double heap0 = heapInUse();
    monitor::StoredSeries whole = longPast(runLength, 0);
    malloc_trim(0);
    const double heap1 = heapInUse();
    monitor::StoredSeries kept = longPast(keptPoints, 0);
    malloc_trim(0);
    const double heap2 = heapInUse();
    wholeBytes = heap1 - heap0;
    pastBytes = wholeBytes - (heap2 - heap1);
    benchmark::DoNotOptimize(whole);
    benchmark::DoNotOptimize(kept);
  }
  state.counters["history_kib"] = pastBytes / 1024;
  state.counters["series_kib"] = wholeBytes / 1024;
}

const bool registered = (benchmark::RegisterBenchmark(names::thinnedFrame, thinnedFrame)
                             ->Iterations(20)
                             ->Unit(benchmark::kMillisecond),
                         benchmark::RegisterBenchmark(names::historyMemory, historyMemory)
                             ->Iterations(1)
                             ->Unit(benchmark::kMillisecond),
                         true);

}  // namespace
}  // namespace orvik::bench
