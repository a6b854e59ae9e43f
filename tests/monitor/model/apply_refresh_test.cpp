// Merging a refresh result into the model: the caps, digests and stamps it
// keeps, the empty state, the job list and its selection, and what the next
// pass asks for and when.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "monitor/model/model_builders.h"
#include "monitor/model/refresh_state.h"
#include "monitor/model/update.h"
#include "monitor/series/kept_digest.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using modeltest::collected;
using modeltest::data;
using modeltest::DataState;
using modeltest::eventRun;
using modeltest::fixedNow;
using modeltest::ids;
using modeltest::job;
using modeltest::jobsNamed;
using modeltest::modelWith;
using modeltest::pointRun;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// The count of shadows left out belongs to the job list it came with.
TEST(ApplyRefresh, RemoteLeftOutFollowsTheJobList) {
  // The count is taken only from a result with JobsOK set; the stale result below carries 0 and
  // must not overwrite 7, while a later job list with 0 must.
  Model m = modelWith(jobsNamed({"a"}));
  RefreshResult withJobs;
  withJobs.JobsOK = true;
  withJobs.Jobs = jobsNamed({"a"});
  withJobs.RemoteLeftOut = 7;
  // applyRefresh returns the new model and the command for the next pass; these checks need only
  // the model.
  m = applyRefresh(m, withJobs).first;
  EXPECT_EQ(m.remoteLeftOut, 7);

  RefreshResult stale;
  stale.Stale = true;
  stale.RemoteLeftOut = 0;
  m = applyRefresh(m, stale).first;
  EXPECT_EQ(m.remoteLeftOut, 7) << "no job list, no new count";

  withJobs.RemoteLeftOut = 0;
  m = applyRefresh(m, withJobs).first;
  EXPECT_EQ(m.remoteLeftOut, 0);
}

// A job that stops running is no longer read live: it keeps what its
// newest events said when it stopped, until it leaves the list.
TEST(ApplyRefresh, AJobThatStoppedKeepsItsFinalLiveRecord) {
  JobLive final;
  final.Percent = LiveValue{100, 42};
  JobSummary running = job("a", "running");
  // LiveRef holds the shared, read-only record; job "a" starts with one and "b" with none.
  running.Live = LiveRef(std::make_shared<const JobLive>(final));
  Model m = modelWith({running, job("b", "running")});

  RefreshResult ended;
  ended.JobsOK = true;
  ended.Jobs = {job("a", "completed"), job("b", "running")};
  // "a" moved from running to completed in this pass, so its last live record is carried into the
  // new list.
  m = applyRefresh(m, ended).first;
  ASSERT_TRUE(m.jobs[0].Live);
  EXPECT_EQ(m.jobs[0].Live->Percent, (LiveValue{100, 42}));
  EXPECT_FALSE(m.jobs[1].Live) << "a running job has only what the pass read";
  m = applyRefresh(m, ended).first;
  EXPECT_TRUE(m.jobs[0].Live) << "kept from pass to pass";

  // A pass without "a" drops its kept record, so when it reappears as completed there is nothing
  // left to keep.
  ended.Jobs = {job("b", "running")};
  m = applyRefresh(m, ended).first;
  ended.Jobs = {job("a", "completed"), job("b", "running")};
  m = applyRefresh(m, ended).first;
  EXPECT_FALSE(m.jobs[0].Live) << "gone once it left the list";
}

// Caps of 2000 events and 20000 points per series keep the newest: 1000 + 1500 events give seqs
// 501 to 2500, and 10000 + 15000 points give 5001 to 25000. lastSeq is the newest event seq, 2500.
TEST(ApplyRefresh, KeepsTheNewestEventsAndPointsUpToTheCaps) {
  Model m = modelWith(jobsNamed({"a"}));
  m.events["a"] = eventRun("a", 1, 1000);
  m.points[SeriesKey{"a", "loss"}] = pointRun(1, 10000);

  RefreshResult res;
  res.Events["a"] = eventRun("a", 1001, 1500);
  res.Points[SeriesKey{"a", "loss"}] = pointRun(10001, 15000);
  auto [next, cmd] = applyRefresh(m, res);

  const auto& evs = next.events["a"];
  ASSERT_EQ(evs.size(), 2000u);
  EXPECT_EQ(evs.front().Seq, 501);
  EXPECT_EQ(evs.back().Seq, 2500);
  const auto& pts = next.points[SeriesKey{"a", "loss"}];
  ASSERT_EQ(pts.size(), 20000u);
  EXPECT_EQ(pts.front().Seq(), 5001);
  EXPECT_EQ(pts.back().Seq(), 25000);
  EXPECT_EQ(next.lastSeq["a"], 2500);
}

