// Every key of the key table, pressed in a real terminal, judged by what
// the screen shows afterwards.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "e2e/dashboard_fixture.h"

namespace orvik::e2e {
namespace {

using E2EKeys = DashboardTest;

TEST_F(E2EKeys, UpDownAndJKMoveTheSelection) {
  Start();
  ASSERT_TRUE(WaitForSelected(0));
  // Up on the first job stays there; the next "j" then reaches job 1.
  const std::vector<std::pair<std::string, size_t>> steps = {
      {"j", 1}, {"Down", 2}, {"k", 1}, {"Up", 0}, {"Up", 0}, {"k", 0}, {"j", 1}};
  for (const auto& [key, index] : steps) {
    SCOPED_TRACE("after " + key);
    ASSERT_TRUE(tm_->Keys({key}));
    ASSERT_TRUE(WaitForSelected(index));
  }
  // The metrics panel follows the selection.
  ASSERT_TRUE(tm_->WaitForText("╭─ Metrics"));
  auto box = tm_->last().FindBox("Metrics");
  ASSERT_TRUE(box);
  EXPECT_EQ(tm_->last().Slice(box->y + 1, box->x + 1, static_cast<int>(jobs_[1].name.size())),
            jobs_[1].name);
}

// The focus is not drawn; it shows in what up and down act on: the job
// selection, the focused chart (which the zoom keys then act on), or the
// lower pane's scroll.
TEST_F(E2EKeys, TabAndShiftTabCycleWhatUpAndDownMove) {
  Start();
  const std::int64_t last0 = LastSeq(home(), jobs_[0].id);
  ASSERT_TRUE(WaitForLastEvent(0, last0));

  // Charts: "j" focuses the second chart, which "+" then zooms.
  ASSERT_TRUE(tm_->Keys({"Tab", "j", "+"}));
  ASSERT_TRUE(WaitForLabel("learning_rate", auto_.centre() - auto_.span() * 0.3));
  EXPECT_TRUE(WaitForLabel("accuracy", auto_.lo));
  EXPECT_EQ(SelectedID(tm_->last()), jobs_[0].id);

  // Lower pane: "k" scrolls back one line, "j" forward again.
  ASSERT_TRUE(tm_->Keys({"Tab", "k"}));
  ASSERT_TRUE(WaitForLastEvent(0, last0 - 1));
  ASSERT_TRUE(tm_->Keys({"j"}));
  ASSERT_TRUE(WaitForLastEvent(0, last0));

  // Jobs again after the third tab.
  ASSERT_TRUE(tm_->Keys({"Tab", "j"}));
  ASSERT_TRUE(WaitForSelected(1));
  const std::int64_t last1 = LastSeq(home(), jobs_[1].id);
  ASSERT_TRUE(WaitForLastEvent(1, last1));

  // Backwards: jobs → lower pane → charts.
  ASSERT_TRUE(tm_->Keys({"BTab", "k"}));
  ASSERT_TRUE(WaitForLastEvent(1, last1 - 1));
  ASSERT_TRUE(tm_->Keys({"BTab", "k", "-"}));
  ASSERT_TRUE(WaitForLabel("accuracy", auto_.centre() - auto_.span() * 0.85));
  EXPECT_EQ(SelectedID(tm_->last()), jobs_[1].id);
}

// Zoom, pan and live tail of the focused chart, each key from the
// automatic window and back with "t".
TEST_F(E2EKeys, ChartWindowKeysZoomPanAndReturnToLiveTail) {
  Start();
  const double zoomIn = auto_.centre() - auto_.span() * 0.6 / 2;
  const double zoomOut = auto_.centre() - auto_.span() * 1.7 / 2;
  const double panRight = auto_.lo + auto_.span() * 0.2;
  const double panLeft = auto_.lo - auto_.span() * 0.2;
  struct Case {
    std::string key;
    bool literal;
    double lo;
  };
  const std::vector<Case> cases = {
      {"+", true, zoomIn},      {"=", true, zoomIn},        {"PPage", false, zoomIn},
      {"-", true, zoomOut},     {"_", true, zoomOut},       {"NPage", false, zoomOut},
      {"]", true, panRight},    {"Right", false, panRight}, {"[", true, panLeft},
      {"Left", false, panLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("key " + c.key);
    ASSERT_TRUE(c.literal ? tm_->Type(c.key) : tm_->Keys({c.key}));
    ASSERT_TRUE(WaitForLabel("accuracy", c.lo));
    // Only the focused chart moves.
    EXPECT_TRUE(WaitForLabel("loss", auto_.lo));
    ASSERT_TRUE(tm_->Keys({"t"}));
    ASSERT_TRUE(WaitForLabel("accuracy", auto_.lo));
  }
  // Zooms compose: in, then out, then a pan of the new window.
  ASSERT_TRUE(tm_->Type("+-]"));
  const double span = auto_.span() * 0.6 * 1.7;
  ASSERT_TRUE(WaitForLabel("accuracy", auto_.centre() - span / 2 + span * 0.2));
}

// The wide chart shows the whole legend.
TEST_F(E2EKeys, EnterPinsAndUnpinsTheSelectedJob) {
  Start(249, 60);
  const std::string first = jobs_[0].name;
  const std::string second = jobs_[1].name;
  ASSERT_TRUE(tm_->Keys({"Enter"}));
  ASSERT_TRUE(tm_->WaitUntil("the pin mark", [&](const Screen& s) {
    auto rows = JobRows(s);
    return !rows.empty() && rows[0].rfind(">●P " + first, 0) == 0;
  }));
  EXPECT_TRUE(tm_->last().Contains(" · pinned 1")) << tm_->last().text();
  EXPECT_TRUE(tm_->last().Contains("P " + first)) << "the metrics panel lists the pin";

  // The pinned job stays in the charts beside the newly selected one; the
  // legend follows the job list's order.
  ASSERT_TRUE(tm_->Keys({"j"}));
  ASSERT_TRUE(tm_->WaitForText("accuracy  [●" + first + " ●" + second + "]  " + second + ": "));
  auto rows = JobRows(tm_->last());
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0].rfind(" ●P " + first, 0), 0u) << rows[0];
  EXPECT_EQ(rows[1].rfind(">●  " + second, 0), 0u) << rows[1];

