/*
 * Tests how the metric order is chosen. orderMetrics is checked on its own over a fixed set of
 * names, then the chart keys are driven through handleKey on a model built by chartsFocused. The
 * key tests chain presses, each on the model the last one returned, so the focus moves made with
 * "j" decide which metric "o" fronts, "x" hides or "u" restores. Adding points and calling
 * rebuildMetrics stands for a refresh, and it shows the saved choices applied to a name that is
 * new.
 */
#include "monitor/model/metric_choice.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "model_builders.h"
#include "monitor/model/keys.h"
#include "monitor/model/update.h"

namespace orvik::monitor {
namespace {

using modeltest::modelWith;

// One orderMetrics case. By the cases, the choice's first list is the front and its second the
// hidden names, and the flag turns on progress-last. want is the shown order and hidden the names
// left out, in sorted order.
struct OrderCase {
  std::string name;
  MetricChoice choice;
  std::vector<std::string> want;
  std::vector<std::string> hidden;
};

class OrderMetrics : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OrderMetrics, FrontThenSortedWithoutHidden) {
  const OrderCase& c = GetParam();
  // The names come as an ordered set, so the default order is sorted order; "gone" in the cases is
  // not among them and changes neither list.
  const std::set<std::string> names = {"acc",           "loss",           "lr",
                                       "progress.done", "progress.total", "val"};
  const orderedMetrics got = orderMetrics(c.choice, names);
  EXPECT_EQ(got.shown, c.want);
  EXPECT_EQ(got.hidden, c.hidden);
}

// In HiddenLeftOutAndCounted lr is both fronted and hidden and ends up hidden. In
// ProgressLastYieldsToFront the front keeps progress.total first while progress.done still goes
// last.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderMetrics,
    ::testing::Values(OrderCase{"Sorted",
                                {},
                                {"acc", "loss", "lr", "progress.done", "progress.total", "val"},
                                {}},
                      OrderCase{"FrontFirstInItsOrder",
                                {{"lr", "gone", "loss"}, {}, false, {}},
                                {"lr", "loss", "acc", "progress.done", "progress.total", "val"},
                                {}},
                      OrderCase{"HiddenLeftOutAndCounted",
                                {{"lr"}, {"lr", "acc", "gone"}, false, {}},
                                {"loss", "progress.done", "progress.total", "val"},
                                {"acc", "lr"}},
                      OrderCase{"ProgressLast",
                                {{}, {}, true, {}},
                                {"acc", "loss", "lr", "val", "progress.done", "progress.total"},
                                {}},
                      OrderCase{"ProgressLastYieldsToFront",
                                {{"progress.total"}, {}, true, {}},
                                {"progress.total", "acc", "loss", "lr", "val", "progress.done"},
                                {}}),
    [](const auto& info) { return info.param.name; });

// A model whose four metrics have data, with the keys on the charts.
Model chartsFocused(int chartFocus) {
  // pointRun(1, 2) gives each metric two points, so rebuildMetrics lists acc, loss, lr, zeta:
  // chartFocus 2 is lr and 3 is zeta.
  Model m = modelWith(modeltest::jobsNamed({"j1"}));
  for (const char* metric : {"acc", "loss", "lr", "zeta"}) {
    m.points[SeriesKey{"j1", metric}] = StoredSeries(modeltest::pointRun(1, 2));
  }
  rebuildMetrics(m);
  m.focus = focus::focusCharts;
  m.chartFocus = chartFocus;
  return m;
}

Model pressChoiceKey(Model m, const std::string& key) {
  // Only the model is kept; the command handleKey returns is dropped.
  return handleKey(std::move(m), tui::KeyMsg{key}).first;
}

TEST(MetricChoiceKeys, FrontHideAndShowAgain) {
  Model m = pressChoiceKey(chartsFocused(2), "o");
  EXPECT_EQ(m.metrics, (std::vector<std::string>{"lr", "acc", "loss", "zeta"}));
  EXPECT_EQ(m.chartFocus, 0) << "the focus goes with the metric";

  // From lr at 0, "j" reaches acc at 1, and fronting it puts acc ahead of lr in the front list.
  m = pressChoiceKey(pressChoiceKey(m, "j"), "o");
  EXPECT_EQ(m.metrics, (std::vector<std::string>{"acc", "lr", "loss", "zeta"}));
  EXPECT_EQ(m.choices.metrics.front, (std::vector<std::string>{"acc", "lr"}));

  // Hiding keeps the focus on the place: the next metric.
  m = pressChoiceKey(pressChoiceKey(m, "j"), "x");
  // From acc at 0, "j" lands on lr; hiding it leaves index 1, which now holds loss.
  EXPECT_EQ(m.metrics, (std::vector<std::string>{"acc", "loss", "zeta"}));
  EXPECT_EQ(m.chartFocus, 1);
  EXPECT_EQ(m.choices.metrics.hiddenNow, std::vector<std::string>{"lr"});
  // The last one hidden: the focus steps back onto the list.
  m = pressChoiceKey(pressChoiceKey(pressChoiceKey(m, "j"), "j"), "x");
  // From loss at 1 the first "j" reaches zeta at 2 and the second goes no further, so "x" hides
  // zeta and the focus drops from 2 to 1.
  EXPECT_EQ(m.metrics, (std::vector<std::string>{"acc", "loss"}));
  EXPECT_EQ(m.chartFocus, 1);
  EXPECT_EQ(m.choices.metrics.hiddenNow, (std::vector<std::string>{"lr", "zeta"}));

  // "u" shows them where they were; the focus stays with its metric.
  m = pressChoiceKey(m, "u");
  // lr goes back between acc and loss, so loss, which had the focus at 1, is now at 2.
  EXPECT_EQ(m.metrics, (std::vector<std::string>{"acc", "lr", "loss", "zeta"}));
  EXPECT_EQ(m.metrics[static_cast<std::size_t>(m.chartFocus)], "loss");
  EXPECT_TRUE(m.choices.metrics.hiddenNow.empty());
}

TEST(MetricChoiceKeys, ActOnlyWithTheKeysOnTheCharts) {
  for (const std::string key : {"o", "x"}) {
    Model m = chartsFocused(2);
    m.focus = focus::focusJobs;
    m = pressChoiceKey(std::move(m), key);
    EXPECT_EQ(m.metrics, (std::vector<std::string>{"acc", "loss", "lr", "zeta"})) << key;
    EXPECT_TRUE(m.choices.metrics.front.empty() && m.choices.metrics.hidden.empty()) << key;
  }
}

// A refresh that brings a new metric keeps the choices.
TEST(MetricChoiceKeys, NewMetricsSortInBehindTheFront) {
  // chartFocus 3 is zeta, which "o" fronts to index 0; "j" then moves to acc, which "x" hides.
  Model m = pressChoiceKey(pressChoiceKey(chartsFocused(3), "o"), "j");
  m = pressChoiceKey(std::move(m), "x");  // hides "acc"
  m.points[SeriesKey{"j1", "beta"}] = StoredSeries(modeltest::pointRun(1, 2));
  rebuildMetrics(m);
  // beta is sorted among the names outside the front, ahead of loss and lr, and acc stays hidden.
  EXPECT_EQ(m.metrics, (std::vector<std::string>{"zeta", "beta", "loss", "lr"}));
}

}  // namespace
}  // namespace orvik::monitor