TEST(ApplyRefresh, FullListsCarryNoSpareCapacity) {
  // Series grow pass by pass; once at the cap they must not keep the room a
  // growing vector doubles into, which would double their memory.
  Model m = modelWith(jobsNamed({"a"}));
  // Six passes of 5000 make 30000 of each: points keep seqs 10001 to 30000 and events 28001 to
  // 30000, and each list's capacity equals its cap.
  for (int pass = 0; pass < 6; ++pass) {
    RefreshResult res;
    res.Events["a"] = eventRun("a", pass * 5000 + 1, 5000);
    res.Points[SeriesKey{"a", "loss"}] = pointRun(pass * 5000 + 1, 5000);
    m = applyRefresh(std::move(m), std::move(res)).first;
  }
  const auto& pts = m.points[SeriesKey{"a", "loss"}];
  ASSERT_EQ(pts.size(), 20000u);
  EXPECT_EQ(pts.Points().capacity(), 20000u);
  EXPECT_EQ(pts.front().Seq(), 10001);
  EXPECT_EQ(pts.back().Seq(), 30000);
  const auto& evs = m.events["a"];
  ASSERT_EQ(evs.size(), 2000u);
  EXPECT_EQ(evs.capacity(), 2000u);
  EXPECT_EQ(evs.front().Seq, 28001);
}

TEST(ApplyRefresh, KeepsADigestOfEveryChangedSeries) {
  const SeriesKey loss{"a", "loss"}, acc{"a", "acc"}, lr{"a", "lr"};
  Model m = modelWith(jobsNamed({"a"}));
  RefreshResult first;
  first.Points[loss] = pointRun(1, 15000);
  first.Points[acc] = pointRun(1, 10);
  m = applyRefresh(std::move(m), std::move(first)).first;
  // The acc digest is saved so the test can check, by identity, that a series with no new points
  // keeps its digest object.
  const std::shared_ptr<const KeptDigest> accDigest = m.points.at(acc).Digest();

  // loss passes the cap and is trimmed; acc does not change; lr arrives
  // without points.
  RefreshResult second;
  second.Points[loss] = pointRun(15001, 10000);
  // An empty entry adds lr to the metric list but gives it no digest.
  second.Points[lr] = {};
  m = applyRefresh(std::move(m), std::move(second)).first;

  // Each digest's range matches the kept points, so after trimming, loss starts at 5001, the first
  // of the newest 20000 of 25000 points.
  for (const SeriesKey& key : {loss, acc}) {
    const auto& kept = m.points.at(key).Digest();
    ASSERT_NE(kept, nullptr) << key.Metric;
    ASSERT_TRUE(kept->Digested()) << key.Metric;
    EXPECT_EQ(kept->Digest().minX, m.points.at(key).front().X) << key.Metric;
    EXPECT_EQ(kept->Digest().maxX, m.points.at(key).back().X) << key.Metric;
  }
  EXPECT_EQ(m.points.at(loss).Digest()->Digest().minX, 5001);
  EXPECT_EQ(m.points.at(acc).Digest(), accDigest);  // the same object: not walked again
  EXPECT_EQ(m.points.at(lr).Digest(), nullptr);
  EXPECT_THAT(m.metrics, ElementsAre("acc", "loss", "lr"));
}

// res.LastSeq is ignored: "a" keeps 10 because its replayed seqs 3 to 5 are below it, "b" becomes
// 8 from its events 7 and 8, and "c", with no events, gets no entry.
TEST(ApplyRefresh, LastSeqOnlyRisesAndComesFromTheEvents) {
  Model m = modelWith(jobsNamed({"a", "b"}));
  m.lastSeq["a"] = 10;
  RefreshResult res;
  res.Events["a"] = eventRun("a", 3, 3);  // a replay below the mark
  res.Events["b"] = eventRun("b", 7, 2);
  res.LastSeq = {{"a", 99}, {"b", 99}, {"c", 99}};
  auto [next, cmd] = applyRefresh(m, res);
  EXPECT_THAT(next.lastSeq,
              UnorderedElementsAre(std::pair<const std::string, std::int64_t>("a", 10),
                                   std::pair<const std::string, std::int64_t>("b", 8)));
}

TEST(ApplyRefresh, StalePassKeepsTheDataAndMarksTheTime) {
  // The running status makes the next tick the short 250ms one.
  Model m = collected();
  m.jobs[0].Status = "running";
  m.loading = true;
  RefreshResult res;
  res.Stale = true;
  auto [next, cmd] = applyRefresh(m, res);

  // Everything but the loading flag is as before, and both stamps equal fixedNow, the time these
  // tests fix.
  DataState want = data(m);
  want.loading = false;
  EXPECT_EQ(data(next), want);
  EXPECT_EQ(next.staleSince, fixedNow);
  EXPECT_EQ(next.lastRefresh, fixedNow);
  ASSERT_EQ(cmd.kind(), Cmd::Kind::Tick);
  EXPECT_EQ(cmd.delay(), 250ms);

  // The next good pass clears the mark.
  auto [fresh, again] = applyRefresh(next, RefreshResult{});
  // A default RefreshResult is not stale, so it counts as a good pass.
  EXPECT_EQ(fresh.staleSince, std::nullopt);
}

