// Several homes read as one: keys, requests split by home, a home that does
// not answer, and logs read where their job lives.

#include "monitor/sources/fleet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;

// Generous: a pass over local homes returns as soon as it is done; the
// deadline only bounds a machine that is very busy.
constexpr auto patience = 30s;

// FakeHome stands in for one home: Refresh hands back whatever `next` holds and keeps the request
// it was given, and each log call keeps the two paths it was given, so a test can see exactly what
// the fleet passed on.
class FakeHome final : public DataAccess {
 public:
  // The result the next Refresh returns, set by the test before each pass.
  RefreshResult next;
  // The reason text the Homes fixture's callback for the second home returns; an empty string
  // means no reason is given.
  std::string problem;
  // Overwritten on every Refresh, so it holds only the most recent request.
  RefreshRequest asked;
  // Holds {out, err} from the most recent ReadLogs or FollowLogs call, in that order.
  std::vector<std::string> logPaths;

  RefreshResult Refresh(Deadline, const RefreshRequest& req) override {
    asked = req;
    return next;
  }
  JobLogs ReadLogs(const std::string& out, const std::string& err, std::int64_t,
                   std::int64_t) override {
    logPaths = {out, err};
    return {};
  }
  FollowedLogs FollowLogs(const std::string& out, const std::string& err, const LogCursor&,
                          const LogCursor&, std::int64_t, std::int64_t) override {
    logPaths = {out, err};
    return {};
  }
};

// Builds a result with JobsOK set and one running job per id, each with a relative StdoutPath such
// as "logs/a.out", so a test can see how the fleet rewrites that path for each home.
RefreshResult listing(std::vector<std::string> ids) {
  RefreshResult r;
  r.JobsOK = true;
  for (std::string& id : ids) {
    JobSummary j;
    j.JobID = std::move(id);
    j.Status = "running";
    j.StdoutPath = "logs/" + j.JobID + ".out";
    r.Jobs.push_back(std::move(j));
  }
  return r;
}

// A two-home fleet in order: "box" with a config rooted at /data/home and no status callback, then
// "gpu1" with no config and a callback that reads remote->problem. The lambda holds its own copy
// of the shared_ptr.
struct Homes {
  std::shared_ptr<FakeHome> local = std::make_shared<FakeHome>();
  std::shared_ptr<FakeHome> remote = std::make_shared<FakeHome>();
  Fleet fleet{{FleetHome{"box", local, DefaultConfig("/data/home"), nullptr},
               FleetHome{"gpu1", remote, std::nullopt, [r = remote] { return r->problem; }}}};
};

// A target "home/id" goes to that home with the prefix stripped, and LastSeq is split the same
// way; "nohome/x" and "plain" name no home and reach neither.
TEST(Fleet, KeysJobsByHomeAndSplitsTheRequest) {
  Homes h;
  h.local->next = listing({"a", "b"});
  h.remote->next = listing({"a"});
  Event ev;
  ev.JobID = "a";
  ev.Seq = 3;
  h.remote->next.Events["a"] = {ev};
  h.remote->next.Points[SeriesKey{"a", "loss"}] = {MakePoint("e", 3, 1, 2)};
  h.remote->next.WarningList = {Warning{WarningSource::eventData, "a", "loss", "text"}};

  RefreshRequest req;
  req.Targets = {"box/b", "gpu1/a", "nohome/x", "plain"};
  req.LastSeq = {{"gpu1/a", 2}, {"box/b", 9}};
  const RefreshResult r = h.fleet.Refresh(std::chrono::steady_clock::now() + patience, req);

  EXPECT_EQ(h.local->asked.Targets, std::vector<std::string>{"b"});
  EXPECT_EQ(h.local->asked.LastSeq, (SeqMap{{"b", 9}}));
  EXPECT_EQ(h.remote->asked.Targets, std::vector<std::string>{"a"});
  EXPECT_EQ(h.remote->asked.LastSeq, (SeqMap{{"a", 2}}));

  std::vector<std::string> ids;
  for (const JobSummary& j : r.Jobs) ids.push_back(j.JobID + "@" + j.Home);
  // Every id gets its home's name as a prefix and Home is set. The order follows the homes first,
  // then each listing.
  EXPECT_EQ(ids, (std::vector<std::string>{"box/a@box", "box/b@box", "gpu1/a@gpu1"}));
  // A local job's log path is resolved in its home, a remote one's there.
  EXPECT_EQ(r.Jobs[0].StdoutPath, "//box//data/home/logs/a.out");
  // The remote path is "//gpu1/" followed by the path exactly as the home gave it, while the local
  // one above first joins the config root: "//box/" + "/data/home/logs/a.out".
  EXPECT_EQ(r.Jobs[2].StdoutPath, "//gpu1/logs/a.out");
  ASSERT_TRUE(r.Events.contains("gpu1/a"));
  // The event's own JobID is rewritten to the prefixed id, as well as the map key.
  EXPECT_EQ(r.Events.at("gpu1/a")[0].JobID, "gpu1/a");
  EXPECT_TRUE(r.Points.contains(SeriesKey{"gpu1/a", "loss"}));
  ASSERT_EQ(r.WarningList.size(), 1u);
  EXPECT_EQ(r.WarningList[0].JobID, "gpu1/a");
  // Each home appears in fleet order, with an empty Problem when its pass had nothing to report.
  EXPECT_EQ(r.Homes, (std::vector<HomeStatus>{{"box", ""}, {"gpu1", ""}}));
  EXPECT_TRUE(r.JobsOK);
  EXPECT_FALSE(r.Stale);
}

