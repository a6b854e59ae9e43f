// The chart modes in a real terminal over the demo's snapshot: "m" smooths
// every chart, "L" puts the focused chart on a log axis, "a" switches the x
// axis to time since the first point, to the wall clock, and back to steps.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <regex>
#include <string>

#include "e2e/dashboard_fixture.h"

namespace orvik::e2e {
namespace {

using E2EChartModes = DashboardTest;

// The title row and the x label row of a metric's chart.
struct ChartText {
  std::string title;
  std::string labels;
};

std::optional<ChartText> chartText(const Screen& s, const std::string& metric) {
  auto box = ChartBox(s, metric);
  if (!box || box->h < 4) return std::nullopt;
  return ChartText{s.Slice(box->y, box->x, box->w),
                   s.Slice(box->y + box->h - 2, box->x + 1, box->w - 2)};
}

TEST_F(E2EChartModes, SmoothingLogAxisAndTimeAxes) {
  Start(240, 48);  // one column of charts, wide enough for the whole readout
  auto waitFor = [&](const std::string& what, const std::function<bool(const ChartText&)>& ok) {
    return tm_->WaitUntil(what, [&](const Screen& s) {
      const auto t = chartText(s, "accuracy");
      return t && ok(*t);
    });
  };
  auto titleHas = [](const std::string& text) {
    return [text](const ChartText& t) { return t.title.find(text) != std::string::npos; };
  };

  // Smoothing: the weight in every title; the readout keeps the raw value
  // and adds the smoothed one in parentheses.
  ASSERT_TRUE(tm_->Keys({"m"}));
  ASSERT_TRUE(waitFor("light smoothing", titleHas("accuracy  smooth 0.6")));
  EXPECT_TRUE(tm_->last().Contains("loss  smooth 0.6"));
  EXPECT_TRUE(std::regex_search(chartText(tm_->last(), "accuracy")->title,
                                std::regex(": [-0-9.e]+ \\([-0-9.e]+\\)")))
      << chartText(tm_->last(), "accuracy")->title;
  ASSERT_TRUE(tm_->Keys({"m"}));
  ASSERT_TRUE(waitFor("strong smoothing", titleHas("accuracy  smooth 0.9")));

  // The log axis on the focused (first) chart: the demo's accuracy starts at
  // 0, which the axis leaves out and counts; the other charts stay linear.
  ASSERT_TRUE(tm_->Keys({"L"}));
  ASSERT_TRUE(waitFor("log axis", [](const ChartText& t) {
    return std::regex_search(t.title, std::regex("smooth 0\\.9  log  [0-9]+ ≤0 hidden"));
  }));
  EXPECT_FALSE(std::regex_search(chartText(tm_->last(), "loss")->title, std::regex("≤0 hidden")));

  // Time since the job's first point: durations.
  const std::regex duration("(^|\\s)-?[0-9]+(s|m|m[0-9]{2}s|h[0-9]{2}m)(\\s|$)");
  ASSERT_TRUE(tm_->Keys({"a"}));
  ASSERT_TRUE(waitFor("duration labels", [&](const ChartText& t) {
    return std::regex_search(t.labels, duration) && t.labels.find(':') == std::string::npos;
  })) << chartText(tm_->last(), "accuracy")->labels;

  // The wall clock: clock times.
  ASSERT_TRUE(tm_->Keys({"a"}));
  ASSERT_TRUE(waitFor("clock labels", [](const ChartText& t) {
    return std::regex_search(t.labels,
                             std::regex("(^|\\s)[0-2][0-9]:[0-5][0-9](:[0-5][0-9])?(\\s|$)"));
  })) << chartText(tm_->last(), "accuracy")->labels;

  // Steps again, at the window the step axis had, once the log axis no
  // longer leaves out the first points; the smoothing stays until pressed.
  ASSERT_TRUE(tm_->Keys({"L", "a"}));
  ASSERT_TRUE(WaitForLabel("accuracy", auto_.lo));
  EXPECT_NE(chartText(tm_->last(), "accuracy")->title.find("smooth 0.9"), std::string::npos);
  ASSERT_TRUE(tm_->Keys({"m"}));
  ASSERT_TRUE(waitFor("modes off", [](const ChartText& t) {
    return t.title.find("smooth") == std::string::npos &&
           t.title.find("hidden") == std::string::npos;
  }));
}

}  // namespace
}  // namespace orvik::e2e
