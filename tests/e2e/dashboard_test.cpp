// The dashboard over the demo's snapshot: what every panel shows, checked
// against what the state home holds.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "e2e/monitor_harness.h"
#include "e2e/panels.h"

namespace orvik::e2e {
namespace {

using E2EDashboard = DemoSnapshotTest;

bool hasBraille(const std::string& text) {
  // U+2801..U+28FF: a braille cell with at least one dot (E2 A0 81 .. E2 A3 BF).
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(text[i + 1]);
    const auto c = static_cast<unsigned char>(text[i + 2]);
    if (a == 0xE2 && b >= 0xA0 && b <= 0xA3 && !(b == 0xA0 && c == 0x80)) return true;
  }
  return false;
}

// Tall enough for every job of the snapshot, remote shadows included.
TEST_F(E2EDashboard, HeaderAndJobListFollowTheStateHome) {
  auto tm = StartMonitor(home(), 250, 72);
  ASSERT_TRUE(tm);
  const std::string title = "Jobs (" + std::to_string(jobs_.size()) + ")";
  // The status line is the frame's bottom row: until it shows, a capture
  // may hold only the top of the first frame.
  ASSERT_TRUE(tm->WaitUntil("the first whole frame", [&](const Screen& sc) {
    return sc.Contains(title) && !StatusLine(sc).empty();
  }));
  const Screen s = tm->last();

  std::map<std::string, int> counts;
  for (const auto& j : jobs_) {
    const bool known = j.status == "running" || j.status == "completed" || j.status == "failed" ||
                       j.status == "cancelled" || j.status == "orphaned";
    ++counts[known ? j.status : "other"];
  }
  const std::string badges =
      "running " + std::to_string(counts["running"]) + "  completed " +
      std::to_string(counts["completed"]) + "  failed " + std::to_string(counts["failed"]) +
      "  cancelled " + std::to_string(counts["cancelled"]) + "  orphaned " +
      std::to_string(counts["orphaned"]) + "  other " + std::to_string(counts["other"]);
  EXPECT_TRUE(s.Contains(badges)) << badges << "\n" << s.text();
  const std::string totals = "jobs " + std::to_string(jobs_.size()) + " · events " +
                             std::to_string(EventCount(home())) + " · oldest running ";
  EXPECT_TRUE(s.Contains(totals)) << totals << "\n" << s.text();
  EXPECT_TRUE(s.Contains("mode sqlite")) << s.text();

  // Every job in the database's order, remote shadows last; the first is
  // selected.
  const std::vector<std::string> rows = JobRows(s);
  ASSERT_GE(rows.size(), jobs_.size()) << s.text();
  for (size_t i = 0; i < jobs_.size(); ++i) {
    SCOPED_TRACE("job " + std::to_string(i) + ": " + jobs_[i].name);
    EXPECT_NE(rows[i].find(jobs_[i].name), std::string::npos) << rows[i];
    EXPECT_TRUE(rows[i].ends_with(" " + jobs_[i].status)) << rows[i];
    EXPECT_EQ(rows[i].rfind(i == 0 ? ">" : " ", 0), 0u) << rows[i];
  }
  EXPECT_TRUE(jobs_.back().shadow);
  EXPECT_TRUE(s.Contains("submitting")) << "a shadow without a status";
  for (const char* retired : {"old-epoch-render", "superseded-run", "suppressed-run"}) {
    EXPECT_FALSE(s.Contains(retired)) << retired << " is not a live shadow";
  }
  EXPECT_EQ(SelectedID(s), jobs_[0].id) << StatusLine(s);
  EXPECT_NE(StatusLine(s).find("jobs: " + std::to_string(jobs_.size()) + " · sel: " + jobs_[0].id +
                               " · mode: sqlite · refresh "),
            std::string::npos)
      << StatusLine(s);
}

TEST_F(E2EDashboard, SelectedJobMetricsChartsAndEvents) {
  const ListedJob& job = jobs_[0];
  ASSERT_EQ(job.name, "gpt2-small-pretrain");
  auto tm = StartMonitor(home(), 160, 48);
  ASSERT_TRUE(tm);
  // The events of the selected job come with the second refresh.
  ASSERT_TRUE(tm->WaitUntil("the loss of the selected job",
                            [](const Screen& s) { return MetricValue(s, "loss").has_value(); }));
  const Screen s = tm->last();

  // Metrics panel: name, run record, tags, latest value of every metric.
  auto box = s.FindBox("Metrics");
  ASSERT_TRUE(box);
  EXPECT_EQ(s.Slice(box->y + 1, box->x + 1, static_cast<int>(job.name.size())), job.name);
  for (const char* line :
       {"notes: context 2048, new tokenizer", "anu@gpu-node-01", "exp/longer-context @",
        " · lm-pretrain", "64 cpu · H100-SXM5-80GB", "tags lm, pretrain"}) {
    EXPECT_TRUE(s.Contains(line)) << line;
  }
  for (const auto& [metric, type, key] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"loss", "metric", "loss"},
           {"accuracy", "metric", "accuracy"},
           {"learning_rate", "metric", "learning_rate"},
           {"progress.current", "progress", "current"},
           {"progress.total", "progress", "total"}}) {
    SCOPED_TRACE(metric);
    auto want = LatestValue(home(), job.id, type, key);
    auto shown = MetricValue(s, metric);
    ASSERT_TRUE(want && shown) << s.text();
    EXPECT_NEAR(*shown, *want, std::abs(*want) * 1e-3);
  }

  // One chart per metric, the selected job's line in braille with its
  // value in the title; more metrics than cells.
  for (const char* metric : {"accuracy", "learning_rate", "loss", "progress.current"}) {
    SCOPED_TRACE(metric);
    auto chart = ChartBox(s, metric);
    ASSERT_TRUE(chart) << s.text();
    const std::string top = s.Row(chart->y);
    EXPECT_NE(top.find(job.name + ": "), std::string::npos) << top;
    std::string plot;
    for (const auto& line : s.BoxLines(*chart)) plot += line;
    EXPECT_TRUE(hasBraille(plot)) << plot;
  }
  EXPECT_TRUE(s.Contains("+2 more metrics"));

  // The event table of the selected job ends with its newest event.
  auto events = PaneLines(s, "Events · " + job.id);
  ASSERT_FALSE(events.empty()) << s.text();
  EXPECT_TRUE(s.Contains("step 700/2000"));
  EXPECT_NE(events.back().find("progress"), std::string::npos) << events.back();
}

}  // namespace
}  // namespace orvik::e2e