TEST(ApplyRefresh, CountsWarningsAndKeepsTheHighestMalformedCount) {
  Model m = modelWith();
  // Warnings add up, 2 + 3 + 0 = 5, while malformed keeps the largest seen: the max of 5, 1 and 7
  // is 7.
  for (auto [warnings, malformed] : {std::pair{2, 5}, std::pair{3, 1}, std::pair{0, 7}}) {
    RefreshResult res;
    res.Warnings = warnings;
    res.Malformed = malformed;
    m = applyRefresh(std::move(m), res).first;
  }
  EXPECT_EQ(m.warnings, 5);
  EXPECT_EQ(m.malformed, 7);
}

TEST(ApplyRefresh, EmptyStateHomeDropsEverySelectionAndSaysSo) {
  Model m = modelWith(jobsNamed({"a", "b", "c"}));
  m.selected = 2;
  m.pinned = {{"a", true}, {"c", true}};
  RefreshResult res;
  res.JobsOK = true;
  res.Empty = true;
  // With JobsOK and Empty set and no jobs, the list, selection and pins are cleared, and the next
  // tick is 1s since nothing runs.
  auto [next, cmd] = applyRefresh(m, res);
  EXPECT_THAT(next.jobs, IsEmpty());
  EXPECT_EQ(next.selected, 0);
  EXPECT_THAT(next.pinned, IsEmpty());
  EXPECT_TRUE(next.empty);
  EXPECT_EQ(next.emptyMsg,
            "no jobs found: jobs.sqlite is missing and no event mirrors are present");
  EXPECT_EQ(cmd.delay(), 1s);

  // Once jobs appear the state is left; the text stays but is not shown.
  res.Jobs = jobsNamed({"a"});
  // res.Empty is still set, but a non-empty job list leaves the empty state.
  auto [filled, again] = applyRefresh(next, res);
  EXPECT_FALSE(filled.empty);
  EXPECT_EQ(filled.emptyMsg, next.emptyMsg);
}

TEST(ApplyRefresh, EmptyFlagWithJobsStillListedIsNoEmptyState) {
  Model m = modelWith(jobsNamed({"a"}));
  RefreshResult res;
  res.Stale = true;
  res.Empty = true;  // without JobsOK the model keeps its list
  auto [next, cmd] = applyRefresh(m, res);
  EXPECT_FALSE(next.empty);
}

TEST(ApplyRefresh, NewPointsRebuildTheSortedMetricListAndClampTheFocus) {
  Model m = modelWith(jobsNamed({"a"}));
  m.chartFocus = 5;
  RefreshResult res;
  for (const char* name : {"loss", "acc", "progress.percent"})
    res.Points[SeriesKey{"a", name}] = pointRun(1, 2);
  res.Points[SeriesKey{"b", "loss"}] = pointRun(1, 2);
  // Metrics are the sorted distinct names, and chartFocus 5 clamps to 2, the last index of the
  // three.
  auto [next, cmd] = applyRefresh(m, res);
  EXPECT_THAT(next.metrics, ElementsAre("acc", "loss", "progress.percent"));
  EXPECT_EQ(next.chartFocus, 2);
}

TEST(RebuildMetrics, NoMetricsGiveFocusZero) {
  Model m = modelWith();
  m.metrics = {"gone"};
  m.chartFocus = 3;
  // With no metrics the focus is 0, not a negative index.
  rebuildMetrics(m);
  EXPECT_THAT(m.metrics, IsEmpty());
  EXPECT_EQ(m.chartFocus, 0);
}

