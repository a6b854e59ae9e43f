// What the follow mode and the job filter draw: the filtered jobs panel
// with its input line, "follow" in the log title and the status bar, and
// the two help lines after the others.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/model/layout.h"
#include "monitor/view/filtered_jobs_panel.h"
#include "monitor/view/help_lines.h"
#include "monitor/view/jobs_panel.h"
#include "monitor/view/lower_panes.h"
#include "monitor/view/plain_text.h"
#include "monitor/view/status_bar.h"

namespace orvik::monitor {
namespace {

using plain::plainLines;
using plain::trimRight;

// Builds a default model holding three running jobs, alpha, beta and gamma, at indices 0, 1 and 2;
// the filter tests below name jobs by these indices.
Model fleet() {
  Model m = New(Config{}, nullptr);
  for (const char* id : {"alpha", "beta", "gamma"}) {
    JobSummary j;
    j.JobID = id;
    j.Status = "running";
    m.jobs.push_back(j);
  }
  return m;
}

TEST(FilteredJobsPanel, ShownBlocksThenTheInputLine) {
  Model m = fleet();
  m.selected = 2;
  // The shown list {0, 2} is given as it stands, not worked out from the query: beta also holds an
  // "a" yet stays hidden, so the panel draws whatever indices the filter carries.
  m.filter = JobFilter{true, "a", {0, 2}, {}, {}};
  // A 10-row box leaves 8 inner rows: two three-row blocks fill rows 1 to 6, row 7 stays blank and
  // row 8 holds the input line; the title counts shown over all jobs, 2/3.
  const std::vector<std::string> lines = plainLines(renderJobs(m, rect{0, 0, 30, 10}));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "╭─ Jobs (2/3) ───────────────╮");
  EXPECT_EQ(trimRight(lines[1]), "│ ●  alpha            running│");
  // Gamma is selected (index 2) and drawn as the second shown block, so its '>' mark sits three
  // rows below alpha's first row.
  EXPECT_EQ(trimRight(lines[4]), "│>●  gamma            running│");
  EXPECT_EQ(lines[7], "│                            │");
  // While the filter is open, the cursor cell █ follows the query.
  EXPECT_EQ(lines[8], "│/a█                         │");
  EXPECT_EQ(lines[9], "╰────────────────────────────╯");

  m.filter.open = false;  // kept: no cursor
  EXPECT_EQ(plainLines(renderJobs(m, rect{0, 0, 30, 10}))[8], "│/a                          │");
}

TEST(FilteredJobsPanel, NoMatchSaysSoInOneLine) {
  Model m = fleet();
  // A closed filter with an empty shown list: one message row takes the place of the blocks, and
  // the query line still sits on the last inner row (row 4 of the 6-row box).
  m.filter = JobFilter{false, "zzz", {}, {}, {}};
  const std::vector<std::string> lines = plainLines(renderJobs(m, rect{0, 0, 30, 6}));
  EXPECT_EQ(lines[0], "╭─ Jobs (0/3) ───────────────╮");
  EXPECT_EQ(lines[1], "│no jobs match the filter    │");
  EXPECT_EQ(lines[2], "│                            │");
  EXPECT_EQ(lines[4], "│/zzz                        │");
}

TEST(FilteredJobsPanel, InputKeepsItsEndInViewAndItsTextSafe) {
  Model m = fleet();
  m.filter = JobFilter{true, "界界界界x", {}, {}, {}};
  // "/界界界界x█" is 11 columns: whole clusters go from the left until 8 fit,
  // and at 7 a wide character that would not fit leaves a padded column.
  EXPECT_EQ(plain::stripSGR(filterInputLine(m, 8)), "界界界x█");
  EXPECT_EQ(plain::stripSGR(filterInputLine(m, 7)), "界界x█ ");
  m.filter.query = "a\x1b[2Jb";  // cannot come from the input, drawn safe anyway
  // stripSGR removes only styling sequences, so any escape byte left after it would have come from
  // the query; the line must carry none.
  EXPECT_EQ(plain::stripSGR(filterInputLine(m, 10)).find('\x1b'), std::string::npos);
}

TEST(FollowView, LogTitleAndStatusBarSayFollow) {
  Model m = fleet();
  m.showEvents = false;
  m.showLogs = true;
  m.logTailJob = "alpha";
  m.logTail = {"step 1"};
  layout l;
  // The lower pane starts at row 10 and is 160 columns wide, so the log title fits whole.
  l.lower = rect{0, 10, 160, 6};

  // Both lambdas draw again on every call, so each check sees the model as the test has changed it
  // so far.
  const auto title = [&] { return plainLines(renderLower(m, l.lower))[0]; };
  const auto status = [&] { return plainLines(renderStatusBar(m, l))[1]; };
  // Follow is off by default: the title names only the job, and the status bar says nothing of
  // follow.
  EXPECT_EQ(title().rfind("╭─ Logs · alpha ─", 0), 0u);
  EXPECT_EQ(status().find("follow"), std::string::npos);

  m.follow.on = true;
  EXPECT_EQ(title().rfind("╭─ Logs · alpha · follow ─", 0), 0u);
  EXPECT_NE(status().find(" · follow · refresh "), std::string::npos);

  m.lowerScroll = 2;
  EXPECT_EQ(title().rfind("╭─ Logs · alpha · follow ─", 0), 0u) << "one line: nothing moved";
  // With three lines, a scroll of 2 does move the view off the tail, so both the title and the
  // status bar switch to "follow paused".
  m.logTail = {"step 1", "step 2", "step 3"};
  EXPECT_EQ(title().rfind("╭─ Logs · alpha · follow paused ─", 0), 0u);
  EXPECT_NE(status().find(" · follow paused · "), std::string::npos);
}

TEST(HelpView, NewKeysFollowTheFifteenLines) {
  // helpLineOf returns lines.size() and records a failure when a label is missing, so the assert
  // on the filter's index guards the indexing below.
  const std::vector<std::string> lines = plainLines(renderHelp(fleet(), rect{0, 0, 46, 22}));
  ASSERT_EQ(lines.size(), 22u);
  const std::size_t quit = plain::helpLineOf(lines, "q or ctrl+c");
  const std::size_t follow = plain::helpLineOf(lines, "f");
  const std::size_t filter = plain::helpLineOf(lines, "/");
  ASSERT_LT(filter, lines.size());
  // The blank row right after the quit line sets the new keys apart from the original fifteen.
  EXPECT_EQ(trimRight(lines[quit + 1]), "│                                            │");
  EXPECT_GT(follow, quit + 1);
  EXPECT_GT(filter, follow);
  EXPECT_EQ(trimRight(lines[follow]), "│f                follow log tail            │");
  EXPECT_EQ(trimRight(lines[filter]), "│/                filter jobs                │");
}

}  // namespace
}  // namespace orvik::monitor
