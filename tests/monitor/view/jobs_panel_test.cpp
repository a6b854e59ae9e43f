/*
 * Checks the jobs panel: its title and job count, how many three-row job blocks fit, how far the
 * list scrolls to show the selected block whole, and each block's rows with their marks, facts,
 * progress bar, colours and widths. The helpers write a job's progress series, strip styling from
 * a block so rows compare as text, and make n jobs with ids idN and names job-N. Colour checks
 * compare a row with the expected style rendered over its own plain text.
 */
#include "monitor/view/jobs_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobs_fixture.h"
#include "monitor/view/colors.h"
#include "monitor/view/panel.h"
#include "monitor/view/plain_text.h"
#include "tui/style.h"
#include "tui/width.h"

namespace orvik::monitor {
namespace {

using jobstest::job;
using jobstest::withJobs;
using plain::innerRows;
using plain::plainLines;
using plain::stripSGR;
using plain::trimRight;

void setProgressSeries(Model& m, const std::string& id, std::vector<double> ys) {
  std::vector<Point>& s = m.points[SeriesKey{id, "progress.percent"}];
  // Clearing first replaces any earlier series instead of appending to it; each point gets an id
  // "eN" and sequence number N.
  s.clear();
  for (std::size_t i = 0; i < ys.size(); ++i) {
    s.push_back(MakePoint("e" + std::to_string(i), static_cast<std::int64_t>(i), 0, ys[i]));
  }
}

std::vector<std::string> plainBlock(const Model& m, int i, int innerW) {
  std::vector<std::string> out;
  for (const std::string& row : jobBlock(m, i, innerW)) out.push_back(stripSGR(row));
  return out;
}

std::vector<JobSummary> numbered(int n) {
  std::vector<JobSummary> jobs;
  for (int i = 0; i < n; ++i)
    jobs.push_back(job("id" + std::to_string(i), "job-" + std::to_string(i)));
  return jobs;
}

TEST(JobsPanelTitle, CountsJobsAndDropsCountWhenEmpty) {
  const Model three = withJobs(numbered(3));
  // A nonempty list puts its count in the title.
  EXPECT_EQ(plainLines(renderJobs(three, rect{0, 0, 30, 12}))[0], "╭─ Jobs (3) ─────────────────╮");

  // Only reachable while the help overlay is shown.
  const Model none = withJobs({});
  const std::string panel = renderJobs(none, rect{0, 0, 20, 5});
  // With no jobs the count is dropped and every inner row is blank.
  EXPECT_EQ(plainLines(panel)[0], "╭─ Jobs ───────────╮");
  for (const std::string& row : innerRows(panel)) EXPECT_EQ(trimRight(row), "");
}

TEST(JobsPanelList, LastBlockIsCutAtTheContentHeight) {
  const Model m = withJobs(numbered(5));
  // A 9-row box leaves 7 inner rows: blocks start at rows 0, 3 and 6, so job-2 shows only its
  // first row and job-3 not at all.
  const std::vector<std::string> rows = innerRows(renderJobs(m, rect{0, 0, 30, 9}));
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_NE(rows[0].find("job-0"), std::string::npos);
  EXPECT_NE(rows[3].find("job-1"), std::string::npos);
  EXPECT_NE(rows[6].find("job-2"), std::string::npos);
  const std::string all = stripSGR(renderJobs(m, rect{0, 0, 30, 9}));
  EXPECT_EQ(all.find("job-3"), std::string::npos);
}

TEST(JobsPanelList, ScrollsTheLeastThatShowsTheSelectedBlockWhole) {
  struct Case {
    const char* name;
    int selected, scroll, firstShown;
    const char* footer;  // the bottom border's text between the rules
  };
  // 100 jobs in 30 inner rows: ten whole blocks.
  const Case cases[] = {
      {"TopStaysWhileSelectionShows", 9, 0, 0, "↓ 90 more"},
      {"DownPastTheLastBlock", 50, 0, 41, "↑ 41 more · ↓ 49 more"},
      {"KeptScrollThatStillShowsIt", 50, 45, 45, "↑ 45 more · ↓ 45 more"},
      {"UpAboveTheFirstBlock", 3, 45, 3, "↑ 3 more · ↓ 87 more"},
      {"LastJob", 99, 0, 90, "↑ 90 more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = withJobs(numbered(100), c.selected);
    m.scroll.jobs = c.scroll;
    const std::string panel = renderJobs(m, rect{0, 0, 40, 32});
    const std::vector<std::string> rows = innerRows(panel);
    ASSERT_EQ(rows.size(), 30u);
    for (int i = 0; i < 10; ++i) {
      EXPECT_NE(rows[static_cast<std::size_t>(3 * i)].find("job-" +
                                                           std::to_string(c.firstShown + i) + " "),
                std::string::npos)
          << "row " << 3 * i;
    }
    // The selected block's first row carries the '>' mark.
    EXPECT_NE(rows[static_cast<std::size_t>(3 * (c.selected - c.firstShown))].find(">"),
              std::string::npos);
    const std::string bottom = plainLines(panel).back();
    // An empty footer expects the plain bottom border with no text.
    if (*c.footer == 0) {
      EXPECT_EQ(bottom, stripSGR(boxBottomLine(40, false)));
    } else {
      EXPECT_EQ(bottom.rfind(std::string("╰─ ") + c.footer + " ─", 0), 0u) << bottom;
    }
  }
}

TEST(JobBlock, PinnedRunningUnselectedJob) {
  Model m = withJobs({job("a", "other"), job("t1", "train")}, 0);
  m.pinned["t1"] = true;
  const std::vector<std::string> rows = plainBlock(m, 1, 30);
  ASSERT_EQ(rows.size(), 3u);
  // An unselected row starts with a space; the pin mark P follows the status mark.
  EXPECT_EQ(rows[0], " ●P train              running");
  // No progress series, so the bar row is blank but still padded to the full width.
  EXPECT_EQ(rows[1], std::string(30, ' '));
  EXPECT_EQ(rows[2], "  evt 0" + std::string(23, ' '));
  for (const std::string& r : rows) EXPECT_EQ(tui::Width(r), 30) << r;
}

TEST(JobBlock, MarksOfSelectedCompletedJob) {
  const Model m = withJobs({job("c", "done", "completed")}, 0);
  EXPECT_EQ(plainBlock(m, 0, 24)[0], ">✓  done       completed");
}

TEST(JobBlock, EmptyNameShowsJobID) {
  const Model m = withJobs({job("job-xyz", "   ", "failed")}, 0);
  // A name of only spaces falls back to the job ID.
  EXPECT_EQ(plainBlock(m, 0, 24)[0], ">✗  job-xyz       failed");
}

TEST(JobBlock, FactsRow) {
  JobSummary full = job("f");
  full.EventCount = 12;
  full.Tags = {"a", "b"};
  full.ExitCode = 1;
  JobSummary bare = job("b");
  bare.EventCount = 12;
  const Model m = withJobs({full, bare});
  // Only the facts a job has are joined with " · ": the bare job shows just its event count.
  EXPECT_EQ(trimRight(plainBlock(m, 0, 40)[2]), "  evt 12 · tags a,b · exit 1");
  EXPECT_EQ(tui::Width(plainBlock(m, 0, 40)[2]), 40);
  EXPECT_EQ(trimRight(plainBlock(m, 1, 40)[2]), "  evt 12");
  // Too long for the panel: cut, never wider.
  EXPECT_EQ(plainBlock(m, 0, 12)[2], "  evt 12 · t");
}

struct ProgressCase {
  const char* name;
  std::vector<double> ys;  // empty vector with hasSeries makes an empty series
  bool hasSeries;
  // Row 1 at inner width 17 leaves a bar of 10 cells.
  std::string want;  // row 2 at inner width 17 (bar of 10 cells)
};

class JobProgressRow : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(JobProgressRow, Shows) {
  const ProgressCase& c = GetParam();
  Model m = withJobs({job("p")});
  if (c.hasSeries) setProgressSeries(m, "p", c.ys);
  EXPECT_EQ(plainBlock(m, 0, 17)[1], c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobProgressRow,
    ::testing::Values(ProgressCase{"latest", {10, 42.4}, true, "  ████░░░░░░ 42% "},
                      ProgressCase{"above100", {120}, true, "  ██████████ 120%"},
                      ProgressCase{"zero", {0}, true, "  ░░░░░░░░░░ 0%  "},
                      ProgressCase{"negative", {-1}, true, std::string(17, ' ')},
                      ProgressCase{"emptySeries", {}, true, std::string(17, ' ')},
                      ProgressCase{"noSeries", {}, false, std::string(17, ' ')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JobBlock, UnknownStatusIsGreyQuestionMark) {
  const Model m = withJobs({job("sel"), job("q", "waiting", "queued")}, 0);
  const std::vector<std::string> rows = jobBlock(m, 1, 24);
  EXPECT_EQ(stripSGR(rows[0]), " ?  waiting       queued");
  // An unknown status draws '?' and the whole first row in grey #8b8b8b.
  EXPECT_EQ(rows[0], tui::Style().Foreground(tui::Color::Hex("#8b8b8b")).Render(stripSGR(rows[0])));
}

TEST(JobBlock, SelectedBlockIsDarkOnAmberOnAllRows) {
  const Model m = withJobs({job("s", "sel"), job("o", "other", "failed")}, 0);
  const tui::Style amber = tui::Style()
                               .Bold()
                               .Foreground(tui::Color::Hex("#171717"))
                               .Background(tui::Color::Hex("#FCBC32"));
  const std::vector<std::string> sel = jobBlock(m, 0, 24);
  ASSERT_EQ(sel.size(), 3u);
  // The blank progress row is highlighted too.
  for (const std::string& row : sel) EXPECT_EQ(row, amber.Render(stripSGR(row)));

  const std::vector<std::string> other = jobBlock(m, 1, 24);
  EXPECT_EQ(other[0],
            tui::Style().Foreground(statusColor("failed", false)).Render(stripSGR(other[0])));
  EXPECT_EQ(other[1], tui::Style().Faint().Render(stripSGR(other[1])));
  EXPECT_EQ(other[2], tui::Style().Faint().Render(stripSGR(other[2])));
}

TEST(JobBlock, LongStatusAndNameStayWithinWidth) {
  const Model m = withJobs({job("x", "a-very-long-job-name-indeed", "some-unusually-long-status")});
  for (const int w : {30, 12, 5, 3}) {
    // Name and status are cut so that every row is exactly the given width, even at 3 columns.
    for (const std::string& row : plainBlock(m, 0, w)) EXPECT_EQ(tui::Width(row), w) << w;
  }
  // Degenerate widths draw something small instead of failing.
  EXPECT_EQ(plainBlock(m, 0, 0)[1], "");
  // A zero width gives an empty row, and a 1×1 box draws nothing.
  EXPECT_EQ(renderJobs(m, rect{0, 0, 1, 1}), "");
}

TEST(JobBlock, ControlSequencesInJobTextsAreDefused) {
  JobSummary j = job("id\x1b]0;pwned\x07", "\x1b[2Jname", "running");
  j.Tags = {"t\x1b[31m"};
  const Model m = withJobs({j});
  const std::string panel = renderJobs(m, rect{0, 0, 40, 5});
  const std::string plainText = stripSGR(panel);
  EXPECT_EQ(plainText.find('\x1b'), std::string::npos);
  EXPECT_EQ(plainText.find('\x07'), std::string::npos);
  // Only the control bytes are dropped; the printable rest of the sequence still shows as text.
  EXPECT_NE(plainText.find("[2Jname"), std::string::npos);
}

}  // namespace
}  // namespace orvik::monitor
