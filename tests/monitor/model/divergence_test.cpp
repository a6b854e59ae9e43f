// When a run counts as diverged, and how the bell tells of it.

#include "monitor/model/divergence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model_builders.h"
#include "monitor/model/bell.h"
#include "monitor/model/keys.h"
#include "monitor/model/update.h"

namespace orvik::monitor {
namespace {

constexpr double divNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double divInf = std::numeric_limits<double>::infinity();

std::vector<Point> valuesFrom(std::int64_t seq, const std::vector<double>& ys) {
  std::vector<Point> out;
  for (const double y : ys) {
    out.push_back(MakePoint("e" + std::to_string(seq), seq, static_cast<double>(seq), y));
    ++seq;
  }
  return out;
}

TEST(JobDiverged, OnlyTheNewestValueOfEachSeriesCounts) {
  struct Case {
    const char* name;
    std::vector<double> loss;
    std::vector<double> acc;
    bool want;
  };
  const Case cases[] = {
      {"finite values", {0.9, 0.5}, {0.1}, false},
      {"NaN after finite ones", {0.9, 0.5, divNaN}, {0.1}, true},
      {"+Inf newest", {0.9, divInf}, {}, true},
      {"-Inf in the other metric", {0.9}, {0.1, -divInf}, true},
      {"recovered after a NaN", {0.9, divNaN, 0.4}, {0.1}, false},
      {"nothing but NaN", {divNaN, divNaN}, {}, true},
      {"no series", {}, {}, false},
  };
  // A metric hidden from the chart grid is watched all the same.
  for (const bool hidden : {false, true}) {
    for (const Case& c : cases) {
      Model m =
          modeltest::modelWith({modeltest::job("a", "running"), modeltest::job("b", "running")});
      if (hidden) m.choices.metrics.hidden = {"acc", "loss"};
      if (!c.loss.empty()) m.points[SeriesKey{"a", "loss"}] = valuesFrom(1, c.loss);
      if (!c.acc.empty()) m.points[SeriesKey{"a", "acc"}] = valuesFrom(1, c.acc);
      // Another job's NaN is not this job's.
      m.points[SeriesKey{"b", "loss"}] = valuesFrom(1, {divNaN});
      rebuildMetrics(m);
      EXPECT_EQ(jobDiverged(m, "a"), c.want) << c.name << (hidden ? ", hidden" : "");
      EXPECT_TRUE(jobDiverged(m, "b")) << c.name;
      EXPECT_FALSE(jobDiverged(m, "unknown")) << c.name;
    }
  }
}

// A job nobody is looking at has only its live record: its newest values
// decide, unless the series was fetched later than the record was read.
TEST(JobDiverged, TheLiveRecordOfAJobNotFetchedCounts) {
  struct Case {
    const char* name;
    std::vector<double> series;  // seq 1, 2, ...
    double live;
    std::int64_t liveSeq;
    bool want;
  };
  const Case cases[] = {
      {"NaN in the live record only", {}, divNaN, 5, true},
      {"live NaN newer than a finite series", {0.5, 0.4}, divNaN, 5, true},
      {"a finite series fetched after the live NaN", {0.5, 0.4, 0.3}, divNaN, 2, false},
      {"finite live value after a NaN series", {0.5, divNaN}, 0.2, 7, false},
  };
  for (const Case& c : cases) {
    JobSummary a = modeltest::job("a", "running");
    auto live = std::make_shared<JobLive>();
    live->Metrics.push_back({"loss", LiveValue{c.live, c.liveSeq}});
    a.Live = LiveRef(live);
    Model m = modeltest::modelWith({a});
    if (!c.series.empty()) m.points[SeriesKey{"a", "loss"}] = valuesFrom(1, c.series);
    rebuildMetrics(m);
    EXPECT_EQ(jobDiverged(m, "a"), c.want) << c.name;
  }
}

struct SignalRecorder : SignalCommand {
  bool Run(const JobSignal& s) override {
    const std::lock_guard lock(mu);
    runs.push_back(s);
    return false;
  }
  std::mutex mu;
  std::vector<JobSignal> runs;
};

// The notification texts and the signals a command asks for.
void collectSignals(const Cmd& c, std::vector<std::string>& notes, std::vector<JobSignal>& runs,
                    SignalRecorder& command) {
  if (c.kind() == Cmd::Kind::Notify) notes.push_back(c.text());
  if (c.kind() == Cmd::Kind::Task) {
    const std::size_t before = command.runs.size();
    (void)c.RunNow();
    runs.insert(runs.end(), command.runs.begin() + static_cast<std::ptrdiff_t>(before),
                command.runs.end());
  }
  for (const Cmd& child : c.children()) collectSignals(child, notes, runs, command);
}

RefreshResult lossPass(const std::string& status, std::int64_t seq,
                       const std::vector<double>& loss) {
  RefreshResult r;
  JobSummary j = modeltest::job("a", status);
  j.Name = "train a";
  r.Jobs = {j};
  r.JobsOK = true;
  if (!loss.empty()) r.Points[SeriesKey{"a", "loss"}] = valuesFrom(seq, loss);
  return r;
}

TEST(Bell, APinnedRunThatDivergesSignalsOncePerDivergence) {
  Model m = modeltest::modelWith();
  m = handleKey(std::move(m), tui::KeyMsg{"b"}).first;
  auto command = std::make_shared<SignalRecorder>();
  m.bell.notifyCommand = command;
  m.pinned["a"] = true;

  const RefreshResult passes[] = {
      lossPass("running", 1, {0.9, 0.7}),
      lossPass("running", 3, {0.5}),
      lossPass("running", 4,
               {divNaN, divNaN, divNaN, divNaN, divNaN}),  // five NaN losses after finite ones
      lossPass("running", 9, {divNaN}),                    // still diverged: no second signal
      lossPass("running", 10, {0.4}),                      // recovered
      lossPass("running", 11, {divInf}),                   // diverged again
      lossPass("failed", 12, {}),                          // the end is told as ever
  };
  const std::vector<std::vector<std::string>> wantNotes = {
      {},
      {},
      {"orvik: train a diverged"},
      {},
      {},
      {"orvik: train a diverged"},
      {"orvik: train a failed"},
  };
  std::vector<JobSignal> runs;
  for (std::size_t i = 0; i < std::size(passes); ++i) {
    auto [next, cmd] = applyRefresh(std::move(m), passes[i]);
    m = std::move(next);
    std::vector<std::string> notes;
    collectSignals(cmd, notes, runs, *command);
    EXPECT_EQ(notes, wantNotes[i]) << "pass " << i;
  }
  const std::vector<JobSignal> wantRuns = {{"diverged", "a", "train a", ""},
                                           {"diverged", "a", "train a", ""},
                                           {"failed", "a", "train a", ""}};
  EXPECT_EQ(runs, wantRuns);
}

TEST(Bell, WhatADivergenceOutranks) {
  const WatchedJob running{"running", false, false};
  JobSummary now = modeltest::job("a", "running");
  // Diverged and stalled in one pass: the divergence is told.
  EXPECT_EQ(jobSignal(running, now, true, false, true)->change, "diverged");
  // A run that failed is told as failed, whatever its numbers.
  now.Status = "failed";
  EXPECT_EQ(jobSignal(running, now, false, false, true)->change, "failed");
  // Only a running job diverges; one that was not running is not watched.
  now.Status = "running";
  EXPECT_FALSE(jobSignal(WatchedJob{"queued", false, false}, now, false, false, true));
  EXPECT_FALSE(jobSignal(WatchedJob{"running", false, true}, now, false, false, true));
}

}  // namespace
}  // namespace orvik::monitor
