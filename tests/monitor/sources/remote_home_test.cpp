// A remote home over a real pipe to a scripted peer: what each kind of
// failure says, a reply that comes after its request gave up, and the
// pause before the link is started again.

#include "monitor/sources/remote_home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/state_home.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// Generous: a reply is waited for only until the peer answers or ends.
constexpr auto patience = 30s;

const std::string greeting = R"({"hello":"orvik-serve","protocol":1,"version":"v1.9.0"})";

RemoteHomeOptions peer(const std::string& script) {
  RemoteHomeOptions o;
  o.Host = "gpu1";
  o.Argv = {"/bin/sh", "-c", script};
  return o;
}

RefreshResult refresh(RemoteHome& home, std::chrono::nanoseconds wait = patience) {
  return home.Refresh(std::chrono::steady_clock::now() + wait, RefreshRequest{});
}

// Greets, then answers each request with the next line given.
std::string answering(const std::vector<std::string>& replies) {
  std::string s = "read hello; echo '" + greeting + "'; ";
  for (const std::string& r : replies) s += "read req; echo '" + r + "'; ";
  return s + "cat >/dev/null";
}

TEST(RemoteHome, ListsWhatThePeerAnswered) {
  RemoteHome home(peer(
      answering({R"({"id":1,"jobs":[{"id":"a","st":"running"}],"order":["a"]})", R"({"id":2})"})));
  for (int pass = 0; pass < 2; ++pass) {
    const RefreshResult r = refresh(home);
    ASSERT_TRUE(r.JobsOK) << pass;
    ASSERT_EQ(r.Jobs.size(), 1u) << pass;
    EXPECT_EQ(r.Jobs[0].Status, "running");
    EXPECT_FALSE(r.Stale);
  }
  EXPECT_EQ(home.Problem(), "");
}

struct FailureCase {
  const char* name;
  std::string script;
  std::string says;  // a part of the problem's text
};

class RemoteHomeFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RemoteHomeFailure, MarksTheHomeStaleAndSaysWhy) {
  RemoteHome home(peer(GetParam().script));
  const RefreshResult r = refresh(home);
  EXPECT_TRUE(r.Stale);
  EXPECT_TRUE(r.Jobs.empty());
  const std::string problem = home.Problem();
  EXPECT_NE(problem.find("gpu1"), std::string::npos) << problem;
  EXPECT_NE(problem.find(GetParam().says), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Peers, RemoteHomeFailure,
    ::testing::Values(
        FailureCase{"ProgramMissing", "echo 'sh: 1: orvik: not found' >&2; exit 127",
                    "install orvik v1.9.0"},
        FailureCase{"AuthRefused", "echo 'u@gpu1: Permission denied (publickey).' >&2; exit 255",
                    "authentication refused"},
        FailureCase{"Unreachable",
                    "echo 'ssh: connect to host gpu1 port 22: Connection refused' >&2; exit 255",
                    "unreachable"},
        FailureCase{"OtherProtocol",
                    R"(read h; echo '{"hello":"orvik-serve","protocol":7,"version":"v3.0.0"}')",
                    "v3.0.0 there speaks another protocol; install orvik v1.9.0"},
        FailureCase{"NotOurProgram", "read h; echo 'Welcome to the shell!'; cat >/dev/null",
                    "not an orvik serving mode"},
        FailureCase{"OldProgram", "echo 'orvik: unknown subcommand serve-home' >&2; exit 2",
                    "no serving mode"},
        FailureCase{"MalformedReply", answering({R"({"id":1,"jobs":[)"}), "unreadable reply"},
        FailureCase{"TruncatedReply",
                    "read h; echo '" + greeting + R"('; read r; printf '{"id":1,"jo')",
                    "link lost"},
        FailureCase{"Hostile", "printf 'ssh: \\033]0;owned\\007\\033[2J' >&2; exit 255",
                    "link lost"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RemoteHome, TheFarSidesWordsAreMadeSafe) {
  RemoteHome home(peer("printf 'bad \\033[2Jthing\\n' >&2; exit 255"));
  refresh(home);
  EXPECT_EQ(home.Problem().find('\x1b'), std::string::npos) << home.Problem();
}

TEST(RemoteHome, AReplyAfterItsRequestGaveUpStillCounts) {
  // The peer answers nothing until the second request is in, so the first
  // pass's wait runs out; both replies then arrive, the old one first.
  RemoteHome home(peer(
      "read h; echo '" + greeting + "'; read r1; read r2; " +
      R"(echo '{"id":1,"jobs":[{"id":"a","st":"running"}],"order":["a"]}'; )" +
      R"(echo '{"id":2,"jobs":[{"id":"b","st":"failed"}],"order":["a","b"]}'; cat >/dev/null)"));
  const RefreshResult first = refresh(home, 50ms);
  EXPECT_TRUE(first.Stale);
  EXPECT_FALSE(first.JobsOK);
  EXPECT_NE(home.Problem().find("slow"), std::string::npos) << home.Problem();

  const RefreshResult second = refresh(home);
  EXPECT_FALSE(second.Stale);
  ASSERT_EQ(second.Jobs.size(), 2u);
  EXPECT_EQ(second.Jobs[0].Status, "running");
  EXPECT_EQ(second.Jobs[1].Status, "failed");
  EXPECT_EQ(home.Problem(), "");
}

TEST(RemoteHome, KeepsItsJobsWhenTheLinkDropsAndRetriesAfterAPause) {
  TempDir dir;
  const std::string starts = dir.Join("starts");
  auto clock = std::make_shared<std::chrono::steady_clock::time_point>();
  RemoteHomeOptions o = peer(
      "echo x >> '" + starts + "'; " +
      answering({R"({"id":1,"jobs":[{"id":"a","st":"running"}],"order":["a"]})"}) + "; exit 1");
  // The script ends after its one reply: cat sees the end of input only
  // when the link is closed, so the link drops when the peer is told to.
  o.Argv = {
      "/bin/sh", "-c",
      "echo x >> '" + starts + "'; read h; echo '" + greeting +
          R"('; read r; echo '{"id":1,"jobs":[{"id":"a","st":"running"}],"order":["a"]}'; exit 1)"};
  o.Now = [clock] { return *clock; };
  RemoteHome home(o);
  const auto countStarts = [&] {
    std::ifstream in(starts);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    return std::count(text.begin(), text.end(), 'x');
  };

  RefreshResult r = refresh(home);
  ASSERT_EQ(r.Jobs.size(), 1u);
  // The peer is gone now; the next pass finds it so and keeps the jobs.
  r = refresh(home);
  for (int i = 0; i < 100 && home.Problem().find("link lost") == std::string::npos; ++i) {
    r = refresh(home, 100ms);
  }
  EXPECT_NE(home.Problem().find("link lost"), std::string::npos) << home.Problem();
  EXPECT_TRUE(r.Stale);
  ASSERT_EQ(r.Jobs.size(), 1u);
  EXPECT_EQ(r.Jobs[0].JobID, "a");
  const long before = countStarts();

  // Within the pause nothing is started; past it, one start.
  *clock += 500ms;
  refresh(home, 10ms);
  EXPECT_EQ(countStarts(), before);
  *clock += 1s;
  refresh(home);
  EXPECT_EQ(countStarts(), before + 1);
}

TEST(RemoteHome, AProgramThatCannotStartIsNamed) {
  RemoteHomeOptions o;
  o.Host = "gpu1";
  o.Argv = {"/nonexistent/ssh"};
  RemoteHome home(o);
  EXPECT_TRUE(refresh(home).Stale);
  EXPECT_NE(home.Problem().find("/nonexistent/ssh"), std::string::npos) << home.Problem();
  const JobLogs logs = home.ReadLogs("a.out", "a.err", 100, 10);
  EXPECT_TRUE(logs.Lines.empty());
  EXPECT_NE(logs.Err.find("gpu1"), std::string::npos);
}

}  // namespace
}  // namespace orvik::monitor
