#pragma once
// A test that runs the monitor over the demo's snapshot with its first job
// (a training run) selected, and waits for what keys and mouse change.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "e2e/monitor_harness.h"
#include "e2e/panels.h"

namespace orvik::e2e {

// A chart's x window.
struct Window {
  double lo = 0;
  double hi = 0;
  double span() const { return hi - lo; }
  double centre() const { return lo + span() / 2; }
};

class DashboardTest : public DemoSnapshotTest {
 protected:
  void SetUp() override {
    DemoSnapshotTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(jobs_[0].name, "gpt2-small-pretrain");
    auto steps = StepRange(home(), jobs_[0].id, "accuracy");
    ASSERT_TRUE(steps);
    // The automatic window: the selected job's x range with 5 % margins.
    const double margin = (steps->second - steps->first) * 0.05;
    auto_ = Window{steps->first - margin, steps->second + margin};
  }

  // Starts the monitor and waits for the selected job's charts.
  void Start(int cols = 160, int rows = 48) {
    tm_ = StartMonitor(home(), cols, rows);
    ASSERT_TRUE(tm_);
    ASSERT_TRUE(WaitForLabel("accuracy", auto_.lo));
  }

  // Waits until the chart's x window starts at lo (its first x label, as
  // the chart prints it with four significant digits).
  ::testing::AssertionResult WaitForLabel(const std::string& metric, double lo,
                                          std::chrono::milliseconds timeout = kWaitTimeout) {
    const double tolerance = auto_.span() * 2e-3;
    return tm_->WaitUntil(
        metric + " window from " + std::to_string(lo),
        [&](const Screen& s) {
          auto label = FirstXLabel(s, metric);
          return label && std::abs(*label - lo) <= tolerance;
        },
        timeout);
  }

  ::testing::AssertionResult WaitForSelected(size_t index) {
    const std::string id = jobs_[index].id;
    return tm_->WaitUntil("job " + std::to_string(index) + " selected", [&](const Screen& s) {
      auto rows = JobRows(s);
      return SelectedID(s) == id && rows.size() > index && rows[index].rfind(">", 0) == 0;
    });
  }

  // Waits until the event pane's last line is the event with this seq.
  ::testing::AssertionResult WaitForLastEvent(size_t jobIndex, std::int64_t seq) {
    const std::string title = "Events · " + jobs_[jobIndex].id;
    return tm_->WaitUntil(title + " ending at seq " + std::to_string(seq), [&](const Screen& s) {
      auto lines = PaneLines(s, title);
      // The seq follows the 12 columns of the time.
      return !lines.empty() && lines.back().size() > 12 &&
             FirstNumber(lines.back().substr(12)) == static_cast<double>(seq);
    });
  }

  Window auto_;
  std::unique_ptr<TmuxSession> tm_;
};

}  // namespace orvik::e2e
