/*
 * Checks the metrics panel that renderMetrics draws for the selected job. The panel shows the
 * job's styled name, a progress bar from its progress.percent series, an events line with any exit
 * code, notes, rows parsed from the run's JSON record and tags. Below these comes one row per
 * metric with its latest value, and after a blank row the pinned jobs still in the list with their
 * progress. addValues feeds the point series and the sorted metric list, and detailed builds a
 * two-job model that reaches every part of the panel. Further tests cover rectangles too small for
 * content, narrow bar fallbacks, defused control text, parseRunOverview and shortRepo.
 */
#include "monitor/view/metrics_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Appends one point per value with its index as the second argument, and records the metric once
// in m.metrics, kept sorted so metric rows come in name order.
void addValues(Model& m, const std::string& id, const std::string& metric, std::vector<double> ys) {
  std::vector<Point>& s = m.points[SeriesKey{id, metric}];
  for (std::size_t i = 0; i < ys.size(); ++i) {
    s.push_back(MakePoint(id + metric + std::to_string(i), static_cast<std::int64_t>(i), 0, ys[i]));
  }
  if (std::find(m.metrics.begin(), m.metrics.end(), metric) == m.metrics.end()) {
    m.metrics.push_back(metric);
    std::sort(m.metrics.begin(), m.metrics.end());
  }
}

// The inner rows with trailing spaces removed.
std::vector<std::string> rowsOf(const Model& m, rect r) {
  std::vector<std::string> rows = innerRows(renderMetrics(m, r));
  for (std::string& row : rows) row = trimRight(row);
  return rows;
}

// A complete run record: author and host, a git block with branch, full commit and repository, a
// CPU count, two GPU entries, and an extra key that no overview row reads.
constexpr const char* fullRun =
    R"({"author":"ana","hostname":"gpu01","git":{"branch":"main",)"
    R"("commit":"0123456789abcdef0123456789abcdef01234567",)"
    R"("repository":"https://example.com/org/vision.git"},"cpu_count":8,)"
    R"("gpus":[{"name":"A100"},{"name":"H100"}],"extra":{"ignored":true}})";

// j1 is selected and carries notes, tags, the full run record and four metrics; j2 only adds a
// pinned row and a metric j1 lacks.
Model detailed() {
  JobSummary a = job("j1", "train-resnet");
  a.EventCount = 42;
  a.Notes = "baseline run";
  a.RunJSON = fullRun;
  a.Tags = {"x", "y"};
  JobSummary b = job("j2", "eval", "completed");
  Model m = withJobs({a, b}, 0);
  addValues(m, "j1", "progress.percent", {10, 42.4});
  addValues(m, "j1", "loss", {0.9, 0.5});
  addValues(m, "j1", "samples", {20000});
  addValues(m, "j1", "a_very_long_metric_name_indeed", {3.14159});
  addValues(m, "j2", "progress.percent", {80});
  addValues(m, "j2", "accuracy", {0.7});  // another job's metric: no row
  m.pinned["j1"] = true;
  m.pinned["j2"] = true;
  m.pinned["gone"] = true;  // left the job list: no row
  return m;
}

TEST(MetricsPanel, FullDetailOfSelectedJob) {
  const Model m = detailed();
  const std::vector<std::string> want = {
      "train-resnet",
      "████████████████░░░░░░░░░░░░░░░░░░░░░░",
      "events 42",
      "notes: baseline run",
      "ana@gpu01",
      "main @0123456 · vision",
      "8 cpu · A100",
      "tags x, y",
      "a_very_long_metric_n 3.142",
      "loss                 0.5",
      "progress.percent     42.4  ████░░░░░░",
      "samples              20000",
      "",
      "P train-resnet  42%",
      "P eval  80%",
      "",
  };
  const std::string panel = renderMetrics(m, rect{0, 0, 40, 18});
  EXPECT_EQ(plainLines(panel)[0], "╭─ Metrics ────────────────────────────╮");
  // At inner width 38, 42.4 percent fills 16 bar cells. Metric names are padded or cut to 20
  // columns, 3.14159 shows as 3.142, and the 10-cell bar beside the progress row fills 4. Pinned
  // rows show the percent as a whole 42, only the first GPU name appears, and the commit is cut to
  // seven characters.
  EXPECT_EQ(rowsOf(m, rect{0, 0, 40, 18}), want);
  for (const std::string& line : plainLines(panel)) EXPECT_EQ(tui::Width(line), 40) << line;
}

