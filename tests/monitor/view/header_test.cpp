/*
 * Checks the summary header and the helpers behind it: ages formatted from durations and from
 * seconds, creation timestamps parsed into ages, jobs counted by status, the attention and
 * oldest-running figures, and the coloured badges. The helpers build a model with its clock pinned
 * at fixedNow and jobByID filled, give a job one progress point, and read the header's inner rows
 * with trailing blanks trimmed. Colour checks look for exact SGR byte sequences in the raw output,
 * so they break if the style code changes how it writes a colour.
 */
#include "monitor/view/header.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "monitor/view/plain_text.h"
#include "monitor/view/progress.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using plain::innerRows;
using plain::trimRight;

// Every age in these tests is measured from 2024-05-01T12:00:00Z.
using frametest::fixedNow;

// An empty creation time parses to no age, so jobs made without one never count toward the oldest
// running age.
JobSummary headerJob(std::string id, std::string status, std::string created = "",
                     std::int64_t events = 0) {
  JobSummary j;
  j.JobID = std::move(id);
  j.Status = std::move(status);
  j.CreatedAt = std::move(created);
  j.EventCount = events;
  return j;
}

Model headerModel(std::vector<JobSummary> jobs = {}) {
  Model m = New(Config{}, nullptr);
  m.now = [] { return fixedNow; };
  m.jobs = std::move(jobs);
  // jobByID maps each id to its index in jobs, kept in step with the list.
  for (std::size_t i = 0; i < m.jobs.size(); ++i) m.jobByID[m.jobs[i].JobID] = static_cast<int>(i);
  return m;
}

void setProgress(Model& m, const std::string& id, double y) {
  // Writes one point of value y under the job's progress series; the attention tests read it as
  // the job's progress.
  m.points[SeriesKey{id, progressMetric}].push_back(MakePoint("p", 1, 0, y));
}

std::vector<std::string> headerRows(const Model& m, int w = 120) {
  // The header is headerH rows tall; innerRows keeps the rows between the borders, and trimming
  // lets a row be compared without its padding.
  std::vector<std::string> rows = innerRows(renderSummaryHeader(m, rect{0, 0, w, headerH}));
  for (std::string& r : rows) r = trimRight(r);
  return rows;
}

TEST(FormatAge, Table) {
  struct tc {
    std::chrono::nanoseconds d;
    const char* want;
  };
  const tc cases[] = {
      {0s, "0s"},
      {-5s, "0s"},
      {500ms, "0m00s"},
      {65s, "1m05s"},
      {59min + 59s + 999ms, "59m59s"},
      {1h, "1h00m"},
      {3h + 7min + 30s, "3h07m"},
      {49h, "49h00m"},
  };
  // Zero and negative spans print "0s", while any positive span prints minutes and seconds, so
  // 500ms gives "0m00s". From one hour the seconds drop out: 3h 7m 30s gives "3h07m".
  for (const tc& c : cases) EXPECT_EQ(formatAge(c.d), c.want) << c.d.count();
}

TEST(FormatAgeOfSeconds, TruncatesAndFitsAnySpanOfTimestamps) {
  struct tc {
    double seconds;
    const char* want;
  };
  const tc cases[] = {
      {0, "0s"},
      {-1, "0s"},
      {0.5, "0m00s"},
      {42.999, "0m42s"},
      {3725, "1h02m"},
      // Past the 64-bit nanosecond range (about 292 years).
      {109575.0 * 86400, "2629800h00m"},
      {9223372036.9, "2562047h47m"},
      // Years 0000 to 9999, the widest span a timestamp can name.
      {315569519999.0, "87658199h59m"},
  };
  // Fractions are cut, not rounded: 42.999 gives "0m42s". 3725 s is 1 h, 2 min and 5 s, so it
  // gives "1h02m". The larger cases lie beyond a nanosecond duration and must still format.
  for (const tc& c : cases) EXPECT_EQ(formatAgeOfSeconds(c.seconds), c.want) << c.seconds;
}

