/*
 * Builds benchmark models by sending synthetic jobs and metric events down the path the program
 * itself uses. Each pass ingests events into a fresh series store, merges that store into a
 * refresh result and applies the result with Update. BuildModel sizes the model, sets its
 * background, pins the charted jobs and then runs passes of EventBatchLimit events. AdvanceModel
 * adds one more event per charted job and moves the clock on by 250 ms. The clock's time point
 * sits behind a shared_ptr that the model's now lambda also holds, so when the benchmark sets the
 * clock, the model's time changes too.
 */
#include "model_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/state_home.h"
#include "monitor/model/update.h"
#include "monitor/series/series_store.h"

namespace orvik::bench {

namespace {

// 2024-01-01T10:00:00Z, the fixtures' base time.
constexpr std::int64_t baseUnix = 1704103200;

// Pads the index to three digits, so 7 gives "job-007" and 123 gives "job-123".
std::string jobID(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "job-%03d", i);
  return buf;
}

// A running job has no EndedAt. A completed job ends at a fixture time 37 steps further on for
// each index. EventCount is the constant 20000, whatever the shape.
monitor::JobSummary job(int i, bool running) {
  monitor::JobSummary j;
  j.JobID = jobID(i);
  j.Name = "sweep-" + std::to_string(i);
  j.Command = "python train.py --lr 0.001 --seed " + std::to_string(i);
  j.Status = running ? "running" : "completed";
  j.CreatedAt = testing::FixtureTime(i);
  j.UpdatedAt = testing::FixtureTime(100000 + i);
  j.StartedAt = testing::FixtureTime(i + 1);
  if (!running) j.EndedAt = testing::FixtureTime(50000 + 37 * i);
  j.Tags = {"bench", "sweep"};
  j.EventCount = 20000;
  return j;
}

// Each metric k takes sin(seq·0.001·(k+1)) + 1/(1+seq·0.001). For seq 1000 and k 0 that is sin(1)
// + 0.5 ≈ 1.34. The events also carry a numeric _step and a string stage.
monitor::Event metricEvent(const std::string& id, std::int64_t seq, int metrics) {
  monitor::Event e;
  e.EventID = id + "-" + std::to_string(seq);
  e.JobID = id;
  e.Seq = seq;
  e.Type = "metric";
  e.Level = "info";
  e.Source = "worker";
  e.CreatedAt = testing::FixtureTime(seq);
  const double s = static_cast<double>(seq);
  for (int k = 0; k < metrics; ++k) {
    e.Data["metric_" + std::to_string(k)] = std::sin(s * 0.001 * (k + 1)) + 1.0 / (1.0 + s * 1e-3);
  }
  e.Data["_step"] = s;
  e.Data["stage"] = std::string("train");
  return e;
}

// Every charted job's events [from, to) as one refresh pass through Update.
monitor::Model applyPass(monitor::Model m, const ModelShape& shape, std::int64_t from,
                         std::int64_t to, std::vector<monitor::JobSummary> jobs) {
  // The store is new on every pass, so the message carries only this pass's events, trimmed by the
  // model's own SeriesCap and EventLimit.
  monitor::SeriesStore store = monitor::NewSeriesStore();
  for (int i = 0; i < shape.charted; ++i) {
    const std::string id = jobID(i);
    std::vector<monitor::Event> events;
    for (std::int64_t seq = from; seq < to; ++seq) {
      events.push_back(metricEvent(id, seq, shape.metrics));
    }
    store.Ingest(id, events, m.cfg.SeriesCap, m.cfg.EventLimit);
  }
  // m.gen is read here, while m is still intact, because m is moved into Update below.
  monitor::refreshMsg msg{m.gen, monitor::RefreshResult{}};
  msg.Result.Jobs = std::move(jobs);
  msg.Result.JobsOK = true;
  monitor::mergeStoreIntoResult(std::move(store), monitor::RefreshRequest{}, msg.Result);
  // Only the model is kept; the second element of Update's pair is dropped.
  return monitor::Update(std::move(m), monitor::Msg(std::move(msg))).first;
}

}  // namespace

// The job list is copied before m is moved, then the pass covers the single sequence number [seq,
// seq+1).
monitor::Model AdvanceModel(monitor::Model m, const ModelShape& shape, const FixedClock& clock,
                            std::int64_t seq) {
  *clock.at += std::chrono::milliseconds(250);
  std::vector<monitor::JobSummary> jobs = m.jobs;
  return applyPass(std::move(m), shape, seq, seq + 1, std::move(jobs));
}

monitor::Model BuildModel(const ModelShape& shape, const FixedClock& clock) {
  Config cfg = DefaultConfig("/nonexistent-bench-home");
  monitor::Model m = monitor::New(cfg, nullptr);
  // The lambda holds its own copy of the shared_ptr, so it reads whatever the clock is set to
  // later. Here that is seven hours past baseUnix.
  auto at = clock.at;
  m.now = [at] { return *at; };
  *at = std::chrono::system_clock::time_point(std::chrono::seconds(baseUnix + 7 * 3600));
  m = monitor::Update(std::move(m), monitor::Msg(tui::WindowSizeMsg{shape.width, shape.height}))
          .first;
  // A light background, as a terminal answers it: frames are drawn in full.
  m = monitor::Update(std::move(m), monitor::Msg(tui::BackgroundColorMsg{true, 255, 255, 255}))
          .first;

  std::vector<monitor::JobSummary> jobs;
  for (int i = 0; i < shape.jobs; ++i) jobs.push_back(job(i, i < shape.charted));
  for (int i = 0; i < shape.charted; ++i) m.pinned[jobID(i)] = true;

  // One message per pass: every charted job's next batch of events.
  const std::int64_t batch = cfg.EventBatchLimit;
  bool first = true;
  // The `first ||` test forces one pass even when eventsPerJob is 0, so the job list still
  // arrives. The end is clamped to eventsPerJob+1. With 300 events and a batch of 128, the passes
  // would cover 1–128, 129–256 and 257–300.
  for (std::int64_t from = 1; first || from <= shape.eventsPerJob; from += batch) {
    m = applyPass(std::move(m), shape, from,
                  std::min<std::int64_t>(from + batch, shape.eventsPerJob + 1),
                  first ? jobs : m.jobs);
    first = false;
  }
  m.selected = 0;
  m.showEvents = true;
  return m;
}

}  // namespace orvik::bench
