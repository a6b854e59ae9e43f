// The chart mode record on its own: what a new model starts with, what a
// copy of the model shares, and the windows each axis keeps.

#include "monitor/model/chart_mode_state.h"

#include <gtest/gtest.h>

namespace orvik::monitor {
namespace {

TEST(ChartModesRecord, StartsOffAndCopiesShareTheTransforms) {
  const ChartModes modes;
  EXPECT_TRUE(modes.modeOf("loss").Off());
  EXPECT_FALSE(modes.zoomed);
  ASSERT_NE(modes.transforms, nullptr);
  // Update works on copies of the model: a copy that built its own cache
  // would transform every series again on every frame.
  const ChartModes copy = modes;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_EQ(copy.transforms, modes.transforms);
}

TEST(ChartModesRecord, ModeOfAMetricAndTheAxisRoundTrip) {
  ChartModes modes;
  modes.toggleLog("loss");
  modes.cycleSmoothing();
  EXPECT_EQ(modes.modeOf("loss"), (SeriesMode{1, chartAxis::step, true}));
  EXPECT_EQ(modes.modeOf("acc"), (SeriesMode{1, chartAxis::step, false}));
  modes.toggleLog("loss");
  EXPECT_FALSE(modes.modeOf("loss").log);

  chartViews views{{"loss", {2, 9}}};
  chartCrosshairs crosshair{{"loss", 4}};
  for (int i = 0; i < chartAxisCount - 1; ++i) {
    modes.cycleAxis(views, crosshair);
    EXPECT_TRUE(views.empty());
    EXPECT_TRUE(crosshair.empty());
  }
  views["loss"] = {100, 200};
  modes.cycleAxis(views, crosshair);
  EXPECT_EQ(modes.axis, chartAxis::step);
  EXPECT_EQ(views, (chartViews{{"loss", {2, 9}}}));
  EXPECT_EQ(crosshair, (chartCrosshairs{{"loss", 4}}));

  modes.forgetOtherAxes();
  modes.cycleAxis(views, crosshair);
  EXPECT_TRUE(views.empty()) << "the window left on the time axis is forgotten";
}

}  // namespace
}  // namespace orvik::monitor
