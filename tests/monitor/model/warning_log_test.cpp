// Counting warnings: each distinct warning once while it persists, again
// once it ended and came back; and the "w" pane's switch.

#include "monitor/model/warning_log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "monitor/model/keys.h"
#include "monitor/model/model_builders.h"
#include "monitor/model/update.h"

namespace orvik::monitor {
namespace {

using modeltest::eventRun;
using modeltest::jobsNamed;
using modeltest::modelWith;

// A warning is its source, job, field and reason together: one that differs from badRow only in
// its reason is counted apart.
const Warning badRow{WarningSource::jobList, "j7", "status", "converting NULL to string"};
const Warning otherRow{WarningSource::jobList, "j8", "exit_code", "not an integer"};
const Warning textLoss{WarningSource::eventData, "a", "loss", "text, not a number"};
const Warning remoteDown{WarningSource::remote, "", "remote.sqlite", "could not be read"};

// What one pass read and found.
struct Pass {
  // False also sets Stale in resultOf, which makes a pass that can neither confirm nor end a
  // job-list warning.
  bool jobs = true;                 // the job list was read
  std::vector<std::string> events;  // jobs with new events
  // False leaves an earlier remote warning standing even though the pass does not report it.
  bool remote = true;
  std::vector<Warning> found;
};

Pass seen(std::vector<Warning> found, std::vector<std::string> events = {}, bool remote = true) {
  return Pass{true, std::move(events), remote, std::move(found)};
}

// Always lists job "a". Each job in events gets a one-event run, and warnings go through
// AddWarning so its merging and per-pass limit apply.
RefreshResult resultOf(const Pass& p) {
  RefreshResult r;
  r.JobsOK = p.jobs;
  r.Jobs = jobsNamed({"a"});
  r.Stale = !p.jobs;
  r.WarningsRead.jobList = p.jobs;
  r.WarningsRead.remote = p.remote;
  // New events for a job are what let its event-data warnings end. seen({}) leaves textLoss
  // standing, while seen({}, {"a"}) ends it, so its return counts again, for 2.
  for (const std::string& job : p.events) r.Events[job] = eventRun(job, 1, 1);
  for (const Warning& w : p.found) AddWarning(r, w);
  return r;
}

TEST(WarningLog, EachDistinctWarningCountsOnceWhilePersisting) {
  const Pass stale{false, {}, false, {}};
  struct Case {
    const char* name;
    std::vector<Pass> passes;
    std::int64_t want;
  };
  // Trace of the fourth case: badRow begins (1), a whole read of the list ends it, and its return
  // begins it again (2).
  const Case cases[] = {
      {"a row skipped on every pass", {seen({badRow}), seen({badRow}), seen({badRow})}, 1},
      {"two rows in one pass", {seen({badRow, otherRow}), seen({badRow, otherRow})}, 2},
      {"the same warning twice in one pass", {seen({badRow, badRow})}, 1},
      {"skipped, read whole, skipped again", {seen({badRow}), seen({}), seen({badRow})}, 2},
      {"a stale pass neither repeats nor ends it", {seen({badRow}), stale, seen({badRow})}, 1},
      {"a new reason for the same row is another warning",
       {seen({badRow}), seen({Warning{WarningSource::jobList, "j7", "status", "too long"}})},
       2},
      {"an event value stands until the job's next events come without it",
       {seen({textLoss}, {"a"}), seen({}), seen({textLoss}, {"a"}), seen({}, {"a"}),
        seen({textLoss}, {"a"})},
       2},
      {"a remote failure on every pass", {seen({remoteDown}), seen({remoteDown})}, 1},
      {"a pass that did not read the remote database does not end it",
       {seen({remoteDown}), seen({}, {}, false), seen({remoteDown})},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = modelWith();
    for (const Pass& p : c.passes) m = applyRefresh(std::move(m), resultOf(p)).first;
    EXPECT_EQ(m.warnings, c.want);
    EXPECT_EQ(static_cast<std::int64_t>(m.warnLog.recent.size()), c.want)
        << "one row as each began";
  }
}

// The model adds each pass's unnamed occurrences, which is Warnings less WarningsNamed. Here that
// is 2, plus 1 from AddWarning, less the one named, so 2 per pass. The persisting badRow counts
// once, giving 1 + 3 × 2.
TEST(WarningLog, OccurrencesNoRecordNamesCountEachTime) {
  Model m = modelWith();
  for (int i = 0; i < 3; ++i) {
    RefreshResult r;
    r.Warnings = 2;  // past the limit of one pass, say
    AddWarning(r, badRow);
    r.WarningsRead.jobList = true;
    m = applyRefresh(std::move(m), r).first;
  }
  EXPECT_EQ(m.warnings, 1 + 3 * 2);
}

// Warnings counts every call, WarningList keeps maxPassWarnings distinct warnings, and
// WarningsNamed counts each call whose warning is listed: the first maxPassWarnings plus the
// repeat of j0.
TEST(WarningLog, APassNamesAtMostItsLimitOfDistinctWarnings) {
  RefreshResult r;
  for (std::size_t i = 0; i < maxPassWarnings + 10; ++i) {
    AddWarning(r, Warning{WarningSource::jobList, "j" + std::to_string(i), "status", "bad"});
  }
  AddWarning(r, Warning{WarningSource::jobList, "j0", "status", "bad"});
  EXPECT_EQ(r.WarningList.size(), maxPassWarnings);
  EXPECT_EQ(r.Warnings, static_cast<std::int64_t>(maxPassWarnings) + 11);
  EXPECT_EQ(r.WarningsNamed, static_cast<std::int64_t>(maxPassWarnings) + 1);
}

// noteWarning counts each call. The log keeps only the newest warningLogLimit, so reasons 0 to 4
// fall off and the front holds 5.
TEST(WarningLog, KeepsTheNewestForThePane) {
  Model m = modelWith();
  for (std::size_t i = 0; i < warningLogLimit + 5; ++i) {
    noteWarning(m, Warning{WarningSource::notify, "", "ORVIK_NOTIFY_COMMAND", std::to_string(i)});
  }
  EXPECT_EQ(m.warnings, static_cast<std::int64_t>(warningLogLimit) + 5);
  ASSERT_EQ(m.warnLog.recent.size(), warningLogLimit);
  EXPECT_EQ(m.warnLog.recent.front().Reason, "5");
  EXPECT_EQ(m.warnLog.recent.back().Reason, std::to_string(warningLogLimit + 4));
}

// Opening the pane turns off the events pane and resets the lower scroll. e, l and s each replace
// it, and w again closes it.
TEST(WarningLog, WOpensThePaneInPlaceOfTheOthers) {
  Model m = modelWith(jobsNamed({"a"}));
  ASSERT_TRUE(m.showEvents);
  m.lowerScroll = 4;
  m = handleKey(std::move(m), tui::KeyMsg{"w"}).first;
  EXPECT_TRUE(m.warnLog.shown);
  EXPECT_FALSE(m.showEvents);
  EXPECT_EQ(m.lowerScroll, 0);
  for (const char* k : {"e", "l", "s"}) {
    SCOPED_TRACE(k);
    // A copy of m, so each key starts from the same open pane.
    Model other = handleKey(m, tui::KeyMsg{k}).first;
    EXPECT_FALSE(other.warnLog.shown) << "another pane takes its place";
  }
  m = handleKey(std::move(m), tui::KeyMsg{"w"}).first;
  EXPECT_FALSE(m.warnLog.shown);
  EXPECT_FALSE(m.showEvents || m.showLogs || m.showSlowest) << "closing opens nothing";
}

}  // namespace
}  // namespace orvik::monitor
