// The focused chart shown alone ("z"): whole frames at 160x48 and 100x30,
// and what its table reads off the lines.

#include "monitor/view/zoom_chart.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "chart_fixture.h"
#include "frame_fixture.h"
#include "monitor/model/keys.h"
#include "monitor/model/layout.h"
#include "monitor/view/charts.h"
#include "monitor/view/plain_text.h"
#include "monitor/view/view.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using plain::plainLines;

using frametest::fixedNow;
using frametest::frame;

// Two training runs under six metrics, more than a grid at 160x48 shows;
// the first job selected and the keys on the charts.
Model runs(int w, int h) {
  Model m = frametest::sized(w, h);
  m.loading = false;
  // Times are fixed relative to fixedNow, so the frames compared against the goldens do not change
  // from one run to the next.
  m.lastRefresh = fixedNow - 250ms;
  m.plotOf = chartPlot;
  for (const char* id : {"run-a", "run-b"}) m.jobs.push_back(charttest::job(id, id));
  m.jobs[1].Status = "completed";
  // Each JobID is mapped to its index in jobs, after both runs are pushed.
  for (std::size_t i = 0; i < m.jobs.size(); ++i) m.jobByID[m.jobs[i].JobID] = static_cast<int>(i);
  std::vector<charttest::xy> lossA, lossB, lr;
  for (int s = 0; s <= 60; ++s) {
    // Loss for run-a decays from 4.4 at step 0 toward 0.4, with 0.3 added where s % 7 == 3 (steps
    // 3, 10, 17, …). At step 60 it is 4·e⁻⁴ + 0.4 = 0.4733, the min in the table.
    lossA.push_back({double(s), 4 * std::exp(-s / 15.0) + 0.4 + (s % 7 == 3 ? 0.3 : 0)});
    // run-b stops at step 45, giving 46 points. There it reads 3.5·e⁻¹·⁸ + 0.8 = 1.379.
    if (s <= 45) lossB.push_back({double(s), 3.5 * std::exp(-s / 25.0) + 0.8});
    // lr ramps up by 1e-4 per step to 1e-3 at step 10. Its step-0 value is 0, which the log axis
    // hides ("1 ≤0 hidden"), leaving 60 points.
    lr.push_back({double(s), s < 10 ? s * 1e-4 : 1e-3});
  }
  charttest::addSeries(m, "run-a", "loss", lossA);
  charttest::addSeries(m, "run-b", "loss", lossB);
  charttest::addSeries(m, "run-a", "lr", lr);
  // Two points each, bringing the count of metrics to six, hence "metric 3/6" while loss is
  // focused.
  for (const char* name : {"acc", "grad_norm", "tokens", "throughput"}) {
    charttest::addSeries(m, "run-a", name, {{0, 1}, {60, 2}});
  }
  m.selected = 0;
  m.focus = focus::focusCharts;
  m.chartFocus = 2;  // loss
  return m;
}

// The rows of the body; every other row is the grid frame's.
std::vector<std::string> zoomedBody(const Model& zoomed) {
  // Renders the same model unzoomed and zoomed. The check that every row outside the layout's body
  // matches shows that zoom changes only the body.
  Model grid = zoomed;
  grid.modes.zoomed = false;
  const std::vector<std::string> want = frame(grid);
  const std::vector<std::string> got = frame(zoomed);
  const layout l = computeLayout(zoomed);
  EXPECT_EQ(got.size(), want.size());
  std::vector<std::string> body;
  // Bounded by both sizes, so a size mismatch is reported without reading past either vector.
  for (std::size_t y = 0; y < got.size() && y < want.size(); ++y) {
    const bool inBody =
        static_cast<int>(y) >= l.body.y && static_cast<int>(y) < l.body.y + l.body.h;
    if (inBody) {
      body.push_back(got[y]);
    } else {
      EXPECT_EQ(got[y], want[y]) << "row " << y << " is not the body's";
    }
  }
  return body;
}

