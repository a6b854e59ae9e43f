// The serving mode's line protocol: records through a line and back, lines
// that are not what they should be, and the serving side's session.

#include "monitor/sources/wire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "monitor/sources/serve_session.h"

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;

// Builds a job with every field set away from its default, including an escape byte in the name, a
// negative exit code, NaN and negative-infinity metric values and microsecond time points, so a
// round trip that drops or rounds any field fails the equality check.
JobSummary fullJob() {
  JobSummary j;
  j.JobID = "job-1";
  j.Name = "train \x1b[31mred";
  j.Command = "python train.py";
  j.Status = "running";
  j.Pid = 42;
  j.ExitCode = -9;
  j.CreatedAt = "2024-01-01T10:00:00Z";
  j.StdoutPath = "logs/job-1.out";
  j.Tags = {"a", "b"};
  j.EventCount = 7;
  j.EventCountKnown = false;
  j.RunJSON = R"({"lr":0.1})";
  j.Shadow = true;
  j.RecentEventTimes = {std::chrono::system_clock::time_point(1700000000123456us)};
  j.LogWrittenAt = std::chrono::system_clock::time_point(1700000001000000us);
  auto live = std::make_shared<JobLive>();
  live->Percent = LiveValue{42.5, 9};
  // The order loss then lr is what the decoded Metrics[0] and Metrics[1] checks below rely on.
  live->Metrics = {{"loss", LiveValue{std::nan(""), 8}},
                   {"lr", LiveValue{-std::numeric_limits<double>::infinity(), 3}}};
  live->Step = 100;
  live->DoneAt = std::chrono::system_clock::time_point(1700000100000000us);
  j.Live = LiveRef(live);
  return j;
}

// Records a non-fatal failure naming the line when it does not decode, then returns a
// default-constructed Reply so the caller's own ASSERTs on the reply's parts end the test.
wire::Reply roundTrip(const std::string& line) {
  auto r = wire::decodeReply(line);
  EXPECT_TRUE(r.ok()) << line;
  return r.ok() ? *r : wire::Reply{};
}