  ASSERT_TRUE(tm_->Keys({"k", "Enter"}));
  ASSERT_TRUE(tm_->WaitUntil("the pin to go", [&](const Screen& s) {
    auto r = JobRows(s);
    return !r.empty() && r[0].rfind(">●  " + first, 0) == 0 && !s.Contains("pinned");
  }));
}

TEST_F(E2EKeys, EventsLogsAndSlowestPanesOpenAndClose) {
  Start();
  const ListedJob& job = jobs_[0];
  const std::string eventsTitle =
      "Events · " + job.id + " (" +
      std::to_string(std::min<std::int64_t>(LastSeq(home(), job.id), 2000)) + ")";
  ASSERT_TRUE(tm_->WaitForText(eventsTitle));

  // "e" closes the event pane: the hint takes its place.
  ASSERT_TRUE(tm_->Keys({"e"}));
  ASSERT_TRUE(tm_->WaitForText("press e: event table · l: log tail · s: slowest runs · ?: help"));
  EXPECT_TRUE(tm_->last().FindBox("Activity"));

  // "l": the newest log lines, stdout first and stderr last.
  ASSERT_TRUE(tm_->Keys({"l"}));
  const std::string lastErr = LastLine(home(), "logs/" + job.id + ".err");
  ASSERT_FALSE(lastErr.empty());
  ASSERT_TRUE(tm_->WaitForText("[stderr] " + lastErr));
  EXPECT_TRUE(tm_->last().FindBox("Logs · " + job.id + " ─"))
      << "no loading mark once the tail is in:\n"
      << tm_->last().text();

  // "s": finished runs, slowest first.
  ASSERT_TRUE(tm_->Keys({"s"}));
  ASSERT_TRUE(tm_->WaitForText("Slowest runs · top 20 by runtime"));
  auto lines = PaneLines(tm_->last(), "Slowest runs");
  ASSERT_GE(lines.size(), 6u) << tm_->last().text();
  size_t head = 0;
  while (head < lines.size() && lines[head].rfind("JOB ", 0) != 0) ++head;
  ASSERT_LT(head + 5, lines.size()) << tm_->last().text();
  const std::vector<std::pair<std::string, std::string>> slowest = {{"tokenizer-build", "18m00s"},
                                                                    {"hparam-search-12", "15m00s"},
                                                                    {"mnist-baseline", "12m00s"},
                                                                    {"vit-sweep-lr3e-3", "7m00s"},
                                                                    {"eval-resnet50-val", "6m00s"}};
  for (size_t i = 0; i < slowest.size(); ++i) {
    EXPECT_NE(lines[head + 1 + i].find(slowest[i].second), std::string::npos)
        << lines[head + 1 + i];
    EXPECT_NE(lines[head + 1 + i].find(slowest[i].first), std::string::npos) << lines[head + 1 + i];
  }

  // "s" again closes it; "e" brings the events back.
  ASSERT_TRUE(tm_->Keys({"s"}));
  ASSERT_TRUE(tm_->WaitForText("press e: event table"));
  ASSERT_TRUE(tm_->Keys({"e"}));
  ASSERT_TRUE(tm_->WaitForText(eventsTitle));
}

TEST_F(E2EKeys, HelpOverlaySwallowsOtherKeys) {
  Start(160, 60);
  ASSERT_TRUE(tm_->Type("?"));
  ASSERT_TRUE(tm_->WaitForText("q or ctrl+c      quit"));
  const Screen& s = tm_->last();
  EXPECT_TRUE(s.FindBox("Help"));
  EXPECT_FALSE(s.FindBox("Metrics")) << "help leaves only the jobs panel in the body";
  EXPECT_FALSE(s.Contains("╭─ accuracy"));

  // "e" and "j" do nothing under help; "?" hides it again.
  ASSERT_TRUE(tm_->Keys({"e", "j"}));
  ASSERT_TRUE(tm_->Type("?"));
  ASSERT_TRUE(tm_->WaitForText("╭─ Events · " + jobs_[0].id));
  EXPECT_EQ(SelectedID(tm_->last()), jobs_[0].id);
  EXPECT_FALSE(tm_->last().FindBox("Help"));
}

}  // namespace
}  // namespace orvik::e2e
