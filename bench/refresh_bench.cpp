// The refresh pass over a database of 100 jobs and 1 000 000 events, beside
// the bare SQLite C API stepping the same statements and reading the same
// columns without building anything; and applyRefresh of the first pass.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <SQLiteCpp/Database.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_homes.h"
#include "monitor/model/update.h"
#include "monitor/sources/querier.h"
#include "monitor/sources/queries.h"
#include "names.h"
#include "paired.h"

namespace orvik::bench {
namespace {

using monitor::Querier;
using monitor::RefreshRequest;
using monitor::RefreshResult;

// The pass's two requests over the big home, and a writer connection held
// open as the job service holds it (so readers see the WAL database live).
struct PassSetup {
  Config cfg;
  std::unique_ptr<SQLite::Database> writer;
  std::shared_ptr<Querier> q;
  RefreshRequest first;   // the newest 5 000 events of each target are new
  RefreshRequest steady;  // nothing is new
};

const PassSetup& passSetup() {
  static const PassSetup setup = [] {
    PassSetup s;
    s.cfg = BigHome();
    s.writer = std::make_unique<SQLite::Database>(s.cfg.DBPath, SQLite::OPEN_READWRITE);
    s.writer->exec("SELECT count(*) FROM jobs");
    s.q = monitor::NewQuerier(s.cfg);
    RefreshResult jobs = s.q->Refresh(NoDeadline, RefreshRequest{});
    if (!jobs.JobsOK || jobs.Jobs.size() != static_cast<std::size_t>(bigJobs)) {
      std::fprintf(stderr, "refresh bench: the big home did not load\n");
      std::exit(1);
    }
    for (const std::string& id : BigTargets()) {
      s.first.Targets.push_back(id);
      s.first.LastSeq[id] = bigEventsPerJob - s.cfg.EventBatchLimit;
      s.steady.Targets.push_back(id);
      s.steady.LastSeq[id] = bigEventsPerJob;
    }
    s.first.KnownJobs = jobs.Jobs;
    s.steady.KnownJobs = jobs.Jobs;
    return s;
  }();
  return setup;
}

// The bare C API side: one read-only connection, statements prepared per
// pass as the pass prepares them, every column read where it lies.
class BareReader {
 public:
  explicit BareReader(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "refresh bench: cannot open %s\n", path.c_str());
      std::exit(1);
    }
  }
  ~BareReader() { sqlite3_close(db_); }

  // Steps the job list with a correlated count per job, as every pass once
  // read it (the least a pass that recounted every history would cost);
  // returns a sum over what it read.
  std::int64_t jobsWithCounts(std::int64_t limit) {
    return stepQuery(monitor::jobsSQL, limit) + stepQuery(monitor::jobsWithCountsSQL, limit);
  }

  std::int64_t events(const RefreshRequest& req, std::int64_t batch) {
    sqlite3_stmt* st = prepare(monitor::eventsSQL);
    std::int64_t sum = 0;
    for (const std::string& id : req.Targets) {
      sqlite3_reset(st);
      sqlite3_bind_text(st, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
      sqlite3_bind_int64(st, 2, req.LastSeq.at(id));
      sqlite3_bind_int64(st, 3, batch);
      sum += stepAll(st);
    }
    sqlite3_finalize(st);
    return sum;
  }

 private:
  std::int64_t stepQuery(const char* sql, std::int64_t limit) {
    sqlite3_stmt* st = prepare(sql);
    sqlite3_bind_int64(st, 1, limit);
    std::int64_t sum = stepAll(st);
    sqlite3_finalize(st);
    return sum;
  }

  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "refresh bench: %s\n", sqlite3_errmsg(db_));
      std::exit(1);
    }
    return st;
  }

  static std::int64_t stepAll(sqlite3_stmt* st) {
    std::int64_t sum = 0;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int i = 0; i < n; ++i) {
        if (sqlite3_column_type(st, i) == SQLITE_INTEGER) {
          sum += sqlite3_column_int64(st, i);
        } else {
          const unsigned char* text = sqlite3_column_text(st, i);
          sum += sqlite3_column_bytes(st, i) + (text != nullptr ? text[0] : 0);
        }
      }
    }
    return sum;
  }

  sqlite3* db_ = nullptr;
};

void firstPass(benchmark::State& state) {
  const PassSetup& s = passSetup();
  BareReader bare(s.cfg.DBPath);
  RunPaired(
      state, [&] { benchmark::DoNotOptimize(s.q->Refresh(NoDeadline, s.first)); },
      [&] {
        benchmark::DoNotOptimize(bare.jobsWithCounts(s.cfg.JobLimit) +
                                 bare.events(s.first, s.cfg.EventBatchLimit));
      });
}

// The event reads of the first pass alone: stepping, decoding the data,
// building the series, beside stepping the same rows.
void firstPassEvents(benchmark::State& state) {
  const PassSetup& s = passSetup();
  auto db = s.q->open(NoDeadline);
  if (!db) {
    state.SkipWithError(db.error().message().c_str());
    return;
  }
  BareReader bare(s.cfg.DBPath);
  RunPaired(
      state,
      [&] {
        RefreshResult res;
        benchmark::DoNotOptimize(s.q->loadEvents(NoDeadline, **db, s.first, res));
        benchmark::DoNotOptimize(res);
      },
      [&] { benchmark::DoNotOptimize(bare.events(s.first, s.cfg.EventBatchLimit)); });
}

void steadyPass(benchmark::State& state) {
  const PassSetup& s = passSetup();
  BareReader bare(s.cfg.DBPath);
  RunPaired(
      state, [&] { benchmark::DoNotOptimize(s.q->Refresh(NoDeadline, s.steady)); },
      [&] { benchmark::DoNotOptimize(bare.jobsWithCounts(s.cfg.JobLimit)); });
}

// applyRefresh as the runtime runs it: the model moves in, the message is
// handed over, the changed model comes out. Copying the result for the next
// iteration and freeing the models are left out of the figure.
void applyFirstPass(benchmark::State& state) {
  const PassSetup& s = passSetup();
  const RefreshResult res = s.q->Refresh(NoDeadline, s.first);
  const monitor::Model base = monitor::New(s.cfg, s.q);
  std::vector<double> times;
  for (auto _ : state) {
    monitor::Model m = base;
    monitor::refreshMsg msg{m.gen, res};
    const double t0 = threadCPUNanos();
    auto out = monitor::Update(std::move(m), monitor::Msg(std::move(msg)));
    times.push_back(threadCPUNanos() - t0);
    benchmark::DoNotOptimize(out);
  }
  state.counters["ms"] = median(times) / 1e6;
}

void registerAll() {
  using Fn = void (*)(benchmark::State&);
  for (auto [name, fn] : {std::pair<const char*, Fn>{names::firstPass, firstPass},
                          {names::firstPassEvents, firstPassEvents},
                          {names::steadyPass, steadyPass}}) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->MinTime(3);
  }
  benchmark::RegisterBenchmark(names::applyFirstPass, applyFirstPass)
      ->Unit(benchmark::kMillisecond);
}

const bool registered = (registerAll(), true);

}  // namespace
}  // namespace orvik::bench
