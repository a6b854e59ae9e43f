// The mirror tail and the log tail of files of 1 GB beside the same reads of
// 1 MB files with the same last megabyte.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_homes.h"
#include "monitor/sources/log_tail.h"
#include "monitor/sources/mirrors.h"
#include "names.h"
#include "paired.h"

namespace orvik::bench {
namespace {

// The big file is 2^30 = 1 073 741 824 bytes and the small one 2^20 = 1 048 576 bytes, so the
// small file is exactly one last megabyte on its own.
constexpr std::int64_t oneGB = std::int64_t{1} << 30;
constexpr std::int64_t oneMB = std::int64_t{1} << 20;

// Both files are built once, before timing starts; RunPaired then times the two reads side by
// side, so a big-file read that costs more than the small one means the reader's cost grows with
// file size rather than with the tail.
void mirrorTail(benchmark::State& state) {
  const std::string big = SparseMirror(oneGB);
  const std::string small = SparseMirror(oneMB);
  auto read = [](const std::string& path) {
    // The malformed-line count is fresh for each read, and lastSeq 0 lets every event in the tail
    // window through.
    std::int64_t malformed = 0;
    benchmark::DoNotOptimize(monitor::readJSONLTail(path, 0, malformed));
  };
  RunPaired(
      state, [&] { read(big); }, [&] { read(small); });
}

void logTail(benchmark::State& state) {
  const std::string big = SparseLog(oneGB);
  const std::string small = SparseLog(oneMB);
  // The home path is never read here; the config only supplies the byte and line limits, so both
  // reads use the same ones.
  const Config cfg = DefaultConfig("/nonexistent-bench-home");
  auto read = [&cfg](const std::string& path) {
    benchmark::DoNotOptimize(monitor::ReadLogTail(path, cfg.LogTailBytes, cfg.LogTailLines));
  };
  RunPaired(
      state, [&] { read(big); }, [&] { read(small); });
}

void registerAll() {
  benchmark::RegisterBenchmark(names::mirrorTail, mirrorTail)
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(2);
  benchmark::RegisterBenchmark(names::logTail, logTail)->Unit(benchmark::kMicrosecond)->MinTime(2);
}

// The comma expression runs registerAll during static initialisation, before the benchmark
// library's main lists benchmarks.
const bool registered = (registerAll(), true);

}  // namespace
}  // namespace orvik::bench