TEST(SetJobs, SelectionFollowsItsJobElseKeepsItsPositionInRange) {
  struct Case {
    std::string name;
    int selectedBefore;
    std::vector<std::string> newIDs;
    int selectedAfter;
    std::vector<std::string> pinsAfter;
  };
  // Each case starts with the eight jobs j0 to j7, with j1 and j7 pinned. In Shrunk, selected j7
  // is gone and index 7 is past the five jobs, so it clamps to 4. In GoneInRange, j2 is gone and
  // index 2 still fits. MovedToFront and MovedBack follow the selected id. Pins of jobs no longer
  // listed are dropped.
  const std::vector<Case> cases = {
      {"Shrunk", 7, {"j0", "j1", "j2", "j3", "j4"}, 4, {"j1"}},
      {"GoneInRange", 2, {"j7", "j0", "j1"}, 2, {"j7", "j1"}},
      {"MovedToFront", 2, {"j2", "j0", "j1"}, 0, {"j1"}},
      {"MovedBack", 0, {"j7", "j1", "j0"}, 2, {"j7", "j1"}},
      {"ShrunkButKept", 7, {"j7", "j0"}, 0, {"j7"}},
      {"Empty", 3, {}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = modelWith(jobsNamed({"j0", "j1", "j2", "j3", "j4", "j5", "j6", "j7"}));
    m.selected = c.selectedBefore;
    m.pinned = {{"j1", true}, {"j7", true}};
    m.gen = 9;
    setJobs(m, jobsNamed(c.newIDs));
    EXPECT_THAT(ids(m.jobs), ::testing::ElementsAreArray(c.newIDs));
    EXPECT_EQ(m.selected, c.selectedAfter);
    std::vector<std::string> pins;
    for (const auto& [id, on] : m.pinned) pins.push_back(id);
    EXPECT_THAT(pins, ::testing::UnorderedElementsAreArray(c.pinsAfter));
    // setJobs leaves gen as it was.
    EXPECT_EQ(m.gen, 9);
    // jobByID maps each id to its index in the new list.
    ASSERT_EQ(m.jobByID.size(), c.newIDs.size());
    for (std::size_t i = 0; i < c.newIDs.size(); ++i)
      EXPECT_EQ(m.jobByID[c.newIDs[i]], static_cast<int>(i));
  }
}

// With duplicate ids the later index wins: "a" maps to 2, and the map has two entries.
TEST(SetJobs, LaterDuplicateIDWinsTheIndex) {
  Model m = modelWith();
  setJobs(m, jobsNamed({"a", "b", "a"}));
  EXPECT_EQ(m.jobByID.size(), 2u);
  EXPECT_EQ(m.jobByID["a"], 2);
  EXPECT_EQ(m.jobByID["b"], 1);
}

TEST(NextInterval, ShortOnlyWhileSomeJobIsRunning) {
  struct Case {
    std::string name;
    std::vector<std::string> statuses;
    std::chrono::nanoseconds want;
  };
  // Only an exact "running" status gives 250ms; any other status, a different case or an empty
  // list gives 1s, and the tick command carries the same delay.
  const std::vector<Case> cases = {
      {"NoJobs", {}, 1s},
      {"OneRunning", {"completed", "running"}, 250ms},
      {"OrphanedDoesNotCount", {"orphaned", "completed"}, 1s},
      {"CaseMatters", {"Running"}, 1s},
      {"QueuedDoesNotCount", {"queued", "failed"}, 1s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RefreshResult res;
    res.JobsOK = true;
    for (std::size_t i = 0; i < c.statuses.size(); ++i)
      res.Jobs.push_back(job("j" + std::to_string(i), c.statuses[i]));
    auto [next, cmd] = applyRefresh(modelWith(), res);
    EXPECT_EQ(nextInterval(next), c.want);
    ASSERT_EQ(cmd.kind(), Cmd::Kind::Tick);
    EXPECT_EQ(cmd.delay(), c.want);
  }
}

TEST(LoadTargets, SelectedAndPinnedJobsSortedAndCut) {
  struct Case {
    std::string name;
    std::vector<std::string> jobs;
    int selected;
    std::unordered_map<std::string, bool> pinned;
    std::vector<std::string> want;
  };
  // Targets are the selected job plus every listed job pinned with true, each once, sorted by
  // bytes so "B" precedes "a", and cut to eight. In the last case the selected "zz" sorts after p1
  // to p9, so the cut drops p9 and zz.
  const std::vector<Case> cases = {
      {"NoJobs", {}, 0, {}, {}},
      {"SelectedOnly", {"b", "a"}, 0, {}, {"b"}},
      {"SelectedAlsoPinnedOnce", {"b", "a"}, 0, {{"b", true}}, {"b"}},
      {"ByteOrder", {"a", "B", "c"}, 2, {{"a", true}, {"B", true}}, {"B", "a", "c"}},
      {"FalseIsNotAPin", {"a", "b"}, 0, {{"b", false}}, {"a"}},
      {"PinOfAnUnlistedJobIgnored", {"a"}, 0, {{"z", true}}, {"a"}},
      {"NinePinsCutAndSelectedLost",
       {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "zz"},
       9,
       {{"p1", true},
        {"p2", true},
        {"p3", true},
        {"p4", true},
        {"p5", true},
        {"p6", true},
        {"p7", true},
        {"p8", true},
        {"p9", true}},
       {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = modelWith(jobsNamed(c.jobs));
    m.selected = c.selected;
    m.pinned = c.pinned;
    EXPECT_EQ(loadTargets(m), c.want);
  }
}

}  // namespace
}  // namespace orvik::monitor
