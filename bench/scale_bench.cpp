// Cost that must follow what changed, not the size of the history: a steady
// pass over ten million events beside one over ten thousand with the same
// jobs and targets, and the catch-up of a job with a million events.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "bench_homes.h"
#include "monitor/model/update.h"
#include "monitor/sources/querier.h"
#include "names.h"
#include "paired.h"

namespace orvik::bench {
namespace {

using monitor::Querier;
using monitor::RefreshRequest;
using monitor::RefreshResult;

constexpr std::int64_t hugePerJob = 100000;  // 10 000 000 events
constexpr std::int64_t smallPerJob = 100;    // 10 000 events
constexpr std::int64_t longHistory = 1000000;

// A querier that has counted every job and a request with nothing new, as a
// monitor has them after its first seconds over the home.
struct SteadySetup {
  std::shared_ptr<Querier> q;
  RefreshRequest steady;
};

SteadySetup steadyOver(const Config& cfg, std::int64_t perJob) {
  SteadySetup s;
  s.q = monitor::NewQuerier(cfg);
  RefreshResult res;
  for (int i = 0; i < 1000; ++i) {
    res = s.q->Refresh(NoDeadline, RefreshRequest{});
    bool counted = res.JobsOK;
    for (const auto& j : res.Jobs) counted = counted && j.EventCountKnown;
    if (counted) break;
  }
  for (const std::string& id : BigTargets()) {
    s.steady.Targets.push_back(id);
    s.steady.LastSeq[id] = perJob;
  }
  s.steady.KnownJobs = res.Jobs;
  return s;
}

void steadyHugeVsSmall(benchmark::State& state) {
  static const SteadySetup huge = steadyOver(ScaleHome(hugePerJob), hugePerJob);
  static const SteadySetup small = steadyOver(ScaleHome(smallPerJob), smallPerJob);
  RunPaired(
      state, [&] { benchmark::DoNotOptimize(huge.q->Refresh(NoDeadline, huge.steady)); },
      [&] { benchmark::DoNotOptimize(small.q->Refresh(NoDeadline, small.steady)); });
}

// The refresh chain from start-up to the newest point of a job with a
// million events: each pass under the real deadline, applied to the model,
// the next one started at once while a backlog remains.
void catchUp(benchmark::State& state) {
  const Config cfg = LongHistoryHome(longHistory);
  for (auto _ : state) {
    auto q = monitor::NewQuerier(cfg);
    monitor::Model m = monitor::New(cfg, q);
    const auto start = std::chrono::steady_clock::now();
    int passes = 0;
    bool more = true;
    while (more && passes < 10000) {
      RefreshRequest req{monitor::loadTargets(m), monitor::lastSeqSnapshot(m),
                         monitor::jobsSnapshot(m)};
      if (req.Targets.empty() && !m.jobs.empty()) break;
      RefreshResult res = q->Refresh(std::chrono::steady_clock::now() + cfg.QueryTimeout, req);
      ++passes;
      more = res.More || !res.JobsOK || req.Targets.empty();
      const std::int64_t gen = m.gen;
      auto [next, cmd] =
          monitor::Update(std::move(m), monitor::Msg(monitor::refreshMsg{gen, std::move(res)}));
      m = std::move(next);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["seconds"] = seconds;
    state.counters["passes"] = passes;
    state.counters["newest_seq"] = static_cast<double>(m.lastSeq["job-000"]);
  }
}

void registerAll() {
  benchmark::RegisterBenchmark(names::steadyHugeVsSmall, steadyHugeVsSmall)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(3);
  benchmark::RegisterBenchmark(names::catchUp, catchUp)->Unit(benchmark::kSecond)->Iterations(1);
}

const bool registered = (registerAll(), true);

}  // namespace
}  // namespace orvik::bench
