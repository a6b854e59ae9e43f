// The model's commands run for real against state homes built in temporary
// directories: refresh passes through a Querier, log tails from files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"
#include "monitor/model/commands.h"
#include "monitor/model/keys.h"
#include "monitor/model/model_builders.h"
#include "monitor/model/update.h"
#include "monitor/sources/querier.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using modeltest::as;
using modeltest::runCmd;
using orvik::testing::MakeJob;
using orvik::testing::StateHome;
using orvik::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

using modeltest::seqs;

// Delivers the message of a command that must be a refresh pass.
std::pair<Model, Cmd> finishPass(Model m, const Cmd& pass) {
  // The command must be a task; it is run inline, and its refreshMsg is handed to Update, which
  // returns the next command (normally the timer).
  EXPECT_EQ(pass.kind(), Cmd::Kind::Task);
  std::optional<Msg> msg = runCmd(pass);
  EXPECT_NE(as<refreshMsg>(msg), nullptr);
  // With no message, the model comes back untouched with an empty command, so the caller can go on
  // after the failed expectation.
  if (!msg) return {std::move(m), Cmd{}};
  return Update(std::move(m), *msg);
}

// One more pass as the timer would start it.
Model tickAndRefresh(Model m) {
  // Updating the model with a tick yields the pass command that the timer would start.
  auto [ticked, pass] = Update(std::move(m), Msg(tickMsg{}));
  return finishPass(std::move(ticked), pass).first;
}

class RefreshPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The home holds job-a (running, loss events from seq 1, 5 of them) and job-b (acc events from
    // seq 1, 3 of them).
    ORVIK_ASSERT_OK(home_.CreateJobsDB());
    ORVIK_ASSERT_OK(home_.AddJobs({MakeJob("job-a", "running"), MakeJob("job-b")}));
    ORVIK_ASSERT_OK(home_.AddMetricEvents("job-a", 1, 5, "loss"));
    ORVIK_ASSERT_OK(home_.AddMetricEvents("job-b", 1, 3, "acc"));
    q_ = NewQuerier(home_.config());
  }
  // Closes the querier each test opened in SetUp.
  void TearDown() override { q_->Close(); }

  // The model after the first pass, with the given job selected.
  Model started(const std::string& selectedID) {
    Model m = New(home_.config(), q_);
    // Init returns the first refresh pass as a task child among its commands.
    auto first = modeltest::childOfKind(Init(m), Cmd::Kind::Task);
    EXPECT_TRUE(first);
    if (!first) return m;
    m = finishPass(std::move(m), *first).first;
    EXPECT_TRUE(m.jobByID.contains(selectedID));
    // Selection is by row index, looked up by ID because the list order comes from the pass.
    m.selected = m.jobByID[selectedID];
    return m;
  }

  TempDir dir_;
  StateHome home_{dir_.path()};
  std::shared_ptr<Querier> q_;
};

// A row the list cannot read, skipped on every pass, is one warning until a
// pass reads it whole; broken again, it counts again.
TEST_F(RefreshPassTest, ARowSkippedOnEveryPassIsOneWarningWhileItStaysBad) {
  orvik::testing::JobRow bad = MakeJob("bad", "running");
  // A NULL status makes the row unreadable, with the conversion error quoted below.
  bad.status.reset();
  ORVIK_ASSERT_OK(home_.AddJobs({bad}));
  Model m = started("job-a");
  // Five more passes skip the same row, yet the count stays at one.
  for (int i = 0; i < 5; ++i) m = tickAndRefresh(std::move(m));
  EXPECT_EQ(m.warnings, 1);
  const Warning want{WarningSource::jobList, "bad", "status",
                     "converting NULL to string is unsupported"};
  EXPECT_THAT(m.warnLog.recent, ElementsAre(want));

  // Two passes after the row reads whole again, the count is unchanged; breaking it again adds a
  // second warning.
  ORVIK_ASSERT_OK(home_.ExecJobsDB("UPDATE jobs SET status = 'running' WHERE job_id = 'bad'"));
  m = tickAndRefresh(tickAndRefresh(std::move(m)));
  EXPECT_EQ(m.warnings, 1);
  ORVIK_ASSERT_OK(home_.ExecJobsDB("UPDATE jobs SET status = NULL WHERE job_id = 'bad'"));
  m = tickAndRefresh(tickAndRefresh(std::move(m)));
  EXPECT_EQ(m.warnings, 2);
  EXPECT_THAT(m.warnLog.recent, ElementsAre(want, want));
}

