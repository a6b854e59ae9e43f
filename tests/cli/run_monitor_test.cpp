// The monitor needs a terminal; without one it must say so and stop.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <unistd.h>

#include "support/process.h"

namespace orvik::testing {
namespace {

TEST(RunMonitor, StdoutNotATerminalFailsWithMessage) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("orvik-run-monitor-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);

  // RunProcess captures stdout through a pipe, so there is no terminal.
  ProcessOutput r = RunProcess({BuiltProgram("orvik"), "monitor"}, {{"ORVIK_HOME", home.string()}});
  const bool untouched = std::filesystem::is_empty(home);
  std::filesystem::remove_all(home);

  EXPECT_TRUE(untouched) << "nothing may be created in the state home";
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("orvik monitor: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "the terminal must not be touched";
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.back(), '\n');
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
}

// A terminal type that cannot show the dashboard is refused before anything
// else, with the reason, whatever the terminal.
TEST(RunMonitor, TerminalTypeThatCannotShowTheDashboardIsRefused) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string err;
  };
  const Case cases[] = {
      {{},
       "orvik monitor: TERM is not set, so the terminal cannot show a full-screen display "
       "(set TERM)\n"},
      {{{"TERM", ""}},
       "orvik monitor: TERM is empty, so the terminal cannot show a full-screen "
       "display (set TERM)\n"},
      {{{"TERM", "dumb"}},
       "orvik monitor: terminal \"dumb\" cannot show a full-screen display (set TERM)\n"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> env = c.env;
    env["ORVIK_HOME"] = "/nonexistent-orvik-home";
    ProcessOutput r = RunProcess({BuiltProgram("orvik"), "monitor"}, env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// What is wrong with the settings file is told first, a line for each in
// the file's order, before the terminal is looked at; the file is only read.
TEST(RunMonitor, SettingsFileProblemsAreToldBeforeTheScreen) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("orvik-run-settings-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "config.toml").string();
  const std::string text = "colour = 1\n[charts]\nheight = \"huge\"\n";
  std::ofstream(path) << text;

  ProcessOutput r = RunProcess({BuiltProgram("orvik"), "monitor"},
                               {{"ORVIK_HOME", "/nonexistent-orvik-home"}, {"ORVIK_CONFIG", path}});
  std::ifstream in(path);
  const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const bool alone = std::distance(std::filesystem::directory_iterator(dir),
                                   std::filesystem::directory_iterator{}) == 1;
  std::filesystem::remove_all(dir);

  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "orvik: " + path + ":1: \"colour\": unknown key, ignored\n" + "orvik: " + path +
                       ":3: \"charts.height\": expected \"grid\", \"tall\" or \"taller\", not "
                       "\"huge\"; the default is used\n"
                       "orvik monitor: TERM is not set, so the terminal cannot show a "
                       "full-screen display (set TERM)\n");
  EXPECT_EQ(after, text);
  EXPECT_TRUE(alone) << "reading the settings writes nothing beside them";
}

}  // namespace
}  // namespace orvik::testing
