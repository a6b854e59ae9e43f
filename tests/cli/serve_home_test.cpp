// The serving mode of the real program, spoken to over a pipe as the
// dashboard speaks to it over ssh, and its snapshot for scripts.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/state_home.h"
#include "json/json.h"
#include "monitor/sources/remote_home.h"
#include "support/process.h"

namespace orvik::testing {
namespace {

using namespace std::chrono_literals;

// Generous: a pass waits only until the program answers.
constexpr auto patience = 60s;

struct ServedHome {
  TempDir dir{"orvik-serve"};
  StateHome home{dir.Join("home")};

  ServedHome() {
    std::filesystem::create_directories(home.home());
    EXPECT_TRUE(home.CreateJobsDB().ok());
    JobRow run = MakeJob("run-1", "running");
    run.stdout_path = "logs/run-1.out";
    EXPECT_TRUE(home.AddJobs({run, MakeJob("done-2", "failed")}).ok());
    EXPECT_TRUE(home.AddEvents({MakeEvent("run-1", 1, "metric", R"({"loss":2.5,"_step":1})"),
                                MakeEvent("run-1", 2, "metric", R"({"loss":"NaN","_step":2})")})
                    .ok());
    EXPECT_TRUE(home.WriteFile("logs/run-1.out", "epoch 1\nepoch 2\n").ok());
  }
};

TEST(ServeHome, ADashboardReadsAHomeThroughIt) {
  ServedHome h;
  const auto before = SnapshotDir(h.home.home());
  monitor::RemoteHomeOptions o;
  o.Host = "here";
  o.Argv = {BuiltProgram("orvik"), "serve-home", "--", h.home.home()};
  o.Limits = h.home.config();
  monitor::RemoteHome remote(o);

  monitor::RefreshRequest req;
  req.Targets = {"run-1"};
  monitor::RefreshResult r = remote.Refresh(std::chrono::steady_clock::now() + patience, req);
  ASSERT_TRUE(r.JobsOK) << remote.Problem();
  ASSERT_EQ(r.Jobs.size(), 2u);
  EXPECT_EQ(r.Jobs[0].JobID, "run-1");
  ASSERT_EQ(r.Events["run-1"].size(), 2u);
  const auto& loss = r.Points[monitor::SeriesKey{"run-1", "loss"}];
  ASSERT_EQ(loss.size(), 2u);
  EXPECT_TRUE(std::isnan(loss[1].Y));

  // Nothing new: no events, and the jobs are as they were.
  req.LastSeq = {{"run-1", 2}};
  r = remote.Refresh(std::chrono::steady_clock::now() + patience, req);
  EXPECT_TRUE(r.JobsOK);
  EXPECT_EQ(r.Jobs.size(), 2u);
  EXPECT_TRUE(r.Events.empty());

  // A job added there shows on the next pass.
  ASSERT_TRUE(h.home.AddJobs({MakeJob("new-3", "running")}).ok());
  r = remote.Refresh(std::chrono::steady_clock::now() + patience, req);
  EXPECT_EQ(r.Jobs.size(), 3u);

  const monitor::JobLogs logs = remote.ReadLogs("logs/run-1.out", "", 65536, 200);
  EXPECT_EQ(logs.Lines, (std::vector<std::string>{"epoch 1", "epoch 2"}));
  const monitor::FollowedLogs f = remote.FollowLogs("logs/run-1.out", "", {}, {}, 65536, 200);
  EXPECT_EQ(f.Out.Lines, (std::vector<std::string>{"epoch 1", "epoch 2"}));
  EXPECT_TRUE(f.Out.Next.started);
  EXPECT_EQ(remote.Problem(), "");
  remote.Close();
  auto after = SnapshotDir(h.home.home());
  EXPECT_EQ(after.size(), before.size() + 0) << "the serving mode writes nothing";
}

TEST(ServeHome, EndsWhenItsInputCloses) {
  ServedHome h;
  // Standard input is /dev/null: closed at once, the program ends at once.
  ProcessOutput r = RunProcess({BuiltProgram("orvik"), "serve-home", h.home.home()}, {});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
}

TEST(ServeHome, SnapshotPrintsAJsonLinePerJobOfEveryHome) {
  ServedHome a;
  ServedHome b;
  ProcessOutput r =
      RunProcess({BuiltProgram("orvik"), "serve-home", "--snapshot", a.home.home(), b.home.home()},
                 {{"HOME", "/nonexistent-home"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<JsonObject> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = r.out.find('\n', start)) != std::string::npos; start = nl + 1) {
    auto v = DecodeJSON(r.out.substr(start, nl - start));
    ASSERT_TRUE(v.ok()) << r.out;
    ASSERT_TRUE(v->AsObject());
    lines.push_back(*v->AsObject());
  }
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(*lines[0].at("home").AsString(), "home");
  EXPECT_EQ(*lines[0].at("id").AsString(), "run-1");
  EXPECT_EQ(*lines[0].at("status").AsString(), "running");
  // A metric that went NaN is null for a strict reader; the line decoded.
  ASSERT_TRUE(lines[0].contains("metrics")) << r.out;
  EXPECT_TRUE(lines[0].at("metrics").AsObject()->at("loss").IsNull());
  EXPECT_EQ(*lines[2].at("home").AsString(), "home-2");
  EXPECT_EQ(*lines[3].at("status").AsString(), "failed");

  // A home that cannot be reached is a line of its own and the exit code.
  r = RunProcess(
      {BuiltProgram("orvik"), "serve-home", "--snapshot", a.home.home(), "--", "-bad:/x"}, {});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("not a host name"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace orvik::testing