TEST_F(RefreshPassTest, FirstPassListsJobsAndLaterPassesBringOnlyNewEvents) {
  Model m = New(home_.config(), q_);
  auto first = modeltest::childOfKind(Init(m), Cmd::Kind::Task);
  ASSERT_TRUE(first);
  auto [listed, timer] = finishPass(std::move(m), *first);
  EXPECT_THAT(listed.jobs, SizeIs(2));
  EXPECT_FALSE(listed.loading);
  // Nothing was selected when the first pass was asked for.
  EXPECT_THAT(listed.events, IsEmpty());
  ASSERT_EQ(timer.kind(), Cmd::Kind::Tick);
  // 250 ms is the timer after a pass that found jobs; an empty home waits 1 s instead.
  EXPECT_EQ(timer.delay(), 250ms);

  listed.selected = listed.jobByID["job-a"];
  Model m2 = tickAndRefresh(std::move(listed));
  EXPECT_THAT(seqs(m2.events["job-a"]), ElementsAre(1, 2, 3, 4, 5));
  // lastSeq holds the highest sequence seen, which the next pass asks from.
  EXPECT_EQ(m2.lastSeq["job-a"], 5);
  EXPECT_THAT(m2.metrics, ElementsAre("loss"));
  EXPECT_THAT((m2.points[SeriesKey{"job-a", "loss"}]), SizeIs(5));

  // The next pass asks from the high-water mark on, so nothing doubles.
  Model m3 = tickAndRefresh(std::move(m2));
  EXPECT_THAT(m3.events["job-a"], SizeIs(5));
  EXPECT_THAT((m3.points[SeriesKey{"job-a", "loss"}]), SizeIs(5));

  // Sequences 6 and 7 are new, and the next pass must bring only them.
  ORVIK_ASSERT_OK(home_.AddMetricEvents("job-a", 6, 2, "loss"));
  Model m4 = tickAndRefresh(std::move(m3));
  EXPECT_THAT(seqs(m4.events["job-a"]), ElementsAre(1, 2, 3, 4, 5, 6, 7));
  EXPECT_EQ(m4.lastSeq["job-a"], 7);
  EXPECT_THAT((m4.points[SeriesKey{"job-a", "loss"}]), SizeIs(7));
}

// The pass sees the model as it was when the command was built, whatever
// the model does while the pass runs.
TEST_F(RefreshPassTest, CommandCapturesTheRequestWhenBuilt) {
  Model m = started("job-a");
  // The command is built with a high-water mark of 3, so it must bring 4 and 5 only.
  m.lastSeq["job-a"] = 3;
  Cmd pass = refreshCmd(m);

  // None of these later changes may reach the pass already built.
  m.lastSeq["job-a"] = 0;
  m.selected = m.jobByID["job-b"];
  m.pinned["job-b"] = true;
  m.jobs.clear();

  const std::optional<Msg> delivered = runCmd(pass);
  const auto* msg = as<refreshMsg>(delivered);
  ASSERT_NE(msg, nullptr);
  EXPECT_THAT(msg->Result.Events, SizeIs(1));
  EXPECT_THAT(seqs(msg->Result.Events.at("job-a")), ElementsAre(4, 5));
}

TEST_F(RefreshPassTest, PassOvertakenBySelectionIsReplacedByOneForTheNewJob) {
  Model m = started("job-a");
  Cmd oldPass = refreshCmd(m);
  // Moves the selection to the other job, whichever row job-a was listed in.
  const char* key = m.selected == 0 ? "down" : "up";
  auto [moved, none] = Update(std::move(m), Msg(tui::KeyMsg{key}));
  // Moving the selection returns no command at once.
  ASSERT_FALSE(none);
  const std::string newID = moved.selectedJobID();
  ASSERT_EQ(newID, "job-b");

  // The old pass was for job-a, so Update drops its events and returns a new pass for job-b.
  auto [dropped, newPass] = finishPass(std::move(moved), oldPass);
  EXPECT_THAT(dropped.events, IsEmpty());
  auto [applied, timer] = finishPass(std::move(dropped), newPass);
  EXPECT_EQ(timer.kind(), Cmd::Kind::Tick);
  EXPECT_FALSE(applied.events.contains("job-a"));
  EXPECT_THAT(applied.events[newID], SizeIs(3));
}

