// Chart heights and the settings file in a real terminal over the demo's
// snapshot: "g" makes chart cells tall enough to read, "o" puts a metric
// first, "S" saves those choices, and the next start draws them again; a
// broken file is told on standard error and the defaults are drawn.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/dashboard_fixture.h"

namespace orvik::e2e {
namespace {

// A chart as the screen shows it.
struct ShownChart {
  std::string metric;
  Box box;
  int plotRows = 0;
  int yLabels = 0;
};

// Every chart box of the chart area (right of the metrics panel), top to
// bottom. Inside a box the canvas's last two rows are the x axis and its
// labels; the rows above are the plot, labelled left of its "│".
std::vector<ShownChart> shownCharts(const Screen& s, int chartsX) {
  std::vector<ShownChart> out;
  for (int row = 0; row < s.rows(); ++row) {
    const std::string line = s.Slice(row, chartsX, 400);
    static const std::regex top("^\\s*╭─ (▶ )?([A-Za-z0-9_./]+) ");
    std::smatch match;
    if (!std::regex_search(line, match, top)) continue;
    const auto box = ChartBox(s, match[2].str());
    if (!box || box->y != row) continue;
    ShownChart c{match[2].str(), *box, box->h - 4, 0};
    for (int r = 1; r <= c.plotRows; ++r) {
      const std::string inner = s.Slice(box->y + r, box->x + 1, box->w - 2);
      const auto axis = inner.find("│");
      if (axis != std::string::npos && FirstNumber(inner.substr(0, axis))) ++c.yLabels;
    }
    out.push_back(c);
  }
  return out;
}

// The left edge of the chart area: the "Plots" column right of the metrics.
int chartsLeft(const Screen& s) {
  auto box = ChartBox(s, "accuracy");
  return box ? box->x : 0;
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether the status line (the last row) is drawn on a light background,
// read from the first background colour of its SGR sequences.
std::optional<bool> statusOnLight(const std::string& styled) {
  std::vector<std::string> rows;
  std::stringstream in(styled);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  if (rows.empty()) return std::nullopt;
  std::smatch m;
  if (std::regex_search(rows.back(), m, std::regex("48;5;([0-9]+)"))) {
    const int n = std::stoi(m[1].str());
    if (n >= 232) return n >= 244;                                               // the grey ramp
    if (n >= 16) return (n - 16) / 36 + ((n - 16) / 6) % 6 + (n - 16) % 6 >= 9;  // the cube
    return std::nullopt;
  }
  if (std::regex_search(rows.back(), m, std::regex("48;2;([0-9]+);([0-9]+);([0-9]+)"))) {
    return std::stoi(m[1].str()) + std::stoi(m[2].str()) + std::stoi(m[3].str()) > 3 * 128;
  }
  return std::nullopt;
}

class E2ESettings : public DashboardTest {
 protected:
  std::string configPath() const { return dir_.Join("config/orvik/config.toml"); }

  void Launch(int cols, int rows, const std::string& stderrPath = {}) {
    MonitorLaunch launch;
    launch.env = {"ORVIK_CONFIG=" + configPath()};
    launch.stderrPath = stderrPath;
    tm_ = StartMonitor(home(), cols, rows, launch);
    ASSERT_TRUE(tm_);
    ASSERT_TRUE(WaitForLabel("accuracy", auto_.lo));
  }

  void WriteConfig(const std::string& text) {
    std::filesystem::create_directories(dir_.Join("config/orvik"));
    std::ofstream(configPath()) << text;
  }

  // Waits until every chart shown has at least minPlot plot rows and
  // minLabels y labels, and there are at least `charts` of them.
  ::testing::AssertionResult WaitForCharts(std::size_t charts, int minPlot, int minLabels) {
    return tm_->WaitUntil(
        std::to_string(charts) + " charts of " + std::to_string(minPlot) + " plot rows",
        [&](const Screen& s) {
          const auto shown = shownCharts(s, chartsLeft(s));
          if (shown.size() < charts) return false;
          for (const ShownChart& c : shown) {
            if (c.plotRows < minPlot || c.yLabels < minLabels) return false;
          }
          return true;
        });
  }
};

TEST_F(E2ESettings, ChartHeightsCycleAndKeepChartsReadable) {
  Launch(160, 48);
  // The grid: every metric in cells of 5 rows, one plot row each.
  const auto grid = shownCharts(tm_->last(), chartsLeft(tm_->last()));
  ASSERT_GE(grid.size(), 3u) << tm_->last().text();
  for (const ShownChart& c : grid) EXPECT_EQ(c.box.h, 5) << c.metric;

  // Cells of 10 rows and of 16: fewer charts, each one readable, and the
  // notice counts those left below.
  ASSERT_TRUE(tm_->Keys({"g"}));
  ASSERT_TRUE(WaitForCharts(2, 6, 3)) << tm_->last().text();
  EXPECT_TRUE(tm_->last().Contains("more metrics")) << tm_->last().text();
  ASSERT_TRUE(tm_->Keys({"g"}));
  ASSERT_TRUE(WaitForCharts(1, 16, 4)) << tm_->last().text();
  for (const ShownChart& c : shownCharts(tm_->last(), chartsLeft(tm_->last()))) {
    EXPECT_GE(c.box.h, 16) << c.metric;
  }

  // Without the lower pane the body takes its rows.
  ASSERT_TRUE(tm_->Keys({"p"}));
  ASSERT_TRUE(tm_->WaitForTextGone("╭─ Events")) << tm_->last().text();
  ASSERT_TRUE(WaitForCharts(2, 13, 4)) << tm_->last().text();

  // Round to the grid again.
  ASSERT_TRUE(tm_->Keys({"p", "g"}));
  ASSERT_TRUE(tm_->WaitUntil("the grid again", [&](const Screen& s) {
    const auto shown = shownCharts(s, chartsLeft(s));
    return shown.size() == grid.size() && shown.front().box.h == 5 && s.Contains("╭─ Events");
  })) << tm_->last().text();
}

TEST_F(E2ESettings, SavedSettingsComeBackOnTheNextStart) {
  WriteConfig("theme = \"light\"\n");
  Launch(160, 48);
  EXPECT_EQ(statusOnLight(tm_->CaptureStyled()), true);
  const auto first = shownCharts(tm_->last(), chartsLeft(tm_->last()));
  ASSERT_GE(first.size(), 2u);
  ASSERT_EQ(first[0].metric, "accuracy");
  const std::string moved = first[1].metric;

  // The second chart goes first, the cells grow, and "S" writes the file.
  ASSERT_TRUE(tm_->Keys({"Tab", "j", "o", "g"}));
  ASSERT_TRUE(tm_->WaitUntil(moved + " first, tall", [&](const Screen& s) {
    const auto shown = shownCharts(s, chartsLeft(s));
    return !shown.empty() && shown[0].metric == moved && shown[0].box.h >= 10;
  })) << tm_->last().text();
  ASSERT_TRUE(tm_->Keys({"S"}));
  ASSERT_TRUE(tm_->WaitUntil("saved", [](const Screen& s) {
    return StatusLine(s).find("settings saved") != std::string::npos;
  })) << StatusLine(tm_->last());
  const std::string saved = readText(configPath());
  EXPECT_NE(saved.find("theme = \"light\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("height = \"tall\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("order = [ \"" + moved + "\" ]"), std::string::npos) << saved;
  ASSERT_TRUE(tm_->Keys({"q"}));
  ASSERT_TRUE(tm_->WaitForText(kExitMarker));

  // The next start draws the same.
  Launch(160, 48);
  ASSERT_TRUE(tm_->WaitUntil(moved + " first, tall, again", [&](const Screen& s) {
    const auto shown = shownCharts(s, chartsLeft(s));
    return !shown.empty() && shown[0].metric == moved && shown[0].box.h >= 10;
  })) << tm_->last().text();
  EXPECT_EQ(statusOnLight(tm_->CaptureStyled()), true);
}

TEST_F(E2ESettings, ABrokenFileIsToldAndTheDefaultsAreDrawn) {
  WriteConfig("[charts]\nheight = \"taller\"\norder = [\"loss\"\n");
  const std::string err = dir_.Join("stderr.txt");
  Launch(160, 48, err);
  const auto shown = shownCharts(tm_->last(), chartsLeft(tm_->last()));
  ASSERT_GE(shown.size(), 3u) << tm_->last().text();
  EXPECT_EQ(shown[0].metric, "accuracy");
  EXPECT_EQ(shown[0].box.h, 5);
  const std::string text = readText(err);
  // One line, naming the file and the line.
  EXPECT_EQ(text.rfind("orvik: " + configPath() + ":", 0), 0u) << text;
  EXPECT_TRUE(
      std::regex_search(text, std::regex("^[^\n]*:[0-9]+: [^\n]*; the defaults are used\n$")))
      << text;
}

}  // namespace
}  // namespace orvik::e2e
