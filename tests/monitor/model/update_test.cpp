#include "monitor/model/update.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "monitor/model/layout.h"
#include "monitor/model/model_builders.h"
#include "monitor/model/mouse.h"
#include "monitor/series/kept_digest.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using modeltest::as;
using modeltest::eventRun;
using modeltest::fixedNow;
using modeltest::job;
using modeltest::jobsNamed;
using modeltest::modelWith;
using modeltest::pointRun;
using modeltest::runCmd;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

std::vector<std::string> ids(const std::vector<JobSummary>& jobs) {
  std::vector<std::string> out;
  for (const auto& j : jobs) out.push_back(j.JobID);
  return out;
}

using modeltest::seqs;

// What a refresh result can change, in a comparable form.
struct DataState {
  std::vector<std::string> jobs;
  std::map<std::string, std::vector<std::int64_t>> events;
  std::map<std::string, std::size_t> points;
  std::map<std::string, std::int64_t> lastSeq;
  std::vector<std::string> metrics;
  std::int64_t warnings;
  std::int64_t malformed;
  bool loading;
  std::string mode;
  friend bool operator==(const DataState&, const DataState&) = default;
};

DataState data(const Model& m) {
  DataState d{ids(m.jobs), {}, {}, {}, m.metrics, m.warnings, m.malformed, m.loading, m.mode};
  for (const auto& [id, evs] : m.events) d.events[id] = seqs(evs);
  for (const auto& [key, pts] : m.points) d.points[key.JobID + "/" + key.Metric] = pts.size();
  for (const auto& [id, s] : m.lastSeq) d.lastSeq[id] = s;
  return d;
}

// Jobs a, b, c with a few events and points of a already collected.
Model collected() {
  Model m = modelWith(jobsNamed({"a", "b", "c"}));
  m.events["a"] = eventRun("a", 1, 3);
  m.lastSeq["a"] = 3;
  m.points[SeriesKey{"a", "loss"}] = pointRun(1, 3);
  m.metrics = {"loss"};
  m.loading = false;
  return m;
}

// A result that would change everything DataState covers.
RefreshResult busyResult() {
  RefreshResult res;
  res.JobsOK = true;
  res.Jobs = jobsNamed({"x", "y"});
  res.Events["a"] = eventRun("a", 4, 3);
  res.Points[SeriesKey{"a", "loss"}] = pointRun(4, 3);
  res.Points[SeriesKey{"a", "acc"}] = pointRun(4, 3);
  res.Warnings = 5;
  res.Malformed = 2;
  res.Mode = "fallback";
  return res;
}

TEST(Init, AsksForTheBackgroundAndStartsTheFirstPass) {
  Model m = modelWith();
  m.gen = 2;
  Cmd c = Init(m);
  ASSERT_EQ(c.kind(), Cmd::Kind::Batch);
  ASSERT_EQ(c.children().size(), 2u);
  EXPECT_EQ(c.children()[0].kind(), Cmd::Kind::RequestBackgroundColor);
  ASSERT_EQ(c.children()[1].kind(), Cmd::Kind::Task);
  const std::optional<Msg> delivered = runCmd(c.children()[1]);
  const auto* msg = as<refreshMsg>(delivered);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->Gen, 2);
}

TEST(Update, TickStartsAPassUnderTheCurrentGeneration) {
  Model m = collected();
  m.gen = 3;
  auto [next, cmd] = Update(m, Msg(tickMsg{fixedNow}));
  EXPECT_EQ(data(next), data(m));
  EXPECT_EQ(next.gen, 3);
  ASSERT_EQ(cmd.kind(), Cmd::Kind::Task);
  const std::optional<Msg> delivered = runCmd(cmd);
  const auto* msg = as<refreshMsg>(delivered);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->Gen, 3);
}