// Sends one refresh reply through encodeRefreshReply and decodeReply and checks that the job, an
// event whose data holds a NaN, the stale flag, mode, warning sources read, warning list and order
// all come back.
TEST(WireRecords, AJobAndItsEventsComeBackAsTheyLeft) {
  wire::RefreshReply sent;
  sent.ID = 12;
  sent.Pass.JobsOK = true;
  sent.Pass.Jobs = {fullJob()};
  Event ev;
  ev.EventID = "e1";
  ev.JobID = "job-1";
  ev.Seq = 5;
  ev.Type = "metric";
  ev.Data = JsonObject{{"loss", JsonValue(std::nan(""))}, {"step", JsonValue(3.0)}};
  sent.Pass.Events["job-1"] = {ev};
  sent.Pass.Stale = true;
  sent.Pass.Mode = "fallback";
  sent.Pass.WarningsRead.database = true;
  sent.Pass.WarningList = {Warning{WarningSource::eventData, "job-1", "loss", "not a number"}};
  sent.Order = std::vector<std::string>{"job-1"};

  const wire::Reply got = roundTrip(wire::encodeRefreshReply(sent));
  ASSERT_TRUE(got.Refresh);
  EXPECT_EQ(got.ID, 12);
  const RefreshResult& p = got.Refresh->Pass;
  ASSERT_EQ(p.Jobs.size(), 1u);
  const JobSummary& j = p.Jobs.front();
  const JobSummary want = fullJob();
  // NaN never equals itself: the live record is compared apart.
  JobSummary a = j, b = want;
  // Clearing the live pointer on both sides lets one operator== cover every other field at once.
  a.Live = LiveRef();
  b.Live = LiveRef();
  EXPECT_EQ(a, b);
  ASSERT_TRUE(j.Live);
  EXPECT_EQ(j.Live->Percent, want.Live->Percent);
  ASSERT_EQ(j.Live->Metrics.size(), 2u);
  // Metric order survives: loss, the NaN, stays first and lr second.
  EXPECT_TRUE(std::isnan(j.Live->Metrics[0].second.Value));
  EXPECT_EQ(j.Live->Metrics[1].second.Value, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(j.Live->DoneAt, want.Live->DoneAt);
  ASSERT_EQ(p.Events.at("job-1").size(), 1u);
  const Event& e = p.Events.at("job-1").front();
  EXPECT_EQ(e.Seq, 5);
  EXPECT_EQ(e.JobID, "job-1");
  EXPECT_TRUE(std::isnan(*e.Data.at("loss").AsNumber()));
  EXPECT_TRUE(p.Stale);
  EXPECT_EQ(p.Mode, "fallback");
  EXPECT_TRUE(p.WarningsRead.database);
  // A warning source that was never set on the sent pass must come back unset.
  EXPECT_FALSE(p.WarningsRead.jobList);
  EXPECT_EQ(p.WarningList, sent.Pass.WarningList);
  EXPECT_EQ(got.Refresh->Order, sent.Order);
}

// Round-trips a follow request whose cursor holds extreme values, a refresh request with targets,
// and a follow reply and a logs reply.
TEST(WireRecords, RequestsAndLogRepliesComeBack) {
  wire::Request follow;
  follow.ID = 3;
  follow.Kind = wire::Op::follow;
  follow.Out = "logs/a.out";
  // The cursor holds the largest 64-bit unsigned value and a three-byte string with a NUL, a 0xff
  // byte and a newline, so the encoding must carry full-range integers and arbitrary bytes.
  follow.FromOut =
      LogCursor{true, true, 2049, 18446744073709551615ull, 77, std::string("\0\xff\n", 3)};
  follow.Bytes = 4096;
  follow.Lines = 50;
  auto req = wire::decodeRequest(wire::encodeRequest(follow));
  ASSERT_TRUE(req.ok());
  EXPECT_EQ(req->Kind, wire::Op::follow);
  EXPECT_EQ(req->FromOut, follow.FromOut);
  // FromErr was never set, so it must decode as a default cursor.
  EXPECT_EQ(req->FromErr, LogCursor{});
  EXPECT_EQ(req->Bytes, 4096);

  wire::Request refresh;
  refresh.ID = 4;
  refresh.Targets = {"a", "b"};
  // The map holds "zzz", which is not a target, so the filtering checked below has something to
  // drop.
  refresh.LastSeq = {{"a", 10}, {"zzz", 3}};
  req = wire::decodeRequest(wire::encodeRequest(refresh));
  ASSERT_TRUE(req.ok());
  EXPECT_EQ(req->Targets, refresh.Targets);
  // Only the targets' seqs travel.
  EXPECT_EQ(req->LastSeq, (SeqMap{{"a", 10}}));

  FollowedLogs f;
  // Worked case: "progress 10%\rprogress 90%" must decode as "progress 90%", the text before the
  // carriage return being overwritten.
  f.Out.Lines = {"one", "progress 10%\rprogress 90%"};
  f.Out.Change = LogChange::truncated;
  f.Err.Err = "unreadable";
  const wire::Reply got = roundTrip(wire::encodeFollowReply(9, f));
  ASSERT_TRUE(got.Follow);
  // Lines are taken as a terminal leaves them, whatever the far side did.
  EXPECT_EQ(got.Follow->Out.Lines, (std::vector<std::string>{"one", "progress 90%"}));
  EXPECT_EQ(got.Follow->Out.Change, LogChange::truncated);
  EXPECT_EQ(got.Follow->Err.Err, "unreadable");

  // A logs reply with no lines and only an error message comes back with both as sent.
  const wire::Reply logs = roundTrip(wire::encodeLogsReply(10, JobLogs{{}, "stdout: gone"}));
  ASSERT_TRUE(logs.Logs);
  EXPECT_TRUE(logs.Logs->Lines.empty());
  EXPECT_EQ(logs.Logs->Err, "stdout: gone");
}

// One malformed reply line and the name its test instance takes.
struct BadLine {
  const char* name;
  std::string line;
};

class WireBadReply : public ::testing::TestWithParam<BadLine> {};

TEST_P(WireBadReply, IsAnErrorNotACrash) {
  // Decoding must report a failed result rather than throw or crash.
  EXPECT_FALSE(wire::decodeReply(GetParam().line).ok());
}

// The last case is one byte longer than wire::maxLineBytes, so the length limit itself is checked
// and not only malformed content; the lambda turns each case's name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Lines, WireBadReply,
    ::testing::Values(BadLine{"Empty", ""}, BadLine{"NotJSON", "hello"},
                      BadLine{"Truncated", R"({"id":3,"jobs":[{"id":"a","st":"runn)"},
                      BadLine{"NotAnObject", "[1,2]"}, BadLine{"NoID", R"({"jobs":[]})"},
                      BadLine{"NegativeID", R"({"id":-1})"},
                      BadLine{"FractionalID", R"({"id":1.5})"},
                      BadLine{"TooLong", std::string(wire::maxLineBytes + 1, ' ')}),
    [](const auto& info) { return std::string(info.param.name); });

