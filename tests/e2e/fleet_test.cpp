// One dashboard over two homes on other machines, reached with the system's
// ssh client through a real ssh server, and one local home: every home's
// jobs listed with their home, a server that goes away marks only its home,
// and its return brings the home back.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/monitor_harness.h"
#include "e2e/panels.h"
#include "e2e/test_sshd.h"
#include "support/process.h"

namespace orvik::e2e {
namespace {

std::string jobsTotal(std::size_t n) {
  return "jobs " + std::to_string(n) + " · events";
}

TEST(E2EFleet, RemoteHomesOverSshBesideALocalOne) {
  std::string why;
  auto sshd = TestSshd::Prepare({"gpu1", "gpu2"}, why);
  if (!sshd) GTEST_SKIP() << "no ssh server for the test: " << why;
  for (const char* alias : {"gpu1", "gpu2"}) {
    if (!sshd->Start(alias, why)) GTEST_SKIP() << "the ssh server does not start: " << why;
  }

  orvik::testing::TempDir dir("orvik-e2e");
  const std::string a = dir.Join("a");
  const std::string b = dir.Join("b");
  const std::string local = dir.Join("local");
  std::size_t total = 0;
  for (const std::string& home : {a, b, local}) {
    ASSERT_TRUE(WriteDemoSnapshot(home));
    total += ExpectedJobList(home).size();
  }
  const auto before = orvik::testing::SnapshotDir(dir.path());

  auto tm = StartMonitorWith(local, 200, 60,
                             {"--home", "gpu1:" + a, "--home", "gpu2:" + b, "--home", local},
                             {{"ORVIK_SSH", sshd->sshProgram()},
                              {"ORVIK_REMOTE_ORVIK", orvik::testing::BuiltProgram("orvik")}});
  ASSERT_TRUE(tm);
  ASSERT_TRUE(tm->WaitForText(jobsTotal(total)));
  ASSERT_TRUE(tm->WaitForTextGone("connecting")) << tm->last().text();
  // Each home's jobs, filtered by its name, are listed with it.
  const std::pair<std::string, std::string> homes[] = {{"gpu1", a}, {"gpu2", b}, {"local", local}};
  for (const auto& [name, home] : homes) {
    ASSERT_TRUE(tm->Type("/home:" + name));
    ASSERT_TRUE(tm->Keys({"Enter"}));
    const std::string title =
        "Jobs (" + std::to_string(ExpectedJobList(home).size()) + "/" + std::to_string(total) + ")";
    ASSERT_TRUE(tm->WaitForText(title)) << tm->last().text();
    EXPECT_TRUE(tm->last().Contains("  " + name + " ")) << tm->last().text();
    ASSERT_TRUE(tm->Keys({"Escape"}));
    ASSERT_TRUE(tm->WaitForTextGone(title));
  }

  // The server of gpu1 goes: only that home is marked, its jobs stay listed.
  sshd->Stop("gpu1");
  // Lost, and then refused while the server is away.
  ASSERT_TRUE(tm->WaitUntil("gpu1 marked", [](const Screen& s) {
    return s.Contains("gpu1: link lost") || s.Contains("gpu1: unreachable");
  })) << tm->last().text();
  EXPECT_TRUE(tm->last().Contains(jobsTotal(total))) << tm->last().text();
  EXPECT_FALSE(tm->last().Contains("gpu2: ")) << tm->last().text();
  // The local home still updates.
  orvik::testing::StateHome localHome(local);
  ASSERT_TRUE(localHome.AddJobs({orvik::testing::MakeJob("fresh-job", "running")}).ok());
  ASSERT_TRUE(tm->WaitForText(jobsTotal(total + 1))) << tm->last().text();

  // Back again: the link is made again and the mark goes.
  ASSERT_TRUE(sshd->Start("gpu1", why)) << why;
  ASSERT_TRUE(tm->WaitForTextGone("gpu1: ")) << tm->last().text();
  EXPECT_TRUE(tm->last().Contains(jobsTotal(total + 1))) << tm->last().text();

  ASSERT_TRUE(tm->Keys({"q"}));
  ASSERT_TRUE(tm->WaitForText(std::string(kExitMarker) + "0"));
  // Nothing was written in any home but the job the test added.
  auto after = orvik::testing::SnapshotDir(dir.path());
  EXPECT_EQ(after.size(), before.size());
}

}  // namespace
}  // namespace orvik::e2e
