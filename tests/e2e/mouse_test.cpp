// Mouse reports as a terminal sends them (SGR encoding) reach the monitor:
// clicks select jobs and set crosshairs, the wheel zooms the chart under
// the pointer around the pointer's x.

#include <gtest/gtest.h>

#include <string>

#include "e2e/dashboard_fixture.h"

namespace orvik::e2e {
namespace {

using E2EMouse = DashboardTest;

// The x under a column of a chart box: its plotting area starts 7 columns
// in (border and y axis) and ends 1 column before its right edge.
double xAt(const Box& chart, const Window& w, int col) {
  return w.lo + (col - chart.x - 7) * w.span() / (chart.w - 8);
}

TEST_F(E2EMouse, ClickSelectsTheJobUnderThePointer) {
  Start();
  auto third = tm_->last().Find(jobs_[2].name);
  ASSERT_TRUE(third);
  ASSERT_TRUE(tm_->Click(third->col, third->row));
  ASSERT_TRUE(WaitForSelected(2));

  // Any row of a job's block selects it, whatever the button.
  auto second = tm_->last().Find(jobs_[1].name);
  ASSERT_TRUE(second);
  ASSERT_TRUE(tm_->Click(2, second->row + 2));
  ASSERT_TRUE(WaitForSelected(1));
  auto first = tm_->last().Find(jobs_[0].name);
  ASSERT_TRUE(first);
  ASSERT_TRUE(tm_->Bytes("\x1b[<2;3;" + std::to_string(first->row + 2) + "M"));  // right button
  ASSERT_TRUE(WaitForSelected(0));

  // The panel's top border is no job: the selection stays on job 2, and
  // the key after the click moves it from there.
  ASSERT_TRUE(tm_->Keys({"j", "j"}));
  ASSERT_TRUE(WaitForSelected(2));
  auto box = tm_->last().FindBox("Jobs");
  ASSERT_TRUE(box);
  ASSERT_TRUE(tm_->Click(box->x + 3, box->y));
  ASSERT_TRUE(tm_->Keys({"j"}));
  ASSERT_TRUE(WaitForSelected(3));
}

TEST_F(E2EMouse, ClickSetsCrosshairAndWheelZoomsTheChartUnderThePointer) {
  Start();
  auto accuracy = ChartBox(tm_->last(), "accuracy");
  auto loss = ChartBox(tm_->last(), "loss");
  ASSERT_TRUE(accuracy && loss);

  ASSERT_TRUE(tm_->Click(accuracy->x + accuracy->w / 2, accuracy->y + 1));
  ASSERT_TRUE(tm_->WaitUntil("a crosshair mark in the accuracy chart", [&](const Screen& s) {
    for (const auto& line : s.BoxLines(*accuracy)) {
      if (line.find("✕") != std::string::npos) return true;
    }
    return false;
  }));

  // Wheel up a quarter into the loss chart's plot: the span shrinks to 0.8
  // around the x under the pointer; wheel down there widens it by 1.25.
  const int col = loss->x + 7 + (loss->w - 8) / 4;
  const double anchor = xAt(*loss, auto_, col);
  ASSERT_TRUE(tm_->Wheel(col, loss->y + 1, true));
  const Window in{anchor - auto_.span() * 0.4, anchor + auto_.span() * 0.4};
  ASSERT_TRUE(WaitForLabel("loss", in.lo));
  EXPECT_TRUE(WaitForLabel("accuracy", auto_.lo)) << "only the chart under the pointer zooms";

  const double anchor2 = xAt(*loss, in, col);
  ASSERT_TRUE(tm_->Wheel(col, loss->y + 1, false));
  const double outLo = anchor2 - in.span() * 1.25 / 2;
  ASSERT_TRUE(WaitForLabel("loss", outLo));

  // The wheel over the jobs panel does nothing: once the key sent after it
  // has acted, the window is still the same.
  ASSERT_TRUE(tm_->Wheel(2, loss->y + 1, true));
  ASSERT_TRUE(tm_->Keys({"j"}));
  ASSERT_TRUE(WaitForSelected(1));
  ASSERT_TRUE(WaitForLabel("loss", outLo, 0ms));

  // "t" returns to the automatic window.
  ASSERT_TRUE(tm_->Keys({"t"}));
  ASSERT_TRUE(WaitForLabel("loss", auto_.lo));
}

}  // namespace
}  // namespace orvik::e2e