TEST(ZoomFrame, Golden160x48WithACrosshair) {
  // A crosshair at x = 20 puts ✕ on both loss lines, and the table's first value column reads "at
  // ✕ 20". For run-a: 4·e^(−20/15) + 0.4 = 1.454. For run-b: 3.5·e^(−0.8) + 0.8 = 2.373.
  Model m = handleKey(runs(160, 48), tui::KeyMsg{"z"}).first;
  m.crosshair["loss"] = 20;
  const std::vector<std::string> body = zoomedBody(m);
  const std::vector<std::string> want = {
      "╭─ ▶ loss  [●run-a ●run-b]  run-a: 0.4733 "
      "────────────────────────────────────────────────────────────────────────────────────────────"
      "─────────────────────────╮",
      "│      │       ⢕⣄                                                                           "
      "                                                                   │",
      "│      │        ⠈⠙⠶⡤⣄⣤⡀                                                                     "
      "                                                                   │",
      "│ 3.839│           ⠈  ⠙⡕⠢⢄⣀                                                                 "
      "                                                                   │",
      "│      │               ⠘⢄  ⠉⠒⠒⠤⢄⡀                                                           "
      "                                                                   │",
      "│      │                 ⠉⠢⢄⡀   ⠈⠉⠑⠒⠤⣀⣀                                                     "
      "                                                                   │",
      "│      │                    ⠈⠑⠢⢄       ⠉⠑⠢⠤⢄⣀⣀                                              "
      "                                                                   │",
      "│ 2.717│                        ⠉⠒⠤⣀⠤⠒⢄       ⠉⠉⠒⠒⠢⠤⢄⣀⣀                                     "
      "                                                                   │",
      "│      │                               ⠣⡀              ⠉⠉⠒⠒⠢✕⢄⣀⣀                            "
      "                                                                   │",
      "│      │                                ⠈⠑⠒⠤⣀⣀                  ⠉⠉⠑⠒⠢⠤⠤⣀⣀                   "
      "                                                                   │",
      "│      │                                      ⠉⠑⠢⠤⢄⣀⠔⠊⠢⡀                 ⠉⠉⠉⠉⠑⠒⠒⠤⠤⠤⠤⢄⣀⣀⣀⣀   "
      "                                                                   │",
      "│ 1.595│                                               ⠑⠤⣀⣀⡀         ⢀                   "
      "⠉⠉⠑⠒⠒⠒⠒⠤⠤⠤⠤⢄⣀⣀⣀⣀⣀⣀⡀                                                   │",
      "│      │                                                   ⠈✕⠑⠒⠒⠤⠤⢄⣀⠔⠁⠑⡄                    "
      "               ⠈⠉⠉⠉⠉⠒⠒⠒⠒⠒⠒                                         │",
      "│      │                                                               ⠈⠒⠒⠒⠢⠤⢄⣀⣀⣀⣀⡀ ⡠⠊⠢⡀    "
      "         ⢀                                                         │",
      "│      │                                                                          ⠈⠉   "
      "⠈⠒⠒⠒⠢⠤⠤⠤⠤⣀⣀⣀⡠⠒⠁⠑⢄            ⣀⠔⢄              ⡠⡀              ⡠⡀        │",
      "│0.4733│                                                                                    "
      "            ⠉⠉⠉⠉⠉⠉⠉⠉⠒⠒⠒⠊   ⠑⠒⠒⠒⠢⠤⠤⠤⠤⠤⠤⠤⠔⠉ ⠈⠢⠤⠤⠤⢄⣀⣀⣀⣀⣀⣀⣀⡠⠊ ⠘●       │",
      "│      "
      "└───────────────────────────────────────────────────────────────────────────────────────────"
      "────────────────────────────────────────────────────────────│",
      "│       -3                    6.68                  16.36                 26.04             "
      "    35.72                 45.4                  55.08              │",
      "╰─ metric 3/6 · z or esc: back "
      "────────────────────────────────────────────────────────────────────────────────────────────"
      "────────────────────────────────────╯",
      " job     at ✕ 20  min           max       points                                            "
      "                                                                    ",
      " ●run-a  1.454    0.4733 at 60  4.4 at 0  61                                                "
      "                                                                    ",
      " ●run-b  2.373    1.379 at 45   4.3 at 0  46                                                "
      "                                                                    ",
  };
  // The body includes the three table rows below the chart box.
  EXPECT_EQ(body, want);
}