// Hiding a chart hides none of the job's values: hidden metrics follow the
// grid's in the panel.
TEST(MetricsPanel, AHiddenMetricKeepsItsRow) {
  Model m = detailed();
  m.metrics = {"loss", "progress.percent", "samples"};
  m.choices.metrics.hiddenNow = {"a_very_long_metric_name_indeed"};
  const std::vector<std::string> rows = rowsOf(m, rect{0, 0, 40, 18});
  ASSERT_GE(rows.size(), 12u);
  // With the long name absent from m.metrics, the three grid metrics take rows 8 to 10 and the
  // hidden one follows at row 11.
  EXPECT_EQ(rows[8], "loss                 0.5");
  EXPECT_EQ(rows[11], "a_very_long_metric_n 3.142");
}

TEST(MetricsPanel, StyledNameAndValues) {
  const Model m = detailed();
  const std::string panel = renderMetrics(m, rect{0, 0, 40, 18});
  // The name is filled to the inner width of 38 before styling, bold in the running status colour.
  const std::string name = tui::Style()
                               .Bold()
                               .Foreground(statusColor("running", false))
                               .Render(fillLine("train-resnet", 38));
  EXPECT_NE(panel.find(name), std::string::npos);
  EXPECT_NE(panel.find(tui::Style().Bold().Render("0.5")), std::string::npos);
  EXPECT_NE(
      panel.find(tui::Style().Foreground(tui::Color::Hex("#8b8b8b")).Render("notes: baseline run")),
      std::string::npos);
}

TEST(MetricsPanel, NoJobSelected) {
  // Index 3 is past the single job, so no job counts as selected; an empty list gives the same
  // row.
  Model m = withJobs({job("a", "a")}, 3);
  EXPECT_EQ(rowsOf(m, rect{0, 0, 30, 6}),
            (std::vector<std::string>{"(no job selected)", "", "", ""}));
  m = withJobs({});
  EXPECT_EQ(rowsOf(m, rect{0, 0, 30, 4})[0], "(no job selected)");
}

TEST(MetricsPanel, TooSmallGivesEmptyBox) {
  const Model m = detailed();
  // Width 3 or height 3 leaves no inner room for content: only frame lines come out, one per row
  // of the rectangle.
  for (const rect r : {rect{0, 0, 3, 10}, rect{0, 0, 30, 3}}) {
    const std::string panel = renderMetrics(m, r);
    EXPECT_EQ(stripSGR(panel).find("train"), std::string::npos);
    EXPECT_EQ(plainLines(panel).size(), static_cast<std::size_t>(r.h));
  }
}

struct ProgressLineCase {
  const char* name;
  std::vector<double> ys;
  bool hasSeries;
  std::string secondRow;  // at r.w 9, innerW 7
};

class MetricsProgressLine : public ::testing::TestWithParam<ProgressLineCase> {};

// Width 9 leaves seven inner cells, where 50 percent fills 4 and 0 fills none. A negative value,
// an empty series or no series gives no bar, so the events line, cut to seven cells, moves up to
// row 1.
TEST_P(MetricsProgressLine, Shows) {
  Model m = withJobs({job("p", "p")});
  m.jobs[0].EventCount = 3;
  // operator[] creates the series empty, so hasSeries without values leaves a series with no
  // points.
  if (GetParam().hasSeries) m.points[SeriesKey{"p", "progress.percent"}];
  if (!GetParam().ys.empty()) addValues(m, "p", "progress.percent", GetParam().ys);
  // Tall enough only for the header lines, so metric rows stay out.
  EXPECT_EQ(rowsOf(m, rect{0, 0, 9, 4})[1], GetParam().secondRow);
}