TEST(Update, RefreshOfTheCurrentGenerationIsAppliedAndSchedulesTheTimer) {
  Model m = collected();
  m.gen = 1;
  auto [next, cmd] = Update(m, Msg(refreshMsg{1, busyResult()}));
  EXPECT_THAT(ids(next.jobs), ElementsAre("x", "y"));
  EXPECT_THAT(next.events["a"], ::testing::SizeIs(6));
  EXPECT_EQ(next.lastSeq["a"], 6);
  EXPECT_THAT(next.metrics, ElementsAre("acc", "loss"));
  EXPECT_EQ(next.mode, "fallback");
  EXPECT_EQ(next.lastRefresh, fixedNow);
  EXPECT_EQ(next.gen, 1);
  ASSERT_EQ(cmd.kind(), Cmd::Kind::Tick);
  const std::optional<Msg> fired = runCmd(cmd);
  EXPECT_NE(as<tickMsg>(fired), nullptr);
}

// A result asked for under another selection or pin set must leave no trace,
// and the chain must go on with a pass for the current targets at once.
TEST(Update, RefreshOfAnotherGenerationIsDroppedAndANewPassStartsAtOnce) {
  for (std::int64_t resultGen : {0, 2}) {
    SCOPED_TRACE(resultGen);
    Model m = collected();
    auto [moved, keyCmd] = Update(m, Msg(tui::KeyMsg{"down"}));
    ASSERT_EQ(moved.gen, 1);
    ASSERT_FALSE(keyCmd);

    auto [next, cmd] = Update(moved, Msg(refreshMsg{resultGen, busyResult()}));
    EXPECT_EQ(data(next), data(m));
    EXPECT_EQ(next.selected, 1);
    ASSERT_EQ(cmd.kind(), Cmd::Kind::Task);
    const std::optional<Msg> delivered = runCmd(cmd);
    const auto* msg = as<refreshMsg>(delivered);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->Gen, 1);
  }
}

TEST(Update, LogTailIsTakenOnlyForTheCurrentGenerationAndSelectedJob) {
  struct Case {
    std::string name;
    std::int64_t gen;
    std::string jobID;
    std::optional<std::string> err;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"CurrentAndSelected", 4, "b", std::nullopt, true},
      {"WithReadError", 4, "b", "stdout: permission denied", true},
      {"OlderGeneration", 3, "b", std::nullopt, false},
      {"NewerGeneration", 5, "b", std::nullopt, false},
      {"OtherJob", 4, "a", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = modelWith(jobsNamed({"a", "b"}));
    m.selected = 1;
    m.gen = 4;
    m.showLogs = true;
    m.logLoading = true;
    m.logTail = {"old"};
    m.logTailJob = "a";
    m.logTailErr = "previous";

    logTailMsg msg{c.gen, c.jobID, {"one", "two"}, std::nullopt};
    if (c.err) msg.Err = Error(*c.err);
    auto [next, cmd] = Update(m, Msg(msg));
    EXPECT_FALSE(cmd);
    if (c.accepted) {
      EXPECT_FALSE(next.logLoading);
      EXPECT_EQ(next.logTailJob, "b");
      EXPECT_THAT(next.logTail, ElementsAre("one", "two"));
      EXPECT_EQ(next.logTailErr, c.err.value_or(""));
    } else {
      EXPECT_TRUE(next.logLoading);
      EXPECT_EQ(next.logTailJob, "a");
      EXPECT_THAT(next.logTail, ElementsAre("old"));
      EXPECT_EQ(next.logTailErr, "previous");
    }
  }
}

TEST(Update, WindowSizeMakesTheModelReady) {
  auto [next, cmd] = Update(modelWith(), Msg(tui::WindowSizeMsg{120, 40}));
  EXPECT_EQ(next.width, 120);
  EXPECT_EQ(next.height, 40);
  EXPECT_TRUE(next.ready);
  EXPECT_FALSE(cmd);
}

