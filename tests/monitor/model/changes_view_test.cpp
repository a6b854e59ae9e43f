/*
 * Checks changesView, which tells from a model and an incoming message whether applying that
 * message would change what is drawn. Each test asks changesView before Update applies the same
 * message, so counting the true answers counts the frames a run of messages costs. The cases cover
 * three things. Text typed or pasted into a full filter is the only input that is free. A refresh
 * pass that brings nothing new still costs one frame on the first pass of each wall-clock second.
 * A megabyte arriving as typed runs costs only the frame of the run that fills the query.
 */
#include "monitor/model/changes_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "monitor/model/filter_input.h"
#include "monitor/model/model_builders.h"
#include "monitor/model/update.h"

namespace orvik::monitor {
namespace {

using modeltest::fixedNow;
using modeltest::job;
using modeltest::jobsNamed;
using modeltest::modelWith;

// Builds a ready 120x40 model with jobs "a" and "b" and a filter query of queryBytes copies of
// 'x'; open says whether the filter input is taking keys, while a closed filter keeps its query
// and leaves keys to the dashboard.
Model withFilter(bool open, std::size_t queryBytes) {
  Model m = modelWith(jobsNamed({"a", "b"}));
  m.width = 120;
  m.height = 40;
  m.ready = true;
  m.filter.open = open;
  m.filter.query.assign(queryBytes, 'x');
  return m;
}

TEST(ChangesView, OnlyTextThatAFullFilterDropsIsFree) {
  struct Case {
    const char* name;
    bool open;
    std::size_t query;
    Msg msg;
    bool changes;
  };
  // With full - 1 bytes in the query, a two-byte run still counts as a change, so one byte of room
  // is enough; at full, only text-adding messages (typed runs, pastes, plain keys, space) are
  // free.
  const std::size_t full = filterQueryLimit;
  const Case cases[] = {
      {"the refresh timer", false, 0, tickMsg{}, false},
      {"typed run, room left", true, full - 1, tui::TypedTextMsg{"xy"}, true},
      {"typed run, full", true, full, tui::TypedTextMsg{"xy"}, false},
      {"paste, full", true, full, tui::PasteMsg{"xy"}, false},
      {"typed key, full", true, full, tui::KeyMsg{"x"}, false},
      {"space, full", true, full, tui::KeyMsg{"space"}, false},
      {"backspace, full", true, full, tui::KeyMsg{"backspace"}, true},
      {"enter, full", true, full, tui::KeyMsg{"enter"}, true},
      {"ctrl+c, full", true, full, tui::KeyMsg{"ctrl+c"}, true},
      // A kept filter as long: the keys act on the dashboard.
      {"typed key, input closed", false, full, tui::KeyMsg{"x"}, true},
      {"window size, full", true, full, tui::WindowSizeMsg{80, 24}, true},
  };
  // Each case starts from a fresh model, and the case name labels any failure.
  for (const Case& c : cases) {
    EXPECT_EQ(changesView(withFilter(c.open, c.query), c.msg), c.changes) << c.name;
  }
}

// A model that has loaded two jobs, a running one and one that finished
// while it watched (whose live record it keeps), and the pass that finds
// them as they were.
struct QuietHome {
  // Loaded with job "run" (running, live step 12, 12 events) and job "done" (live step 40),
  // generation 3, not loading.
  Model m;
  // A refresh pass of the same generation whose jobs copy the model's, except that the finished
  // job has no live record.
  refreshMsg pass;
};

// Each call makes a new shared record, so two records with the same step are still separate
// objects.
LiveRef liveAt(double step) {
  JobLive live;
  live.Step = step;
  return LiveRef(std::make_shared<const JobLive>(std::move(live)));
}

QuietHome quietHome() {
  using namespace std::chrono_literals;
  // The first job is built as running and the second with the builder's default.
  QuietHome h{modelWith({job("run", "running"), job("done")}), {}};
  Model& m = h.m;
  m.jobs[0].Live = liveAt(12.0);
  m.jobs[0].EventCount = 12;
  m.jobs[1].Live = liveAt(40.0);
  m.loading = false;
  // The pass's Gen below is set to match this, so the pass is taken as current.
  m.gen = 3;
  // The clock reads 600 ms after fixedNow and the last refresh was at 350 ms, both in the same
  // second; the "first pass of a second" case moves lastRefresh to 150 ms before fixedNow to cross
  // into a new one.
  m.now = [] { return fixedNow + 600ms; };
  m.lastRefresh = fixedNow + 350ms;
  h.pass.Gen = 3;
  h.pass.Result.JobsOK = true;
  h.pass.Result.Jobs = m.jobs;
  // The model still holds the finished job's last live record while the pass carries none, and
  // that difference alone must not count as new.
  h.pass.Result.Jobs[1].Live = LiveRef();  // a finished job is no longer read live
  return h;
}

TEST(ChangesView, APassThatFindsNothingNewCostsAFrameOnlyInANewSecond) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    // Alters the model or the pass result before asking; the empty lambda leaves the pass exactly
    // as quietHome built it.
    std::function<void(Model&, RefreshResult&)> change;
    bool changes;
  };
  const Case cases[] = {
      {"nothing new", [](Model&, RefreshResult&) {}, false},
      {"nothing new, first pass of a second",
       [](Model& m, RefreshResult&) { m.lastRefresh = fixedNow - 150ms; }, true},
      {"an event", [](Model&, RefreshResult& r) { r.Events["run"].emplace_back(); }, true},
      {"points",
       [](Model&, RefreshResult& r) {
         // operator[] inserts an empty series for the key, so the mere presence of a points entry
         // counts as new.
         r.Points[SeriesKey{"run", "loss"}];
       },
       true},
      {"a job's count moved", [](Model&, RefreshResult& r) { ++r.Jobs[0].EventCount; }, true},
      {"a job's live record changed",
       [](Model&, RefreshResult& r) { r.Jobs[0].Live = liveAt(13.0); }, true},
      {"a finished job read live again",
       [](Model&, RefreshResult& r) { r.Jobs[1].Live = liveAt(41.0); }, true},
      {"a job left", [](Model&, RefreshResult& r) { r.Jobs.pop_back(); }, true},
      {"jobs unread", [](Model&, RefreshResult& r) { r.JobsOK = false; }, true},
      {"a warning", [](Model&, RefreshResult& r) { r.Warnings = 1; }, true},
      {"a standing warning may end",
       [](Model& m, RefreshResult&) { m.warnLog.standing.emplace_back(); }, true},
      {"stale", [](Model&, RefreshResult& r) { r.Stale = true; }, true},
      {"another mode", [](Model&, RefreshResult& r) { r.Mode = "fallback"; }, true},
      {"still loading", [](Model& m, RefreshResult&) { m.loading = true; }, true},
  };
  for (const Case& c : cases) {
    QuietHome h = quietHome();
    // Each case changes a fresh home, so no change leaks into the next case.
    c.change(h.m, h.pass.Result);
    EXPECT_EQ(changesView(h.m, Msg(h.pass)), c.changes) << c.name;
  }
}

