#include "settings/settings_save.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/state_home.h"
#include "settings/settings_file.h"

namespace orvik::settings {
namespace {

Preferences everythingSet() {
  Preferences p;
  p.theme = ThemeChoice::Dark;
  p.chartHeight = ChartHeight::Tall;
  p.lowerPane = false;
  p.metricOrder = {"val/loss", "loss \"quoted\""};
  p.hiddenMetrics = {"progress.epoch", "naïve\tname"};
  p.progressLast = true;
  p.smoothing = 1;
  p.logMetrics = {"loss"};
  p.xAxis = XAxisChoice::SinceStart;
  p.bell = true;
  p.notifyCommand = "/usr/bin/notify 'job'";
  p.homes = {"/data/a", "me@gpu1:/srv/it's"};
  return p;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") out.push_back(name);
    }
    ::closedir(d);
  }
  return out;
}

TEST(FormatSettings, ReadsBackAsWritten) {
  for (const Preferences& p : {Preferences{}, everythingSet()}) {
    const LoadedSettings back = ParseSettings(FormatSettings(p), "saved.toml");
    EXPECT_TRUE(back.problems.empty()) << back.problems.front();
    EXPECT_EQ(back.prefs, p);
  }
}

// A file without homes stays without them: it keeps following the state
// home the monitor resolves.
TEST(FormatSettings, WritesHomesOnlyWhenThereAreSome) {
  EXPECT_EQ(FormatSettings(Preferences{}).find("homes"), std::string::npos)
      << FormatSettings(Preferences{});
  EXPECT_NE(FormatSettings(everythingSet()).find("homes = ["), std::string::npos)
      << FormatSettings(everythingSet());
}

TEST(SaveSettings, MakesTheDirectoryAndLeavesOnlyTheFile) {
  orvik::testing::TempDir dir("orvik-settings");
  const std::string path = dir.Join("xdg/orvik/config.toml");
  ASSERT_TRUE(SaveSettings(path, everythingSet(), dir.Join("home")).ok());
  EXPECT_EQ(LoadSettings(path).prefs, everythingSet());
  EXPECT_EQ(entries(dir.Join("xdg/orvik")), std::vector<std::string>{"config.toml"});

  // Saving again replaces the file whole.
  ASSERT_TRUE(SaveSettings(path, Preferences{}, dir.Join("home")).ok());
  EXPECT_EQ(LoadSettings(path).prefs, Preferences{});
  EXPECT_EQ(entries(dir.Join("xdg/orvik")), std::vector<std::string>{"config.toml"});
}

// The state home is the job service's: nothing is ever written there, also
// when the path reaches it through a symbolic link.
TEST(SaveSettings, RefusesThePathInsideTheStateHome) {
  orvik::testing::TempDir dir("orvik-settings");
  const std::string home = dir.Join("home");
  ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
  ASSERT_EQ(::symlink(home.c_str(), dir.Join("link").c_str()), 0);
  for (const std::string& path :
       {home + "/config.toml", home + "/sub/config.toml", dir.Join("link/config.toml")}) {
    const Status saved = SaveSettings(path, everythingSet(), home);
    ASSERT_FALSE(saved.ok()) << path;
    EXPECT_NE(saved.error().message().find("inside the state home"), std::string::npos);
  }
  EXPECT_TRUE(entries(home).empty());
  // A sibling whose name starts alike is not inside.
  EXPECT_TRUE(SaveSettings(dir.Join("home2/config.toml"), Preferences{}, home).ok());
}

// A rename that fails (a directory in the file's place) leaves what was
// there and no temporary file.
TEST(SaveSettings, AFailedSaveLeavesNothingBehind) {
  orvik::testing::TempDir dir("orvik-settings");
  const std::string path = dir.Join("config.toml");
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  std::ofstream(path + "/kept") << "kept\n";
  const Status saved = SaveSettings(path, everythingSet(), dir.Join("home"));
  EXPECT_FALSE(saved.ok());
  EXPECT_EQ(readFile(path + "/kept"), "kept\n");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"config.toml"});
}

}  // namespace
}  // namespace orvik::settings