INSTANTIATE_TEST_SUITE_P(Cases, MetricsProgressLine,
                         ::testing::Values(ProgressLineCase{"zero", {0}, true, "░░░░░░░"},
                                           ProgressLineCase{"half", {50}, true, "████░░░"},
                                           ProgressLineCase{"negative", {-2}, true, "events"},
                                           ProgressLineCase{"empty", {}, true, "events"},
                                           ProgressLineCase{"none", {}, false, "events"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MetricsPanel, EventsLineWithAndWithoutExitCode) {
  JobSummary a = job("a", "a");
  a.EventCount = 7;
  Model m = withJobs({a});
  EXPECT_EQ(rowsOf(m, rect{0, 0, 30, 5})[1], "events 7");
  m.jobs[0].ExitCode = 2;
  // The exit code is appended after a separator only once it is set.
  EXPECT_EQ(rowsOf(m, rect{0, 0, 30, 5})[1], "events 7 · exit 2");
}

TEST(MetricsPanel, ProgressMetricRowFallsBackToPercentOnNarrowPanels) {
  Model m = withJobs({job("a", "a")});
  addValues(m, "a", "progress.percent", {42.4});
  const auto rowWith = [&](int w) {
    for (const std::string& row : rowsOf(m, rect{0, 0, w, 10})) {
      if (row.rfind("progress.percent", 0) == 0) return row;
    }
    return std::string("<missing>");
  };
  // At inner width 32 a percentage stands where the bar would be; at 33 a five-cell bar appears,
  // filled to 2 for 42.4 percent.
  EXPECT_EQ(rowWith(34), "progress.percent     42.4   42%");
  EXPECT_EQ(rowWith(35), "progress.percent     42.4  ██░░░");
}

TEST(MetricsPanel, HeightLimitsOverviewAndMetricRows) {
  JobSummary a = job("a", "a");
  a.RunJSON = fullRun;
  a.Tags = {"t"};
  Model m = withJobs({a});
  addValues(m, "a", "loss", {1});
  // Four rows: name, events, then overview rows while room is left; the tags
  // line is built anyway and falls outside the box.
  EXPECT_EQ(rowsOf(m, rect{0, 0, 30, 6}),
            (std::vector<std::string>{"a", "events 0", "ana@gpu01", "main @0123456 · vision"}));
}

TEST(MetricsPanel, ControlSequencesAreDefused) {
  JobSummary a = job("a", "n\x1b[2J");
  a.Notes = "\x1b]0;title\x07";
  a.RunJSON = R"({"hostname":"h\u001b[31m","author":"\u009b"})";
  a.Tags = {"\x1b[H"};
  Model m = withJobs({a});
  addValues(m, "a", "m\x1b[1m", {1});
  const std::string text = stripSGR(renderMetrics(m, rect{0, 0, 40, 12}));
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find('\x07'), std::string::npos);
  EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos);
}

struct OverviewCase {
  const char* name;
  const char* json;
  std::vector<std::string> want;
};

class RunOverview : public ::testing::TestWithParam<OverviewCase> {};

TEST_P(RunOverview, Rows) {
  EXPECT_EQ(parseRunOverview(GetParam().json), GetParam().want);
}

// Only a JSON object gives rows. The host row needs a text hostname and prefixes author@ only when
// the author is non-empty. The git row needs a text branch and adds a text commit cut to seven
// characters (a six-character one is dropped), plus the short repository name. The hardware row
// needs a non-zero numeric cpu_count and adds the first GPU's non-empty name.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunOverview,
    ::testing::Values(
        OverviewCase{"empty", "", {}}, OverviewCase{"null", "null", {}},
        OverviewCase{"notJSON", "{author", {}}, OverviewCase{"list", R"(["a"])", {}},
        OverviewCase{"full", fullRun, {"ana@gpu01", "main @0123456 · vision", "8 cpu · A100"}},
        OverviewCase{"authorOnly", R"({"author":"ana"})", {}},
        OverviewCase{"hostOnly", R"({"hostname":"gpu01","author":""})", {"gpu01"}},
        OverviewCase{"hostNotText", R"({"hostname":7,"author":"ana"})", {}},
        OverviewCase{"shortCommit",
                     R"({"git":{"branch":"dev","commit":"abcdef","repository":"r"}})",
                     {"dev · r"}},
        OverviewCase{"branchOnly", R"({"git":{"branch":"dev","commit":7}})", {"dev"}},
        OverviewCase{"noBranch", R"({"git":{"commit":"0123456789","repository":"r"}})", {}},
        OverviewCase{"gitNotObject", R"({"git":"main"})", {}},
        OverviewCase{"cpuNoGPU", R"({"cpu_count":4,"gpus":[]})", {"4 cpu"}},
        OverviewCase{"gpuNotObject", R"({"cpu_count":4,"gpus":["A100"]})", {"4 cpu"}},
        OverviewCase{"gpuNameEmpty", R"({"cpu_count":4,"gpus":[{"name":""}]})", {"4 cpu"}},
        OverviewCase{"cpuZero", R"({"cpu_count":0,"gpus":[{"name":"A100"}]})", {}},
        OverviewCase{"cpuText", R"({"cpu_count":"8"})", {}},
        OverviewCase{"gpuWithoutCPU", R"({"gpus":[{"name":"A100"}]})", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShortRepo, KeepsLastElementWithoutGitSuffix) {
  // The last slash-separated element is kept with a trailing .git removed, so a bare .git or a
  // trailing slash leaves an empty name.
  EXPECT_EQ(shortRepo("https://example.com/org/vision.git"), "vision");
  EXPECT_EQ(shortRepo("git@example.com:org/vision"), "vision");
  EXPECT_EQ(shortRepo("vision.git"), "vision");
  EXPECT_EQ(shortRepo("plain"), "plain");
  EXPECT_EQ(shortRepo(".git"), "");
  EXPECT_EQ(shortRepo("org/"), "");
}

}  // namespace
}  // namespace orvik::monitor
