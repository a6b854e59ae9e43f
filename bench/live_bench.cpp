// What keeping every running job current costs: one tick of the dashboard
// (the pass, Update, a frame) over a home of 100 running jobs that each wrote
// 20 events a second since the last pass, beside the same tick over a home
// where one job runs and writes so.

#include <benchmark/benchmark.h>

#include <SQLiteCpp/Database.h>
#include <fmt/format.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench_homes.h"
#include "dashboard_tick.h"
#include "fixtures/state_home.h"
#include "monitor/model/commands.h"
#include "monitor/model/update.h"
#include "monitor/sources/querier.h"
#include "monitor/view/view.h"
#include "names.h"
#include "paired.h"

namespace orvik::bench {
namespace {

constexpr int listedJobs = 100;
constexpr std::int64_t historyPerJob = 2000;
// 20 events a second between two passes 250 ms apart.
constexpr int newPerPass = 5;

// A home of listedJobs jobs with a history each, `running` of them running,
// and a writer connection held open as the service holds it.
struct LiveHome {
  std::string dir;
  Config cfg;
  std::unique_ptr<SQLite::Database> writer;
  std::vector<std::string> running;
  std::int64_t nextSeq = historyPerJob + 1;
  monitor::Model m;
};

Status makeHome(LiveHome& h, const std::string& dir, int running) {
  h.dir = dir;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  testing::StateHome home(dir);
  if (Status s = home.CreateJobsDB(testing::JournalMode::WAL); !s) return s;
  std::vector<testing::JobRow> jobs;
  for (int i = 0; i < listedJobs; ++i) {
    const std::string id = fmt::format("job-{:03}", i);
    jobs.push_back(testing::MakeJob(id, i < running ? "running" : "completed"));
    if (i < running) h.running.push_back(id);
  }
  if (Status s = home.AddJobs(jobs); !s) return s;
  for (const testing::JobRow& j : jobs) {
    if (Status s = home.AddMetricEvents(*j.job_id, 1, historyPerJob); !s) return s;
  }
  h.cfg = DefaultConfig(dir);
  h.writer = std::make_unique<SQLite::Database>(h.cfg.DBPath, SQLite::OPEN_READWRITE);
  return Status();
}

// What each running job wrote since the last pass: metric events with a
// step, and a progress event among them.
void append(LiveHome& h) {
  std::vector<testing::EventRow> rows;
  for (const std::string& id : h.running) {
    for (int k = 0; k < newPerPass; ++k) {
      const std::int64_t seq = h.nextSeq + k;
      rows.push_back(
          k == 0 ? testing::MakeEvent(id, seq, "progress",
                                      fmt::format(R"({{"current":{},"total":1000000}})", seq))
                 : testing::MakeEvent(id, seq, "metric", MetricData(seq)));
    }
  }
  h.nextSeq += newPerPass;
  // One transaction of the writer's own, as the service commits a batch; a
  // write that fails would leave the two sides measuring a home at rest.
  if (Status s = testing::InsertEvents(*h.writer, rows); !s) {
    std::fprintf(stderr, "%s: %s\n", names::manyRunningJobs, s.error().message().c_str());
    std::exit(1);
  }
}

void start(LiveHome& h) {
  h.m = monitor::New(h.cfg, monitor::NewQuerier(h.cfg));
  h.m = monitor::Update(std::move(h.m), monitor::Msg(tui::WindowSizeMsg{250, 60})).first;
  for (int i = 0; i < 3; ++i) {
    append(h);
    tick(h.m);
  }
  // Every count measured first: the recount of the histories is paid once
  // at start, and would otherwise land in the first measured ticks.
  const auto counted = [&h] {
    return std::all_of(h.m.jobs.begin(), h.m.jobs.end(),
                       [](const monitor::JobSummary& j) { return j.EventCountKnown; });
  };
  for (int i = 0; i < 1000 && !counted(); ++i) tick(h.m);
}

void manyRunningJobs(benchmark::State& state) {
  LiveHome many, one;
  for (auto [h, running, name] :
       {std::tuple{&many, listedJobs, "live-100-running"}, std::tuple{&one, 1, "live-1-running"}}) {
    if (Status s = makeHome(*h, DataDir() + "/" + name, running); !s) {
      state.SkipWithError(s.error().message().c_str());
      return;
    }
    start(*h);
  }
  RunPaired(
      state, [&] { tick(many.m); }, [&] { tick(one.m); }, [&] { append(many); },
      [&] { append(one); });
}

void registerAll() {
  benchmark::RegisterBenchmark(names::manyRunningJobs, manyRunningJobs)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2);
}

const bool registered = (registerAll(), true);

}  // namespace
}  // namespace orvik::bench