TEST(AgeOf, ParsesZonedInstantsOnly) {
  // 11:58:30Z is 90 s before the pinned 12:00:00Z.
  EXPECT_EQ(ageOf("2024-05-01T11:58:30Z", fixedNow), 90s);
  EXPECT_EQ(ageOf("2024-05-01T11:59:59.75Z", fixedNow), 250ms);
  EXPECT_EQ(ageOf("2024-05-01T13:00:00+02:00", fixedNow), 1h);  // 11:00 UTC
  // Without a zone, a time in the future, an unparsable string or an empty one, the age is zero
  // rather than an error.
  EXPECT_EQ(ageOf("2024-05-01T12:00:00", fixedNow), 0ns);       // no zone
  EXPECT_EQ(ageOf("2024-05-01T12:00:01Z", fixedNow), 0ns);      // in the future
  EXPECT_EQ(ageOf("not a time", fixedNow), 0ns);
  EXPECT_EQ(ageOf("", fixedNow), 0ns);
  // Far outside the nanosecond clock's range: saturates instead of wrapping.
  EXPECT_GT(ageOf("0001-01-01T00:00:00Z", fixedNow), 24h * 365 * 200);
}

TEST(Summary, CountsEachJobOnceByExactStatus) {
  // "Running" with a capital R does not match "running", so it counts as other together with the
  // empty status; events add up over every job: 3 + 4 + 10 = 17.
  const Model m = headerModel({headerJob("a", "running", "", 3), headerJob("b", "Running", "", 4),
                               headerJob("c", "failed"), headerJob("d", ""),
                               headerJob("e", "completed", "", 10)});
  const summaryCounts c = summary(m);
  EXPECT_EQ(c.running, 1);
  EXPECT_EQ(c.other, 2);
  EXPECT_EQ(c.failed, 1);
  EXPECT_EQ(c.completed, 1);
  EXPECT_EQ(c.events, 17);
}

TEST(AttentionCount, RunningJobsCountOnlyWithUnfinishedProgress) {
  Model m = headerModel({headerJob("f", "failed"), headerJob("o", "orphaned"),
                         headerJob("r50", "running"), headerJob("r100", "running"),
                         headerJob("rnone", "running"), headerJob("r999", "running"),
                         headerJob("c50", "completed"), headerJob("q", "queued")});
  setProgress(m, "r50", 50);
  setProgress(m, "r100", 100);
  setProgress(m, "r999", 99.9);
  setProgress(m, "c50", 50);  // not running: no attention
  // Failed and orphaned count: 2. Running with progress under 100 counts: r50 and r999 (99.9), 2
  // more. r100 is finished, rnone has no progress, and neither c50 nor the queued job is running:
  // 4 in all.
  EXPECT_EQ(attentionCount(m), 4);
}

TEST(OldestRunningAge, LargestPositiveAgeAmongRunningJobs) {
  const Model m =
      headerModel({headerJob("a", "running", "2024-05-01T11:58:30Z"),
                   headerJob("b", "running", "2024-05-01T11:50:00Z"),
                   headerJob("c", "completed", "2024-05-01T01:00:00Z"),
                   headerJob("d", "running", "2024-05-01T10:00:00"),  // no zone: ignored
                   headerJob("e", "running", "2024-05-02T00:00:00Z")});
  // a is 90 s old and b 10 min; c is not running, d has no zone and e lies in the future, so b's
  // 10 minutes is the largest.
  EXPECT_EQ(oldestRunningAge(m), 10min);
  EXPECT_EQ(oldestRunningAge(headerModel({headerJob("x", "running", "garbage")})), 0ns);
}

TEST(StatusBadge, ZeroIsFaintAndUncoloured) {
  const tui::Color green = tui::Color::Hex("#008300");
  EXPECT_EQ(statusBadge("running", 2, green), "\x1b[38;2;0;131;0mrunning 2\x1b[0m");
  // A zero badge loses its colour and is drawn faint instead.
  EXPECT_EQ(statusBadge("running", 0, green), "\x1b[2mrunning 0\x1b[0m");
}

TEST(SummaryHeader, NoJobs) {
  Model m = headerModel();
  const std::string out = renderSummaryHeader(m, rect{0, 0, 80, headerH});
  const std::vector<std::string> want = {
      "running 0  completed 0  failed 0  cancelled 0  orphaned 0",
      "attention 0",
      "jobs 0 · events 0",
      "mode sqlite  ·  refresh –",
  };
  // With no jobs the "other" badge is left out, and "–" stands in for the refresh age because
  // there has been no refresh yet.
  EXPECT_EQ(headerRows(m, 80), want);
  EXPECT_EQ(plain::plainLines(out)[0].rfind("╭─ Orvik monitor ─", 0), 0u);
  // All five zero badges and the attention line are faint.
  EXPECT_NE(out.find("\x1b[2mrunning 0"), std::string::npos);
  EXPECT_NE(out.find("\x1b[2morphaned 0"), std::string::npos);
  EXPECT_NE(out.find("\x1b[2mattention 0"), std::string::npos);
}

