// Several homes in one dashboard: a steady pass over sixteen homes of the
// demo's size beside one over a home that holds all their jobs, and what an
// idle refresh of one home costs on the serving protocol's line, each way.

#include <benchmark/benchmark.h>

#include <SQLiteCpp/Database.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_homes.h"
#include "monitor/sources/fleet.h"
#include "monitor/sources/querier.h"
#include "monitor/sources/serve_session.h"
#include "monitor/sources/wire.h"
#include "names.h"
#include "paired.h"

namespace orvik::bench {
namespace {

using monitor::RefreshRequest;
using monitor::RefreshResult;

// A data access and the request of a monitor that listed its jobs once, and
// a writer connection held open on each home as its job service holds it
// (so readers see the WAL databases live and keep their connections).
struct Steady {
  std::vector<std::unique_ptr<SQLite::Database>> writers;
  std::shared_ptr<monitor::DataAccess> data;
  RefreshRequest req;
};

std::unique_ptr<SQLite::Database> holdOpen(const Config& cfg) {
  auto db = std::make_unique<SQLite::Database>(cfg.DBPath, SQLite::OPEN_READWRITE);
  db->exec("SELECT count(*) FROM jobs");
  return db;
}

Steady steadyOver(std::vector<std::unique_ptr<SQLite::Database>> writers,
                  std::shared_ptr<monitor::DataAccess> data, std::size_t jobs) {
  Steady s{std::move(writers), std::move(data), {}};
  const RefreshResult first = s.data->Refresh(NoDeadline, RefreshRequest{});
  if (!first.JobsOK || first.Jobs.size() != jobs) {
    std::fprintf(stderr, "fleet bench: %zu jobs listed, %zu expected\n", first.Jobs.size(), jobs);
    std::exit(1);
  }
  s.req.KnownJobs = first.Jobs;
  return s;
}

void fleetVsOneHome(benchmark::State& state) {
  static const Steady fleet = [] {
    std::vector<monitor::FleetHome> homes;
    std::vector<std::unique_ptr<SQLite::Database>> writers;
    for (int i = 0; i < fleetParts; ++i) {
      const Config cfg = FleetPartHome(i);
      writers.push_back(holdOpen(cfg));
      // The home's name is its directory's, as --home would give it.
      homes.push_back(monitor::FleetHome{cfg.Home.substr(cfg.Home.rfind('/') + 1),
                                         monitor::NewQuerier(cfg), cfg, nullptr});
    }
    return steadyOver(std::move(writers), std::make_shared<monitor::Fleet>(std::move(homes)),
                      std::size_t{fleetParts} * fleetPartJobs);
  }();
  static const Steady whole = [] {
    const Config cfg = FleetWholeHome();
    std::vector<std::unique_ptr<SQLite::Database>> writers;
    writers.push_back(holdOpen(cfg));
    return steadyOver(std::move(writers), monitor::NewQuerier(cfg),
                      std::size_t{fleetParts} * fleetPartJobs);
  }();
  RunPaired(
      state, [&] { benchmark::DoNotOptimize(fleet.data->Refresh(NoDeadline, fleet.req)); },
      [&] { benchmark::DoNotOptimize(whole.data->Refresh(NoDeadline, whole.req)); });
}

void idleRefreshBytes(benchmark::State& state) {
  const Config cfg = FleetPartHome(0);
  auto q = monitor::NewQuerier(cfg);
  monitor::ServeSession session(*q, Version, cfg.QueryTimeout, cfg);
  session.Answer(
      monitor::wire::encodeHello(monitor::wire::Hello{monitor::wire::protocolVersion, Version}));
  monitor::wire::Request req;
  std::size_t requestBytes = 0;
  std::size_t replyBytes = 0;
  for (auto _ : state) {
    // The first reply lists the jobs; the ones after it are idle.
    for (int pass = 0; pass < 2; ++pass) {
      ++req.ID;
      const std::string line = monitor::wire::encodeRequest(req);
      requestBytes = line.size() + 1;
      replyBytes = session.Answer(line).size() + 1;
    }
  }
  state.counters["request_bytes"] = static_cast<double>(requestBytes);
  state.counters["reply_bytes"] = static_cast<double>(replyBytes);
}

void registerAll() {
  benchmark::RegisterBenchmark(names::fleetPass, fleetVsOneHome)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2);
  benchmark::RegisterBenchmark(names::fleetIdleBytes, idleRefreshBytes)->Iterations(1);
}

const bool registered = (registerAll(), true);

}  // namespace
}  // namespace orvik::bench