// The first pass records both homes' jobs so that the second pass has something to keep.
TEST(Fleet, AHomeThatDoesNotAnswerKeepsItsJobsAndIsNamed) {
  Homes h;
  h.local->next = listing({"a"});
  h.remote->next = listing({"r"});
  (void)h.fleet.Refresh(std::chrono::steady_clock::now() + patience, {});

  // An empty result with Stale set models a home that did not answer this pass.
  h.remote->next = RefreshResult{};
  h.remote->next.Stale = true;
  h.remote->problem = "gpu1: unreachable (Connection refused)";
  h.local->next = listing({"a", "b"});
  const RefreshResult r = h.fleet.Refresh(std::chrono::steady_clock::now() + patience, {});
  std::vector<std::string> ids;
  for (const JobSummary& j : r.Jobs) ids.push_back(j.JobID);
  EXPECT_EQ(ids, (std::vector<std::string>{"box/a", "box/b", "gpu1/r"}));
  // Not the whole fleet: the other home is live.
  EXPECT_FALSE(r.Stale);
  // The callback's text is used as given.
  EXPECT_EQ(r.Homes[1].Problem, "gpu1: unreachable (Connection refused)");

  // Without a reason of its own, a stale pass is named as one.
  h.remote->problem = "";
  const RefreshResult again = h.fleet.Refresh(std::chrono::steady_clock::now() + patience, {});
  // With empty callback text, the fleet writes "<name>: stale".
  EXPECT_EQ(again.Homes[1].Problem, "gpu1: stale");
}

// "//gpu1/logs/a.out" becomes "logs/a.out", and "//gpu1//abs/a.err" becomes "/abs/a.err": whatever
// follows the home name's single slash is passed on as it stands.
TEST(Fleet, LogsAreReadByTheHomeTheirPathNames) {
  Homes h;
  (void)h.fleet.ReadLogs("//gpu1/logs/a.out", "//gpu1//abs/a.err", 10, 10);
  EXPECT_EQ(h.remote->logPaths, (std::vector<std::string>{"logs/a.out", "/abs/a.err"}));
  (void)h.fleet.FollowLogs("//box//data/home/logs/b.out", "", {}, {}, 10, 10);
  EXPECT_EQ(h.local->logPaths, (std::vector<std::string>{"/data/home/logs/b.out", ""}));
  // A path naming no home of the fleet reaches no home's files.
  h.local->logPaths.clear();
  (void)h.fleet.ReadLogs("/etc/passwd", "//other/x", 10, 10);
  // Paths that match no home name are not passed on as they are; the local home is called with two
  // empty paths.
  EXPECT_EQ(h.local->logPaths, (std::vector<std::string>{"", ""}));
}

// With one home, ids carry no prefix and Home stays empty, yet Homes still names the home and its
// problem.
TEST(Fleet, OneHomeKeepsItsIdsAndNamesItsProblem) {
  auto remote = std::make_shared<FakeHome>();
  remote->next = listing({"a"});
  remote->problem = "gpu1: slow, no answer in time";
  Fleet fleet({FleetHome{"gpu1", remote, std::nullopt, [remote] { return remote->problem; }}});
  const RefreshResult r = fleet.Refresh(std::chrono::steady_clock::now() + patience, {});
  ASSERT_EQ(r.Jobs.size(), 1u);
  EXPECT_EQ(r.Jobs[0].JobID, "a");
  EXPECT_EQ(r.Jobs[0].Home, "");
  EXPECT_EQ(r.Homes, (std::vector<HomeStatus>{{"gpu1", "gpu1: slow, no answer in time"}}));
}

}  // namespace
}  // namespace orvik::monitor
