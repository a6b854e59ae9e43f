// How a stalled job shows in the jobs panel and the header.

#include "monitor/view/stall_marks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "jobs_fixture.h"
#include "monitor/view/header.h"
#include "monitor/view/jobs_panel.h"
#include "monitor/view/plain_text.h"
#include "tui/width.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using plain::plainLines;
using plain::stripSGR;

// A fixed instant that every job time and the model clock are measured from, so quiet times and
// the ages drawn from them come out exact.
const auto stallNow = std::chrono::system_clock::time_point(1'700'000'000s);

// A running job whose events came every second, the newest `quiet` ago.
JobSummary quietJob(std::string id, std::chrono::seconds quiet, std::string status = "running") {
  JobSummary j;
  j.JobID = std::move(id);
  j.Status = std::move(status);
  j.EventCount = 12;
  j.ExitCode = 3;
  // Nine event times one second apart, the newest `quiet` before stallNow: with 7min they run from
  // 7m00s to 7m08s before it, and the quiet time read from them is 7m00s.
  for (int i = 0; i < 9; ++i) j.RecentEventTimes.push_back(stallNow - quiet - i * 1s);
  return j;
}

Model stallModel(std::vector<JobSummary> jobs, int selected = 0) {
  Model m = jobstest::withJobs(std::move(jobs), selected);
  // The view asks the model for the time through `now`, so pinning it to stallNow makes every
  // quiet time in these tests fixed.
  m.now = [] { return stallNow; };
  return m;
}

TEST(StalledJobRow, FactsRowEndsWithTheQuietTime) {
  // Selected first, then not selected: the same text either way.
  const Model m = stallModel({quietJob("a", 7min), quietJob("b", 7min), quietJob("c", 30s)});
  // Index 0 is the selected job and 1 is not; row 2 of each job block is its facts row.
  for (int i : {0, 1}) {
    const std::vector<std::string> rows = jobBlock(m, i, 32);
    EXPECT_EQ(stripSGR(rows[2]), "  evt 12 · exit 3  stalled 7m00s") << i;
    // The styled row, escapes included, still measures exactly the 32 columns asked for.
    EXPECT_EQ(tui::Width(rows[2]), 32) << i;
    EXPECT_NE(rows[2].find("stalled"), std::string::npos);
  }
  // A job within its bound keeps the usual row.
  EXPECT_EQ(stripSGR(jobBlock(m, 2, 32)[2]), "  evt 12 · exit 3               ");

  // Narrow: the facts give way to the mark, cut with "…", and then the mark
  // is cut.
  EXPECT_EQ(stripSGR(jobBlock(m, 1, 20)[2]), "  evt… stalled 7m00s");
  // At 14 columns the facts are gone entirely and the mark itself loses its last character, with
  // no "…" added.
  EXPECT_EQ(stripSGR(jobBlock(m, 1, 14)[2]), "  stalled 7m00");
}

TEST(StalledJobRow, LongQuietTimesInDaysAndCutFactsKeepTheirTags) {
  struct Case {
    std::chrono::seconds quiet;
    const char* want;
  };
  // Up to exactly 48h the age is hours and minutes; past it, whole days rounded down: 23031h15m is
  // 959 days and 15h, so "959d".
  const Case cases[] = {
      {7min, "7m00s"},
      {47h + 59min, "47h59m"},
      {48h, "48h00m"},
      {48h + 1s, "2d"},
      {std::chrono::seconds(23031 * 3600 + 15 * 60), "959d"},
  };
  for (const Case& c : cases) EXPECT_EQ(stalledAge(c.quiet), c.want) << c.quiet.count();

  JobSummary old = quietJob("a", std::chrono::seconds(23031 * 3600));
  old.Tags = {"gpu", "nightly"};
  const Model m = stallModel({old});
  // At 44 columns the tags stay whole and "exit 3" gives way to "…" before the mark; at 54 every
  // fact fits.
  EXPECT_EQ(stripSGR(jobBlock(m, 0, 44)[2]), "  evt 12 · tags gpu,nightly · … stalled 959d");
  EXPECT_EQ(stripSGR(jobBlock(m, 0, 54)[2]),
            "  evt 12 · tags gpu,nightly · exit 3      stalled 959d");
}

TEST(StalledJobRow, OnlyRunningJobsAreMarked) {
  // Ten quiet minutes but statuses other than "running", so neither row may carry the mark.
  const Model m = stallModel({quietJob("x", 10min, "orphaned"), quietJob("y", 10min, "failed")}, 5);
  for (int i : {0, 1}) {
    EXPECT_EQ(stripSGR(jobBlock(m, i, 30)[2]).find("stalled"), std::string::npos) << i;
  }
}

TEST(StalledBadge, CountAfterTheStatusBadgesOnlyWhenSome) {
  Model m = stallModel({quietJob("a", 7min), quietJob("b", 3h), quietJob("c", 30s)});
  EXPECT_EQ(stripSGR(stalledBadge(m)), "stalled 2");
  const std::vector<std::string> lines = plainLines(renderSummaryHeader(m, rect{0, 0, 90, 6}));
  // The stalled count follows the status badges on the second header line, while the attention
  // count on the third stays at 0.
  EXPECT_NE(lines[1].find("orphaned 0  stalled 2"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("attention 0"), std::string::npos) << "attention is unchanged";

  m.jobs.pop_back();
  m.jobs.pop_back();
  // After the two pops only job "a" is left; moving its newest event time to stallNow leaves
  // nothing quiet, so the badge is the empty string and the header drops it.
  m.jobs.front().RecentEventTimes.front() = stallNow;  // it wrote again
  EXPECT_EQ(stalledBadge(m), "");
  EXPECT_EQ(plainLines(renderSummaryHeader(m, rect{0, 0, 90, 6}))[1].find("stalled"),
            std::string::npos);
}

}  // namespace
}  // namespace orvik::monitor
