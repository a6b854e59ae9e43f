/*
 * Tests ParseSettings, which turns TOML text and a path label into Preferences plus a list of
 * problem messages, and LoadSettings, which first reads that text from a file on disk. A bad value
 * costs only its own key: that key keeps its default, the other keys are read as written, and one
 * message names the path, the line and the dotted key, then what was expected and the outcome.
 * Text that is not TOML gives the defaults for the whole file. A missing file is not a problem,
 * but a FIFO, a directory or an oversized file gives one problem and the defaults.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "fixtures/state_home.h"

namespace orvik::settings {
namespace {

// This path begins every problem message; the TOML text is passed in directly.
const std::string kPath = "/cfg/config.toml";

TEST(ParseSettings, EveryKeyOfTheSchemaIsRead) {
  const LoadedSettings got = ParseSettings(R"(
theme = "light"
lower_pane = false
bell = true
notify_command = "notify-me --loud"

[charts]
height = "taller"
order = ["loss", "accuracy", "loss"]
hidden = ["lr"]
progress_last = true
smoothing = 0.9
log_scale = ["loss"]
x_axis = "clock"
)",
                                           kPath);
  // gtest streams the message only when the check fails, so front() is read only when problems is
  // non-empty.
  EXPECT_TRUE(got.problems.empty()) << got.problems.front();
  Preferences want;
  want.theme = ThemeChoice::Light;
  want.lowerPane = false;
  want.bell = true;
  want.notifyCommand = "notify-me --loud";
  want.chartHeight = ChartHeight::Taller;
  want.metricOrder = {"loss", "accuracy"};  // a name given twice counts once
  want.hiddenMetrics = {"lr"};
  want.progressLast = true;
  // The accepted levels are 0, 0.6 and 0.9, so 0.9 in the file is stored as 2, its index in that
  // list.
  want.smoothing = 2;
  want.logMetrics = {"loss"};
  want.xAxis = XAxisChoice::Clock;
  EXPECT_EQ(got.prefs, want);
}

TEST(ParseSettings, AnEmptyFileGivesTheDefaults) {
  const LoadedSettings got = ParseSettings("", kPath);
  EXPECT_TRUE(got.problems.empty());
  EXPECT_EQ(got.prefs, Preferences{});
}

struct BadCase {
  std::string name;
  std::string text;
  // Compared whole in every case except NotToml, which leaves it empty.
  std::string problem;  // the one message, whole
};

class ParseSettingsProblems : public ::testing::TestWithParam<BadCase> {};

// Each problem names the file, the line and the key; a bad value leaves its
// key at the default and the other keys as written.
TEST_P(ParseSettingsProblems, NamesFileLineAndKey) {
  const BadCase& c = GetParam();
  const LoadedSettings got = ParseSettings(c.text, kPath);
  // Exactly one message per case, so a bad value must not also produce a second complaint about a
  // neighbouring key.
  ASSERT_EQ(got.problems.size(), 1u);
  if (c.name == "NotToml") {
    // The parser's own words stand between the place and the outcome.
    EXPECT_EQ(got.problems[0].rfind("/cfg/config.toml:2: ", 0), 0u) << got.problems[0];
    EXPECT_TRUE(got.problems[0].ends_with("; the defaults are used")) << got.problems[0];
    // The parser's message must be folded onto a single line, so each problem stays one line.
    EXPECT_EQ(got.problems[0].find('\n'), std::string::npos) << got.problems[0];
  } else {
    EXPECT_EQ(got.problems[0], c.problem);
  }
  // Only NotToml loses the good key, because unparsable text drops the whole file.
  if (c.name != "NotToml") {
    EXPECT_TRUE(got.prefs.bell) << "the good key was dropped";
  }
  // This also holds for NotToml, where the file wrote theme = "dark"; the written value is
  // discarded with the rest.
  EXPECT_EQ(got.prefs.theme, ThemeChoice::Auto);
  EXPECT_EQ(got.prefs.chartHeight, ChartHeight::Grid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseSettingsProblems,
    ::testing::Values(
        BadCase{"UnknownTheme", "bell = true\ntheme = \"sepia\"\n",
                "/cfg/config.toml:2: \"theme\": expected \"auto\", \"dark\" or \"light\", not "
                "\"sepia\"; the default is used"},
        BadCase{"ThemeNotAString", "bell = true\n\ntheme = 3\n",
                "/cfg/config.toml:3: \"theme\": expected \"auto\", \"dark\" or \"light\"; the "
                "default is used"},
        BadCase{"HeightInTable", "bell = true\n[charts]\nheight = \"huge\"\n",
                "/cfg/config.toml:3: \"charts.height\": expected \"grid\", \"tall\" or \"taller\", "
                "not \"huge\"; the default is used"},
        BadCase{"SmoothingOffTheLevels", "bell = true\n[charts]\nsmoothing = 0.5\n",
                "/cfg/config.toml:3: \"charts.smoothing\": expected 0, 0.6 or 0.9; the default "
                "is used"},
        BadCase{"OrderNotNames", "bell = true\n[charts]\norder = [\"loss\", 2]\n",
                "/cfg/config.toml:3: \"charts.order\": expected a list of metric names; the "
                "default is used"},
        BadCase{"ChartsNotATable", "bell = true\ncharts = 1\n",
                "/cfg/config.toml:2: \"charts\": expected a table"},
        BadCase{"UnknownKey", "bell = true\ncolour = \"red\"\n",
                "/cfg/config.toml:2: \"colour\": unknown key, ignored"},
        BadCase{"UnknownKeyInTable", "bell = true\n[charts]\nwidth = 3\n",
                "/cfg/config.toml:3: \"charts.width\": unknown key, ignored"},
        BadCase{"ControlCharactersQuoted", "bell = true\ntheme = \"\\u001b[2J\"\n",
                "/cfg/config.toml:2: \"theme\": expected \"auto\", \"dark\" or \"light\", not "
                "\"\\x1b[2J\"; the default is used"},
        BadCase{"NotToml", "theme = \"dark\"\nbell = \n", ""}),
    [](const auto& info) { return info.param.name; });

struct HomesCase {
  std::string name;
  std::string text;
  std::vector<std::string> problems;
  // The homes expected to survive, in file order.
  std::vector<std::string> homes;
};

class ParseSettingsHomes : public ::testing::TestWithParam<HomesCase> {};

// A home the command line would refuse is told at its own line and left
// out; the other homes and keys stand.
TEST_P(ParseSettingsHomes, KeepsTheGoodEntries) {
  const HomesCase& c = GetParam();
  const LoadedSettings got = ParseSettings(c.text, kPath);
  // Problems are compared whole and in order, so each refused entry gives exactly one message.
  EXPECT_EQ(got.problems, c.problems);
  EXPECT_EQ(got.prefs.homes, c.homes);
  EXPECT_TRUE(got.prefs.bell) << "the good key was dropped";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseSettingsHomes,
    ::testing::Values(
        HomesCase{"LocalAndRemote",
                  "bell = true\nhomes = [\"/data/a\", \"runs/b\", \"me@gpu1:/srv/h\", \"gpu2:\"]\n",
                  {},
                  {"/data/a", "runs/b", "me@gpu1:/srv/h", "gpu2:"}},
        HomesCase{"NotAList",
                  "bell = true\nhomes = \"/data/a\"\n",
                  {"/cfg/config.toml:2: \"homes\": expected a list of homes; the default is used"},
                  {}},
        HomesCase{"EntryNotAString",
                  "bell = true\nhomes = [\n  \"/data/a\",\n  7,\n  \"/data/b\",\n]\n",
                  {"/cfg/config.toml:4: \"homes\": expected a home as a string; that entry is "
                   "ignored"},
                  {"/data/a", "/data/b"}},
        HomesCase{
            "HostLikeAnSshOption",
            "bell = true\nhomes = [\"/data/a\",\n  \"-oProxyCommand=sh:/p\", \"-l@gpu1:/p\"]\n",
            {"/cfg/config.toml:3: \"homes\": home \"-oProxyCommand=sh:/p\": not a host name "
             "ssh can be given; that entry is ignored",
             "/cfg/config.toml:3: \"homes\": home \"-l@gpu1:/p\": not a host name ssh can "
             "be given; that entry is ignored"},
            {"/data/a"}},
        HomesCase{"EmptyEntry",
                  "bell = true\nhomes = [\"\", \"/data/a\"]\n",
                  {"/cfg/config.toml:2: \"homes\": home needs a directory or [user@]host:/path; "
                   "that entry is ignored"},
                  {"/data/a"}}),
    [](const auto& info) { return info.param.name; });

TEST(LoadSettings, AMissingFileIsNoProblem) {
  orvik::testing::TempDir dir("orvik-settings");
  // The parent directory "none" does not exist either, and that still counts as a missing file
  // rather than a problem.
  const LoadedSettings got = LoadSettings(dir.Join("none/config.toml"));
  EXPECT_TRUE(got.problems.empty());
  EXPECT_EQ(got.prefs, Preferences{});
}

TEST(LoadSettings, ReadsTheFile) {
  orvik::testing::TempDir dir("orvik-settings");
  const std::string path = dir.Join("config.toml");
  // The temporary ofstream is destroyed at the end of this statement, so the text is flushed and
  // closed before LoadSettings reads it.
  std::ofstream(path) << "theme = \"dark\"\n";
  const LoadedSettings got = LoadSettings(path);
  EXPECT_TRUE(got.problems.empty());
  EXPECT_EQ(got.prefs.theme, ThemeChoice::Dark);
}

// A FIFO or a directory in the file's place must neither hang the start nor
// be taken for settings.
TEST(LoadSettings, RefusesWhatIsNotARegularFile) {
  orvik::testing::TempDir dir("orvik-settings");
  const std::string fifo = dir.Join("fifo.toml");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Both the FIFO and the temporary directory itself are tried. Each must yield one problem that
  // starts with its path followed by ": ", and default prefs.
  for (const std::string& path : {fifo, dir.path()}) {
    const LoadedSettings got = LoadSettings(path);
    ASSERT_EQ(got.problems.size(), 1u) << path;
    EXPECT_NE(got.problems[0].find(path + ": "), std::string::npos) << got.problems[0];
    EXPECT_EQ(got.prefs, Preferences{});
  }
}

TEST(LoadSettings, RefusesAnOversizedFile) {
  orvik::testing::TempDir dir("orvik-settings");
  const std::string path = dir.Join("config.toml");
  // The comment line alone is settingsFileLimit plus three bytes, so the file is over the limit
  // even though its TOML is valid. Theme staying Auto shows the whole file is refused, not cut
  // short and then parsed.
  std::ofstream(path) << "# " << std::string(settingsFileLimit, 'x') << "\ntheme = \"dark\"\n";
  const LoadedSettings got = LoadSettings(path);
  ASSERT_EQ(got.problems.size(), 1u);
  EXPECT_NE(got.problems[0].find("larger than"), std::string::npos) << got.problems[0];
  EXPECT_EQ(got.prefs.theme, ThemeChoice::Auto);
}

}  // namespace
}  // namespace orvik::settings