TEST(RefreshPass, EmptyStateHomeShowsTheEmptyState) {
  TempDir dir;
  StateHome home(dir.path());
  auto q = NewQuerier(home.config());
  Model m = New(home.config(), q);
  auto [next, timer] = finishPass(m, refreshCmd(m));
  q->Close();
  EXPECT_TRUE(next.empty);
  EXPECT_EQ(next.emptyMsg,
            "no jobs found: jobs.sqlite is missing and no event mirrors are present");
  // 1 s, not the 250 ms used when jobs are found.
  EXPECT_EQ(timer.delay(), 1s);
  // Shows that querying a missing jobs.sqlite leaves the directory as it was.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()))
      << "a refresh pass must not create anything in the state home";
}

TEST(RefreshPass, WithoutAQuerierThePassComesBackStale) {
  Model m = modeltest::modelWith(modeltest::jobsNamed({"a"}));
  auto [next, timer] = finishPass(m, refreshCmd(m));
  // The pass is marked stale, but the jobs the model already listed are kept and the timer is
  // still set.
  EXPECT_TRUE(next.staleSince.has_value());
  EXPECT_THAT(next.jobs, SizeIs(1));
  EXPECT_EQ(timer.kind(), Cmd::Kind::Tick);
}

TEST(LogTailCommand, ReadsTheSelectedJobsLogsIntoTheModel) {
  TempDir dir;
  StateHome home(dir.path());
  ORVIK_ASSERT_OK(home.WriteFile("logs/three.out", "one\ntwo\nthree\n"));
  ORVIK_ASSERT_OK(home.WriteFile("logs/both.out", "out line\n"));
  ORVIK_ASSERT_OK(home.WriteFile("logs/both.err", "err line\n"));
  // Writing a file inside makes "logs/dir.out" a directory, so reading it as stdout fails.
  ORVIK_ASSERT_OK(home.WriteFile("logs/dir.out/keep", ""));

  struct Case {
    std::string name;
    std::string stdoutPath;
    std::string stderrPath;
    std::vector<std::string> lines;
    std::string errPrefix;  // empty: no error
  };
  const std::vector<Case> cases = {
      {"StdoutOnlyUnprefixed", "logs/three.out", "logs/none.err", {"one", "two", "three"}, ""},
      {"BothPrefixed",
       "logs/both.out",
       "logs/both.err",
       {"[stdout] out line", "[stderr] err line"},
       ""},
      {"AbsolutePathsAsTheyAre", dir.Join("logs/three.out"), "", {"one", "two", "three"}, ""},
      {"MissingFilesAreNoError", "logs/none.out", "logs/none.err", {}, ""},
      {"UnreadableStdout", "logs/dir.out", "", {}, "stdout: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobSummary j = modeltest::job("job-x");
    j.StdoutPath = c.stdoutPath;
    j.StderrPath = c.stderrPath;
    // The job under test is second, so the command has to read the selected row, not the first.
    Model m = modeltest::modelWith({modeltest::job("job-w"), j});
    m.cfg = home.config();
    m.data = NewQuerier(m.cfg);
    m.selected = 1;
    // The log message must carry this generation back.
    m.gen = 3;

    // Opening the log pane returns the tail command along with the opened model, which is kept for
    // Update below.
    auto [opened, cmd] = toggleLogs(m);
    ASSERT_EQ(cmd.kind(), Cmd::Kind::Task);
    std::optional<Msg> msg = runCmd(cmd);
    const auto* tail = as<logTailMsg>(msg);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->Gen, 3);
    EXPECT_EQ(tail->JobID, "job-x");

    auto [shown, none] = Update(opened, *msg);
    EXPECT_FALSE(shown.logLoading);
    EXPECT_EQ(shown.logTailJob, "job-x");
    EXPECT_EQ(shown.logTail, c.lines);
    if (c.errPrefix.empty()) {
      EXPECT_EQ(shown.logTailErr, "");
    } else {
      EXPECT_THAT(shown.logTailErr, ::testing::StartsWith(c.errPrefix));
    }
  }
}

TEST(LogTailCommand, NoneWithoutASelectedJob) {
  // An empty list has no selected job.
  EXPECT_FALSE(logTailCmd(modeltest::modelWith()));
  Model m = modeltest::modelWith(modeltest::jobsNamed({"a"}));
  // Row 4 does not exist in a one-job list.
  m.selected = 4;
  EXPECT_FALSE(logTailCmd(m));
}

}  // namespace
}  // namespace orvik::monitor