TEST(Update, BackgroundColourSetsDarkByHslLightness) {
  struct Case {
    std::string name;
    tui::BackgroundColorMsg bg;
    bool dark;
  };
  const std::vector<Case> cases = {
      {"Black", {true, 0, 0, 0}, true},
      {"White", {true, 255, 255, 255}, false},
      {"DarkGrey", {true, 127, 127, 127}, true},
      {"MidGrey", {true, 128, 128, 128}, false},
      // Lightness, not luminance: (max + min) / 2 of pure blue is 0.5.
      {"PureBlue", {true, 0, 0, 255}, false},
      {"Unreadable", {false, 255, 255, 255}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool before : {false, true}) {
      Model m = modelWith();
      m.dark = before;
      auto [next, cmd] = Update(m, Msg(c.bg));
      EXPECT_EQ(next.dark, c.dark);
      EXPECT_EQ(next.background, BackgroundState::Known);
      EXPECT_FALSE(cmd);
    }
  }
}

// The runtime's word that no answer came and none was announced makes the
// background unknown, unless an answer has already come; an answer after it
// still counts.
TEST(Update, UnansweredBackgroundIsUnknownUntilAnAnswerComes) {
  tui::BackgroundColorMsg unanswered;
  unanswered.unanswered = true;
  const tui::BackgroundColorMsg black{true, 0, 0, 0};

  Model m = modelWith();
  EXPECT_EQ(m.background, BackgroundState::Awaited);
  m = Update(std::move(m), Msg(unanswered)).first;
  EXPECT_EQ(m.background, BackgroundState::Unknown);
  EXPECT_FALSE(m.dark);
  m = Update(std::move(m), Msg(black)).first;
  EXPECT_EQ(m.background, BackgroundState::Known);
  EXPECT_TRUE(m.dark);
  m = Update(std::move(m), Msg(unanswered)).first;
  EXPECT_EQ(m.background, BackgroundState::Known);
  EXPECT_TRUE(m.dark);
}

// What a mouse event may change.
struct Pointer {
  int selected;
  std::int64_t gen;
  int chartFocus;
  enum focus focus;
  chartCrosshairs crosshair;
  chartViews views;
  friend bool operator==(const Pointer&, const Pointer&) = default;
};

Pointer pointer(const Model& m) {
  return {m.selected, m.gen, m.chartFocus, m.focus, m.crosshair, m.views};
}