TEST(SummaryHeader, MixedStatusesAndPins) {
  Model m = headerModel({headerJob("f", "failed", "", 5), headerJob("o", "orphaned"),
                         headerJob("r50", "running", "2024-05-01T11:58:30Z", 7),
                         headerJob("r100", "running", "2024-05-01T11:50:00Z"),
                         headerJob("rnone", "running"), headerJob("q", "queued")});
  setProgress(m, "r50", 50);
  setProgress(m, "r100", 100);
  m.pinned = {{"f", true}, {"q", true}};
  const std::vector<std::string> rows = headerRows(m);
  ASSERT_EQ(rows.size(), 4u);
  // Three running (r50, r100, rnone); the queued job is the only "other", and that badge appears
  // only because it is nonzero.
  EXPECT_EQ(rows[0], "running 3  completed 0  failed 1  cancelled 0  orphaned 1  other 1");
  EXPECT_EQ(rows[1], "attention 3");
  // Events 5 + 7 = 12; the oldest running job is r100, created at 11:50, 10 minutes before the
  // pinned clock.
  EXPECT_EQ(rows[2], "jobs 6 · events 12 · pinned 2 · oldest running 10m00s");

  const std::string out = renderSummaryHeader(m, rect{0, 0, 120, headerH});
  // A nonzero attention count is bold as well as coloured.
  EXPECT_NE(out.find("\x1b[1m\x1b[38;2;227;73;72mattention 3"), std::string::npos);
  EXPECT_NE(out.find("\x1b[38;2;139;139;139mother 1"), std::string::npos);
}

// The shadows left out of the list show only when there are any.
TEST(SummaryHeader, RemoteShadowsLeftOut) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "jobs 1 · events 4"},
      {1234, "jobs 1 · remote +1234 · events 4"},
      {-1, "jobs 1 · remote +? · events 4"},
  };
  // Zero hides the remote part, a positive count shows as +n, and -1 shows +? where the count is
  // unknown.
  for (const auto& [leftOut, totals] : cases) {
    Model m = headerModel({headerJob("a", "completed", "", 4)});
    m.remoteLeftOut = leftOut;
    EXPECT_EQ(headerRows(m)[2], totals) << leftOut;
  }
}

TEST(SummaryHeader, MetaLineShowsSourceTrouble) {
  Model m = headerModel();
  m.mode = "fallback";
  m.lastRefresh = fixedNow - 2349ms;
  m.staleSince = fixedNow;
  m.malformed = 3;
  m.warnings = 2;
  // 2349 ms prints with one decimal as 2.3s; stale appears because staleSince is set, then the
  // malformed and warning counts.
  EXPECT_EQ(headerRows(m)[3],
            "mode fallback  ·  refresh 2.3s  ·  stale  ·  malformed 3  ·  warn 2");
  const std::string out = renderSummaryHeader(m, rect{0, 0, 120, headerH});
  EXPECT_NE(out.find("\x1b[38;2;176;116;0mstale"), std::string::npos);
  EXPECT_NE(out.find("\x1b[38;2;227;73;72mmalformed 3"), std::string::npos);
}

TEST(SummaryHeader, BadgesKeepLightColoursInDarkTheme) {
  Model m = headerModel({headerJob("c", "completed"), headerJob("x", "cancelled")});
  // In the dark theme the badges keep the same light-theme colours; only the title's colour is
  // checked against its own value.
  m.dark = true;
  const std::string out = renderSummaryHeader(m, rect{0, 0, 120, headerH});
  EXPECT_NE(out.find("\x1b[38;2;42;120;214mcompleted 1"), std::string::npos);  // #2a78d6
  EXPECT_NE(out.find("\x1b[38;2;176;116;0mcancelled 1"), std::string::npos);   // #b07400
  EXPECT_NE(out.find("\x1b[38;2;201;201;201mOrvik monitor"), std::string::npos);
}

TEST(SummaryHeader, NarrowPanelCutsLinesAtTheFrame) {
  const Model m = headerModel();
  const std::vector<std::string> lines =
      plain::plainLines(renderSummaryHeader(m, rect{0, 0, 20, 6}));
  ASSERT_EQ(lines.size(), 6u);
  // Width 20 leaves 18 inner columns, so the badge line is cut after "complet" and the border
  // stays in place.
  EXPECT_EQ(lines[1], "│running 0  complet│");
}

}  // namespace
}  // namespace orvik::monitor