// Feeds one reply line whose fields have wrong types or out-of-range values and checks that
// decoding still succeeds, keeping the job while bounding or dropping each bad field.
TEST(WireRecords, HostileFieldsAreBoundedOrDropped) {
  const std::string huge(100000, 'x');
  // The job id is 100000 bytes, the status is a number, pid is 1e300, n is -5, tags is a string,
  // the metrics mix a value-less entry with a repeated name, and the jobs array, order, left,
  // warnings and events each hold a value of the wrong kind.
  const std::string line = R"({"id":1,"jobs":[{"id":")" + huge +
                           R"(","st":7,"pid":1e300,"n":-5,"tags":"no","live":{"m":[{"k":"a"},)"
                           R"({"k":"b","v":1},{"k":"b","v":2}]}},5,"x"],"order":[1,"a"],)"
                           R"("left":-99,"warnings":[{"s":99,"why":"x"}],"events":{"j":5}})";
  const wire::Reply r = roundTrip(line);
  ASSERT_TRUE(r.Refresh);
  const RefreshResult& p = r.Refresh->Pass;
  // Only the object in the jobs array becomes a job; the 5 and "x" beside it are skipped.
  ASSERT_EQ(p.Jobs.size(), 1u);
  // The 100000-byte id comes back shorter than 5000 bytes: an oversized string is cut rather than
  // failing the whole line.
  EXPECT_LT(p.Jobs[0].JobID.size(), 5000u);
  EXPECT_EQ(p.Jobs[0].Status, "");
  // 1e300 does not fit a pid, so the pid is absent.
  EXPECT_FALSE(p.Jobs[0].Pid);
  EXPECT_EQ(p.Jobs[0].EventCount, 0);
  EXPECT_TRUE(p.Jobs[0].Tags.empty());
  // One value per metric name, the values without a number left out.
  ASSERT_EQ(p.Jobs[0].Live->Metrics.size(), 1u);
  EXPECT_EQ(p.Jobs[0].Live->Metrics[0].first, "b");
  // The number 1 in order is dropped and the string "a" kept.
  EXPECT_EQ(r.Refresh->Order, (std::vector<std::string>{"a"}));
  // The -99 sent as left decodes to -1.
  EXPECT_EQ(p.RemoteLeftOut, -1);
  EXPECT_TRUE(p.WarningList.empty());
  // An events entry whose value is the number 5 may yield no entry or an empty list; both are
  // accepted.
  EXPECT_TRUE(p.Events.empty() || p.Events.begin()->second.empty());
}

// A home that answers from a script of passes, and counts the reads.
class ScriptedData final : public DataAccess {
 public:
  // The passes Refresh hands out, in script order.
  std::vector<RefreshResult> passes;
  // Index of the next pass to hand out.
  std::size_t next = 0;
  // Every refresh request received, in order, so tests can inspect the KnownJobs the session sent.
  std::vector<RefreshRequest> asked;
  // Paths of the last log read or follow, exactly as the session passed them.
  std::vector<std::string> logPaths;

  RefreshResult Refresh(Deadline, const RefreshRequest& req) override {
    asked.push_back(req);
    // Once the script runs out the last pass repeats; with an empty script at() throws, so only
    // sessions that never refresh may leave passes empty.
    return passes.at(std::min(next++, passes.size() - 1));
  }
  JobLogs ReadLogs(const std::string& out, const std::string& err, std::int64_t,
                   std::int64_t) override {
    logPaths = {out, err};
    return JobLogs{{"line"}, ""};
  }
  FollowedLogs FollowLogs(const std::string& out, const std::string& err, const LogCursor&,
                          const LogCursor&, std::int64_t, std::int64_t) override {
    logPaths = {out, err};
    return {};
  }
};

// A pass whose job listing succeeded and whose three warning sources were all read.
RefreshResult listing(std::vector<JobSummary> jobs) {
  RefreshResult r;
  r.JobsOK = true;
  r.Jobs = std::move(jobs);
  r.WarningsRead = WarningSources{true, true, true};
  return r;
}

JobSummary job(std::string id, std::string status) {
  JobSummary j;
  j.JobID = std::move(id);
  j.Status = std::move(status);
  return j;
}

// The client greeting at the current protocol version, answered first in each session test.
const std::string hello = wire::encodeHello(wire::Hello{wire::protocolVersion, "v1.9.0"});

// Leaves Kind at its default, which the session answers with a refresh reply.
std::string refreshLine(std::int64_t id, std::vector<std::string> targets = {}) {
  wire::Request r;
  r.ID = id;
  r.Targets = std::move(targets);
  return wire::encodeRequest(r);
}