TEST(Update, MousePressesGoToTheHandlersAndTheRestIsIgnored) {
  Model m = modelWith(jobsNamed({"a", "b", "c"}));
  for (const char* name : {"m0", "m1", "m2"}) {
    m.points[SeriesKey{"a", name}] = {MakePoint("e", 1, 0, 1), MakePoint("e", 2, 10, 2)};
  }
  rebuildMetrics(m);
  m.width = 120;
  m.height = 40;
  m.ready = true;
  m.chartFocus = 2;

  const layout l = computeLayout(m);
  ASSERT_FALSE(l.jobs.empty());
  ASSERT_FALSE(l.charts.empty());
  const int jobX = l.jobs.x + 2;
  const int jobY = l.jobs.y + 1 + jobBlockHeight;  // the second job's block
  const int chartX = l.charts[0].x + l.charts[0].w / 2;
  const int chartY = l.charts[0].y + l.charts[0].h / 2;

  using tui::MouseAction;
  using tui::MouseButton;
  struct Case {
    std::string name;
    tui::MouseMsg msg;
    std::optional<Pointer> expected;  // nullopt: nothing changes
  };
  const std::vector<Case> cases = {
      {"LeftPressClicks",
       {jobX, jobY, MouseButton::Left, MouseAction::Press},
       pointer(handleMouseClick(m, {jobX, jobY, false}))},
      {"RightPressClicks",
       {jobX, jobY, MouseButton::Right, MouseAction::Press},
       pointer(handleMouseClick(m, {jobX, jobY, false}))},
      {"WheelUpZoomsIn",
       {chartX, chartY, MouseButton::WheelUp, MouseAction::Press},
       pointer(handleMouseWheel(m, {chartX, chartY, true}))},
      {"WheelDownZoomsOut",
       {chartX, chartY, MouseButton::WheelDown, MouseAction::Press},
       pointer(handleMouseWheel(m, {chartX, chartY, false}))},
      {"ReleaseIgnored", {jobX, jobY, MouseButton::Left, MouseAction::Release}, std::nullopt},
      {"MotionIgnored", {chartX, chartY, MouseButton::Left, MouseAction::Motion}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [next, cmd] = Update(m, Msg(c.msg));
    EXPECT_FALSE(cmd);
    if (c.expected) {
      EXPECT_NE(*c.expected, pointer(m)) << "the case must change something";
      EXPECT_EQ(pointer(next), *c.expected);
    } else {
      EXPECT_EQ(pointer(next), pointer(m));
    }
  }
}

TEST(Update, KeysGoToTheKeyHandler) {
  auto [next, cmd] = Update(modelWith(jobsNamed({"a", "b"})), Msg(tui::KeyMsg{"down"}));
  EXPECT_EQ(next.selected, 1);
  EXPECT_EQ(next.gen, 1);
  EXPECT_FALSE(cmd);

  auto [quitting, quit] = Update(modelWith(), Msg(tui::KeyMsg{"q"}));
  EXPECT_TRUE(quitting.quit);
  EXPECT_EQ(quit.kind(), Cmd::Kind::Quit);
}

TEST(Update, RuntimeMessagesChangeNothing) {
  const Model m = collected();
  for (const Msg& msg : {Msg(tui::ColorProfileMsg{}), Msg(tui::QuitMsg{})}) {
    auto [next, cmd] = Update(m, msg);
    EXPECT_EQ(data(next), data(m));
    EXPECT_FALSE(next.quit);
    EXPECT_FALSE(cmd);
  }
}

// The count of shadows left out belongs to the job list it came with.
TEST(ApplyRefresh, RemoteLeftOutFollowsTheJobList) {
  Model m = modelWith(jobsNamed({"a"}));
  RefreshResult withJobs;
  withJobs.JobsOK = true;
  withJobs.Jobs = jobsNamed({"a"});
  withJobs.RemoteLeftOut = 7;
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
  running.Live = LiveRef(std::make_shared<const JobLive>(final));
  Model m = modelWith({running, job("b", "running")});

  RefreshResult ended;
  ended.JobsOK = true;
  ended.Jobs = {job("a", "completed"), job("b", "running")};
  m = applyRefresh(m, ended).first;
  ASSERT_TRUE(m.jobs[0].Live);
  EXPECT_EQ(m.jobs[0].Live->Percent, (LiveValue{100, 42}));
  EXPECT_FALSE(m.jobs[1].Live) << "a running job has only what the pass read";
  m = applyRefresh(m, ended).first;
  EXPECT_TRUE(m.jobs[0].Live) << "kept from pass to pass";

  ended.Jobs = {job("b", "running")};
  m = applyRefresh(m, ended).first;
  ended.Jobs = {job("a", "completed"), job("b", "running")};
  m = applyRefresh(m, ended).first;
  EXPECT_FALSE(m.jobs[0].Live) << "gone once it left the list";
}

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
  const std::shared_ptr<const KeptDigest> accDigest = m.points.at(acc).Digest();

  // loss passes the cap and is trimmed; acc does not change; lr arrives
  // without points.
  RefreshResult second;
  second.Points[loss] = pointRun(15001, 10000);
  second.Points[lr] = {};
  m = applyRefresh(std::move(m), std::move(second)).first;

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
  Model m = collected();
  m.jobs[0].Status = "running";
  m.loading = true;
  RefreshResult res;
  res.Stale = true;
  auto [next, cmd] = applyRefresh(m, res);

  DataState want = data(m);
  want.loading = false;
  EXPECT_EQ(data(next), want);
  EXPECT_EQ(next.staleSince, fixedNow);
  EXPECT_EQ(next.lastRefresh, fixedNow);
  ASSERT_EQ(cmd.kind(), Cmd::Kind::Tick);
  EXPECT_EQ(cmd.delay(), 250ms);

  // The next good pass clears the mark.
  auto [fresh, again] = applyRefresh(next, RefreshResult{});
  EXPECT_EQ(fresh.staleSince, std::nullopt);
}

