// A pass over a home with two values of 250 MB, one in a listed job and one
// in a job the list leaves out, beside the same pass over the same home
// without them. Before every pair of passes a writer appends an event to
// the running job of each home, as a service does, so that neither pass can
// keep the list of the one before.

#include <benchmark/benchmark.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "fixtures/state_home.h"
#include "jobs_homes.h"
#include "monitor/sources/querier.h"
#include "names.h"
#include "paired.h"

namespace orvik::bench {
namespace {

// A home with its writer and its Querier.
struct Side {
  explicit Side(const Config& home)
      : cfg(home),
        writer(std::make_unique<SQLite::Database>(cfg.DBPath, SQLite::OPEN_READWRITE)),
        q(monitor::NewQuerier(cfg)) {}

  // The next seq of the running job: the homes are kept between runs, and
  // every run appends to them.
  std::int64_t nextSeq() {
    SQLite::Statement st(*writer, "SELECT ifnull(MAX(seq), 0) + 1 FROM events");
    st.executeStep();
    return st.getColumn(0).getInt64();
  }

  void append(std::int64_t seq) {
    SQLite::Statement st(*writer,
                         "INSERT INTO events (event_id, job_id, seq, type, level, data_json, "
                         "source, created_at) VALUES (?1, 'live-job', ?2, 'metric', 'info', "
                         "'{\"loss\":0.5}', 'worker', '2024-01-01T11:00:00Z')");
    st.bind(1, "bench-" + std::to_string(seq));
    st.bind(2, static_cast<int64_t>(seq));
    st.exec();
  }

  bool pass() {
    const monitor::RefreshResult res = q->Refresh(NoDeadline, monitor::RefreshRequest{});
    return res.JobsOK && !res.Stale && !res.Fallback;
  }

  Config cfg;
  std::unique_ptr<SQLite::Database> writer;
  std::shared_ptr<monitor::Querier> q;
};

void hugeValuePass(benchmark::State& state) {
  const auto [plainHome, hugeHome] = HugeValueHomes();
  Side plain(plainHome);
  Side huge(hugeHome);
  if (!plain.pass() || !huge.pass()) {
    state.SkipWithError("a pass over the homes failed");
    return;
  }
  std::vector<double> ratios, hugeTimes, plainTimes;
  std::int64_t seq = std::max(plain.nextSeq(), huge.nextSeq());
  bool hugeFirst = true;
  bool ok = true;
  for (auto _ : state) {
    plain.append(seq);
    huge.append(seq);
    ++seq;
    double th = 0, tp = 0;
    for (int k = 0; k < 2; ++k) {
      const bool runHuge = (k == 0) == hugeFirst;
      const double t0 = threadCPUNanos();
      ok = (runHuge ? huge.pass() : plain.pass()) && ok;
      (runHuge ? th : tp) = threadCPUNanos() - t0;
    }
    hugeFirst = !hugeFirst;
    hugeTimes.push_back(th);
    plainTimes.push_back(tp);
    if (tp > 0) ratios.push_back(th / tp);
  }
  if (!ok) state.SkipWithError("a pass failed");
  state.counters["ratio"] = median(ratios);
  state.counters["a_ms"] = median(hugeTimes) / 1e6;
  state.counters["b_ms"] = median(plainTimes) / 1e6;
}

const bool registered = [] {
  benchmark::RegisterBenchmark(names::hugeValuePass, hugeValuePass)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2);
  return true;
}();

}  // namespace
}  // namespace orvik::bench