TEST(ZoomFrame, Golden100x30OnALogAxis) {
  Model m = handleKey(runs(100, 30), tui::KeyMsg{"z"}).first;
  // The net moves from loss end on lr, shown as "metric 4/6".
  m = handleKey(std::move(m), tui::KeyMsg{"up"}).first;  // grad_norm, then lr
  m = handleKey(std::move(m), tui::KeyMsg{"down"}).first;
  m = handleKey(std::move(m), tui::KeyMsg{"down"}).first;
  // "L" puts the focused chart on a log axis. Only run-a has lr, so the table has one job row,
  // headed "latest" since no crosshair is set.
  m = handleKey(std::move(m), tui::KeyMsg{"L"}).first;
  const std::vector<std::string> body = zoomedBody(m);
  const std::vector<std::string> want = {
      "╭─ ▶ lr  log  1 ≤0 hidden  run-a: 0.001 "
      "───────────────────────────────────────────────────────────╮",
      "│1e-3│            "
      "⢀⡠⠤⠒⠊⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉●    │",
      "│    │         ⣀⠔⠊⠁                                                                         "
      "       │",
      "│    │      ⢀⠔⠊                                                                             "
      "       │",
      "│    │     ⡰⠁                                                                               "
      "       │",
      "│1e-4│    ⡰⠁                                                                                "
      "       │",
      "│    "
      "└───────────────────────────────────────────────────────────────────────────────────────────"
      "──│",
      "│     -1.95         7.926         17.8          27.68         37.55         47.43         "
      "57.31    │",
      "╰─ metric 4/6 · z or esc: back "
      "────────────────────────────────────────────────────────────────────╯",
      " job     latest  min          max          points                                           "
      "        ",
      " ●run-a  0.001   0.0001 at 1  0.001 at 10  60                                               "
      "        ",
  };
  EXPECT_EQ(body, want);
}

TEST(ZoomFrame, TableGainsHealthColumnsWhereAJobHasFacts) {
  Model m = handleKey(runs(160, 48), tui::KeyMsg{"z"}).first;
  const std::vector<std::string> without = zoomedBody(m);
  JobLive live;
  live.Rate = 4;
  // Rate 4 reads "4/s". DoneAt 90 s ahead reads "1m30s" as eta, and MetricAt 2 s back reads
  // "0m02s". run-b has no Live, so it shows "-" in each new column.
  live.DoneAt = fixedNow + 90s;
  live.MetricAt = fixedNow - 2s;
  m.jobs[0].Live = LiveRef(std::make_shared<const JobLive>(live));
  const std::vector<std::string> body = zoomedBody(m);
  ASSERT_EQ(body.size(), without.size());
  // y + 3 < size leaves out the three table rows; every chart row is unchanged by the new columns.
  for (std::size_t y = 0; y + 3 < body.size(); ++y) EXPECT_EQ(body[y], without[y]) << y;
  // On an all-space string, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // string is erased.
  const auto trimmed = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
  const std::size_t n = body.size();
  EXPECT_EQ(trimmed(body[n - 3]),
            " job     latest  min           max       points  rate  eta    metric age");
  EXPECT_EQ(trimmed(body[n - 2]),
            " ●run-a  0.4733  0.4733 at 60  4.4 at 0  61      4/s   1m30s  0m02s");
  EXPECT_EQ(trimmed(body[n - 1]),
            " ●run-b  1.379   1.379 at 45   4.3 at 0  46      -     -      -");
}

}  // namespace
}  // namespace orvik::monitor
