// The homes of the settings file in a real terminal: watched when no
// `--home` is given, passed over for the command line's when one is, and
// written back by "S" as the file had them either way.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/monitor_harness.h"
#include "e2e/panels.h"
#include "support/process.h"

namespace orvik::e2e {
namespace {

// The header's count of jobs over every home watched.
std::string jobsCounted(std::size_t n) {
  return "jobs " + std::to_string(n) + " · events";
}

TEST(E2ESettingsHomes, TheFilesHomesStandInForMissingArguments) {
  orvik::testing::TempDir dir("orvik-e2e");
  const std::string alpha = dir.Join("alpha");
  const std::string beta = dir.Join("beta");
  ASSERT_TRUE(WriteDemoSnapshot(alpha));
  ASSERT_TRUE(WriteDemoSnapshot(beta));
  const std::size_t inAlpha = ExpectedJobList(alpha).size();
  const std::size_t inBeta = ExpectedJobList(beta).size();
  const std::string config = dir.Join("config.toml");
  // Spaced as "S" writes it, so that the line is found again after saving.
  const std::string homesLine = "homes = [ \"" + alpha + "\", \"" + beta + "\" ]\n";
  std::ofstream(config) << homesLine;
  // The state home the environment names is not watched while the file
  // names homes.
  const std::string unused = dir.Join("unused");

  {
    auto tm = StartMonitorWith(unused, 200, 50, {}, {{"ORVIK_CONFIG", config}});
    ASSERT_TRUE(tm);
    ASSERT_TRUE(tm->WaitForText(jobsCounted(inAlpha + inBeta))) << tm->last().text();
    EXPECT_TRUE(tm->last().Contains("  alpha ")) << tm->last().text();
    // Each home's jobs are listed with its name, beta's below alpha's.
    ASSERT_TRUE(tm->Type("/home:beta"));
    ASSERT_TRUE(tm->Keys({"Enter"}));
    const std::string title =
        "Jobs (" + std::to_string(inBeta) + "/" + std::to_string(inAlpha + inBeta) + ")";
    ASSERT_TRUE(tm->WaitForText(title)) << tm->last().text();
    EXPECT_TRUE(tm->last().Contains("  beta ")) << tm->last().text();
    ASSERT_TRUE(tm->Keys({"q"}));
    ASSERT_TRUE(tm->WaitForText(std::string(kExitMarker) + "0"));
  }
  {
    // The argument wins: beta alone, drawn as a single home is; "S" keeps
    // the file's homes, not the argument's.
    auto tm = StartMonitorWith(unused, 200, 50, {"--home", beta}, {{"ORVIK_CONFIG", config}});
    ASSERT_TRUE(tm);
    ASSERT_TRUE(tm->WaitForText(jobsCounted(inBeta))) << tm->last().text();
    EXPECT_FALSE(tm->last().Contains("  beta ")) << tm->last().text();
    ASSERT_TRUE(tm->Keys({"S"}));
    ASSERT_TRUE(tm->WaitForText("settings saved")) << tm->last().text();
    ASSERT_TRUE(tm->Keys({"q"}));
    ASSERT_TRUE(tm->WaitForText(std::string(kExitMarker) + "0"));
  }
  const std::string saved = FileFrom(config, 0);
  EXPECT_NE(saved.find(homesLine), std::string::npos) << saved;
  EXPECT_FALSE(std::filesystem::exists(unused));
}

}  // namespace
}  // namespace orvik::e2e