TEST(ApplyRefresh, CountsWarningsAndKeepsTheHighestMalformedCount) {
  Model m = modelWith();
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
  auto [next, cmd] = applyRefresh(m, res);
  EXPECT_THAT(next.metrics, ElementsAre("acc", "loss", "progress.percent"));
  EXPECT_EQ(next.chartFocus, 2);
}

TEST(RebuildMetrics, NoMetricsGiveFocusZero) {
  Model m = modelWith();
  m.metrics = {"gone"};
  m.chartFocus = 3;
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
    EXPECT_EQ(m.gen, 9);
    ASSERT_EQ(m.jobByID.size(), c.newIDs.size());
    for (std::size_t i = 0; i < c.newIDs.size(); ++i)
      EXPECT_EQ(m.jobByID[c.newIDs[i]], static_cast<int>(i));
  }
}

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

// Every pass ends in one message and every message starts exactly one
// successor, whatever the keys do in between; a pass overtaken by a new
// selection is followed by a new pass at once instead of a timer.
TEST(RefreshChain, ExactlyOnePassOrTimerIsPendingAtEveryStep) {
  Model m = modelWith(jobsNamed({"a", "b", "c"}));
  std::optional<Cmd> pending = modeltest::childOfKind(Init(m), Cmd::Kind::Task);
  ASSERT_TRUE(pending);

  struct Step {
    std::string key;      // pressed before the pending command finishes
    Cmd::Kind successor;  // what the finished command's message starts
  };
  const std::vector<Step> steps = {
      {"", Cmd::Kind::Tick},       // the first pass is applied
      {"", Cmd::Kind::Task},       // the timer fires
      {"down", Cmd::Kind::Task},   // that pass is overtaken by the move: dropped
      {"", Cmd::Kind::Tick},       // the replacement pass is applied
      {"enter", Cmd::Kind::Task},  // a timer is not tied to a generation
      {"", Cmd::Kind::Tick},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    if (!steps[i].key.empty()) {
      auto [next, cmd] = Update(std::move(m), Msg(tui::KeyMsg{steps[i].key}));
      m = std::move(next);
      EXPECT_FALSE(cmd) << "a key must not start a second chain";
    }
    std::optional<Msg> msg = runCmd(*pending);
    ASSERT_TRUE(msg);
    auto [next, cmd] = Update(std::move(m), *msg);
    m = std::move(next);
    ASSERT_EQ(cmd.kind(), steps[i].successor);
    pending = cmd;
  }
  EXPECT_EQ(m.gen, 2);
}

// A pass that left a backlog is followed by the next one at once; a stale
// one, or one with nothing left, waits for the timer as always.
TEST(RefreshChain, BacklogIsReadWithoutWaitingForTheTimer) {
  struct Case {
    const char* name;
    bool more;
    bool stale;
    Cmd::Kind successor;
  };
  const Case cases[] = {
      {"backlog", true, false, Cmd::Kind::Task},
      {"caught up", false, false, Cmd::Kind::Tick},
      {"backlog but stale", true, true, Cmd::Kind::Tick},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = modelWith(jobsNamed({"a"}));
    RefreshResult res;
    res.More = c.more;
    res.Stale = c.stale;
    auto [next, cmd] = Update(std::move(m), Msg(refreshMsg{0, std::move(res)}));
    ASSERT_EQ(cmd.kind(), c.successor);
    if (c.successor == Cmd::Kind::Task) {
      const std::optional<Msg> delivered = runCmd(cmd);
      EXPECT_NE(as<refreshMsg>(delivered), nullptr);
    }
  }
}

}  // namespace
}  // namespace orvik::monitor