// Four passes through one session: the first sends both jobs and the order, the unchanged second
// sends neither, the third sends only a, whose status changed, and the fourth sends no job but a
// new order because a vanished.
TEST(ServeSession, RepliesCarryOnlyWhatChanged) {
  ScriptedData data;
  data.passes = {listing({job("a", "running"), job("b", "completed")}),
                 listing({job("a", "running"), job("b", "completed")}),
                 listing({job("a", "completed"), job("b", "completed")}),
                 listing({job("b", "completed")})};
  ServeSession s(data, "v1.9.0", 1s, DefaultConfig("/home/u/.orvik"));
  // The greeting is answered before any refresh is served.
  ASSERT_TRUE(wire::decodeHello(s.Answer(hello)).ok());

  struct Step {
    std::vector<std::string> changed;
    std::optional<std::vector<std::string>> order;
  };
  // Each step holds the ids expected in the reply's jobs and the order expected, nullopt meaning
  // no order was sent.
  const std::vector<Step> steps = {
      {{"a", "b"}, std::vector<std::string>{"a", "b"}},
      {{}, std::nullopt},
      {{"a"}, std::nullopt},
      {{}, std::vector<std::string>{"b"}},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Request ids 1 to 4 must come back as the reply ids.
    const std::string line = s.Answer(refreshLine(static_cast<std::int64_t>(i + 1)));
    const wire::Reply r = roundTrip(line);
    ASSERT_TRUE(r.Refresh) << i;
    EXPECT_EQ(r.ID, static_cast<std::int64_t>(i + 1));
    std::vector<std::string> changed;
    for (const JobSummary& j : r.Refresh->Pass.Jobs) changed.push_back(j.JobID);
    EXPECT_EQ(changed, steps[i].changed) << i;
    EXPECT_EQ(r.Refresh->Order, steps[i].order) << i;
    // An idle pass is a few bytes each way.
    if (i == 1) {
      // The + 1 counts the newline that ends each line on the wire.
      EXPECT_LE(line.size() + 1, 200u) << line;
      EXPECT_LE(refreshLine(2).size() + 1, 200u);
    }
  }
  // From the second pass on, the jobs it listed are the ones known.
  EXPECT_TRUE(data.asked[0].KnownJobs.empty());
  // Pass one listed a and b, so the second request carries both.
  EXPECT_EQ(data.asked[1].KnownJobs.size(), 2u);
}

// Checks that a request sent before greeting gets the session's greeting and ends it, that
// relative log paths are joined to the configured home while absolute ones pass through, and that
// a refused request leaves the session running.
TEST(ServeSession, GreetingFirstAndLogPathsResolvedAgainstItsHome) {
  ScriptedData data;
  data.passes = {listing({})};
  ServeSession s(data, "v1.9.0", 1s, DefaultConfig("/srv/home"));
  // A request before the greeting is answered with ours and ends nothing
  // but the exchange: a peer of another kind learns who we are.
  {
    // A separate session, so s still starts from its greeting.
    ServeSession early(data, "v1.9.0", 1s, DefaultConfig("/srv/home"));
    const std::string answer = early.Answer(refreshLine(1));
    EXPECT_TRUE(wire::decodeHello(answer).ok());
    EXPECT_TRUE(early.Done());
    // Once Done, further lines get an empty answer.
    EXPECT_EQ(early.Answer(refreshLine(2)), "");
  }
  ASSERT_TRUE(wire::decodeHello(s.Answer(hello)).ok());
  EXPECT_FALSE(s.Done());

  wire::Request logs;
  logs.ID = 5;
  logs.Kind = wire::Op::logs;
  logs.Out = "logs/a.out";
  logs.Err = "/abs/a.err";
  const wire::Reply r = roundTrip(s.Answer(wire::encodeRequest(logs)));
  ASSERT_TRUE(r.Logs);
  EXPECT_EQ(r.Logs->Lines, std::vector<std::string>{"line"});
  // "logs/a.out" becomes "/srv/home/logs/a.out" while "/abs/a.err" is passed unchanged.
  EXPECT_EQ(data.logPaths, (std::vector<std::string>{"/srv/home/logs/a.out", "/abs/a.err"}));

  // A request that does not decode is refused; the session goes on.
  const wire::Reply bad = roundTrip(s.Answer("{\"id\":6,\"op\":\"rm\"}"));
  // The refusal is itself a reply line that decodes, with Refused set.
  EXPECT_TRUE(bad.Refused);
  EXPECT_TRUE(roundTrip(s.Answer(refreshLine(7))).Refresh);
}

// A greeting one protocol version ahead gets the session's own greeting and version back, ends the
// session, and never reaches the data.
TEST(ServeSession, AnotherProtocolGetsOurGreetingAndTheEnd) {
  ScriptedData data;
  ServeSession s(data, "v1.9.0", 1s, DefaultConfig("/srv/home"));
  const std::string answer =
      s.Answer(wire::encodeHello(wire::Hello{wire::protocolVersion + 1, "v9.0.0"}));
  auto ours = wire::decodeHello(answer);
  ASSERT_TRUE(ours.ok());
  EXPECT_EQ(ours->Protocol, wire::protocolVersion);
  EXPECT_EQ(ours->Version, "v1.9.0");
  EXPECT_TRUE(s.Done());
  EXPECT_TRUE(data.asked.empty());
}

}  // namespace
}  // namespace orvik::monitor