// Four passes a second over a home where nothing changes: one frame a
// second, on its first pass.
TEST(ChangesView, AQuietHomeIsDrawnOnceASecond) {
  using namespace std::chrono_literals;
  QuietHome h = quietHome();
  // Shared so that the clock lambda, which Update copies along with the model, reads the one time
  // point the loop advances.
  auto now = std::make_shared<std::chrono::system_clock::time_point>(fixedNow + 100ms);
  h.m.now = [now] { return *now; };
  // Trace: passes land 100, 350, …, 2850 ms after fixedNow; the ones at 100 ms (last refresh was
  // in the previous second), 1100 ms and 2100 ms are the first of their second, so three frames.
  h.m.lastRefresh = fixedNow - 150ms;
  int frames = 0;
  for (int i = 0; i < 12; ++i) {
    // Copied each round because Update consumes its message and the same pass is replayed.
    Msg pass = h.pass;
    if (changesView(h.m, pass)) ++frames;
    // Applying the pass is what moves lastRefresh on, and that movement keeps the later passes of
    // the same second free.
    h.m = Update(std::move(h.m), std::move(pass)).first;
    *now += 250ms;
  }
  EXPECT_EQ(frames, 3);
}

// A megabyte pasted as keys reaches the model as typed runs, one per read;
// only the runs until the query is full cost a frame, and ctrl+c after them
// still quits.
TEST(ChangesView, AMegabytePastedInSmallReadsCostsTheFramesOfItsFirstRead) {
  Model m = withFilter(true, 0);
  const std::string read(4096, 'x');
  int frames = 0;
  // (1 << 20) / 4096 = 256 reads of 4096 bytes each.
  for (int i = 0; i < (1 << 20) / 4096; ++i) {
    Msg msg = tui::TypedTextMsg{read};
    if (changesView(m, msg)) ++frames;
    m = Update(std::move(m), std::move(msg)).first;
  }
  // The first run already fills the query, so every later run is text a full filter drops.
  EXPECT_EQ(frames, 1);
  // The bytes past the limit are discarded, not kept.
  EXPECT_EQ(m.filter.query, std::string(filterQueryLimit, 'x'));
  Msg ctrlC = tui::KeyMsg{"ctrl+c"};
  EXPECT_TRUE(changesView(m, ctrlC));
  // ctrl+c is not text, so it still reaches Update, which sets quit and returns the quit command.
  auto [after, cmd] = Update(std::move(m), std::move(ctrlC));
  EXPECT_TRUE(after.quit);
  EXPECT_EQ(cmd.kind(), Cmd::Kind::Quit);
}

}  // namespace
}  // namespace orvik::monitor
