// A state home whose fields are megabytes long: a pass keeps only what a
// screen could show of each text, marks what it cut, and keeps ordinary
// fields exactly as they are.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/text_cap.h"
#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"
#include "monitor/sources/mirrors.h"
#include "monitor/sources/querier.h"
#include "pass_helpers.h"

namespace orvik::monitor {
namespace {

using testing::StateHome;
using testing::TempDir;

constexpr std::size_t kHuge = 10 << 20;

// A text of kHuge bytes of two-byte characters, so that every cut but one
// falls inside a character.
std::string huge(const std::string& lead) {
  std::string text = lead;
  while (text.size() < kHuge) text += "\xc3\xa9";
  return text;
}

::testing::AssertionResult cutFrom(const std::string& kept, const std::string& whole) {
  if (kept.size() > kMaxTextBytes + kCutMark.size()) {
    return ::testing::AssertionFailure() << "kept " << kept.size() << " bytes";
  }
  if (!kept.ends_with(kCutMark)) return ::testing::AssertionFailure() << "cut not marked";
  const std::string_view body = std::string_view(kept).substr(0, kept.size() - kCutMark.size());
  if (!whole.starts_with(body)) return ::testing::AssertionFailure() << "not a prefix";
  if (body.size() < kMaxTextBytes - 3) return ::testing::AssertionFailure() << "cut too short";
  return ::testing::AssertionSuccess();
}

TEST(HugeFields, APassKeepsWhatAScreenCanShowOfEachText) {
  TempDir dir;
  StateHome home(dir.path());
  ORVIK_ASSERT_OK(home.CreateJobsDB());
  testing::JobRow big = testing::MakeJob("big", "running");
  big.name = huge("name ");
  big.command = huge("python ");
  big.notes = huge("notes ");
  big.stdout_path = huge("logs/");
  big.run_json = "{\"host\":\"" + huge("h") + "\"}";
  big.tags_json = "[\"a\",\"b\"]";
  testing::JobRow small = testing::MakeJob("small");
  small.name = "ordinary name é";
  small.notes = "a note";
  small.run_json = "{\"host\":\"gpu-1\"}";
  ORVIK_ASSERT_OK(home.AddJobs({big, small}));
  testing::EventRow ev = testing::MakeEvent("big", 1, "log");
  ev.message = huge("message ");
  const std::string note = huge("note ");
  ev.data_json = "{\"loss\":0.5,\"note\":\"" + note + "\"}";
  ORVIK_ASSERT_OK(home.AddEvents({ev}));

  Querier q(home.config());
  RefreshRequest req;
  req.Targets = {"big"};
  const RefreshResult res = q.Refresh(NoDeadline, req);
  ASSERT_TRUE(res.JobsOK);
  ASSERT_EQ(res.Jobs.size(), 2u);
  const JobSummary& b = res.Jobs[0];
  EXPECT_EQ(b.JobID, "big");
  EXPECT_TRUE(cutFrom(b.Name, *big.name));
  EXPECT_TRUE(cutFrom(b.Command, *big.command));
  EXPECT_TRUE(cutFrom(b.Notes, *big.notes));
  EXPECT_TRUE(cutFrom(b.StdoutPath, *big.stdout_path));
  // A description too long to keep whole is dropped rather than cut.
  EXPECT_EQ(b.RunJSON, "");
  EXPECT_EQ(b.Tags, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(res.Events.at("big").size(), 1u);
  const Event& e = res.Events.at("big")[0];
  EXPECT_TRUE(cutFrom(e.Message, *ev.message));
  ASSERT_NE(e.Data.at("note").AsString(), nullptr);
  EXPECT_TRUE(cutFrom(*e.Data.at("note").AsString(), note));
  EXPECT_EQ(e.Data.at("loss"), JsonValue(0.5));

  const JobSummary& s = res.Jobs[1];
  EXPECT_EQ(s.Name, *small.name);
  EXPECT_EQ(s.Command, *small.command);
  EXPECT_EQ(s.Notes, *small.notes);
  EXPECT_EQ(s.RunJSON, *small.run_json);
}

// Values larger than the statement memory budget (64 MiB), one in a listed
// job and one in a job the list leaves out: loading either would fail the
// pass. The listed job shows, with the columns stored after its huge value,
// on every pass and after the service rewrites it.
TEST(HugeFields, ValuesPastTheMemoryBudgetAreNeverLoaded) {
  TempDir dir;
  StateHome home(dir.path());
  ORVIK_ASSERT_OK(home.CreateJobsDB());
  testing::JobRow listed = testing::MakeJob("listed", "running");
  listed.stdout_path = "logs/listed.out";
  listed.updated_at = testing::FixtureTime(60);
  testing::JobRow middle = testing::MakeJob("middle");
  middle.run_json = "{\"host\":\"gpu-1\"}";
  testing::JobRow unlisted = testing::MakeJob("unlisted");
  unlisted.updated_at = testing::FixtureTime(-60);
  ORVIK_ASSERT_OK(home.AddJobs({listed, middle, unlisted}));
  // 70 000 000 bytes each, written by SQLite itself.
  ORVIK_ASSERT_OK(home.ExecJobsDB(
      "UPDATE jobs SET run_json = '{\"a\":\"' || hex(zeroblob(35000000)) || '\"}' "
      "WHERE job_id IN ('listed', 'unlisted'); "
      "UPDATE jobs SET name = 'train ' || hex(zeroblob(500000)) WHERE job_id = 'listed'"));

  Config cfg = home.config();
  cfg.JobLimit = 2;
  Querier q(cfg);
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    if (pass == 2) {
      ORVIK_ASSERT_OK(
          home.ExecJobsDB("UPDATE jobs SET stdout_path = 'logs/again.out', "
                          "updated_at = '" +
                          testing::FixtureTime(120) + "' WHERE job_id = 'listed'"));
    }
    const RefreshResult res = q.Refresh(testing_ids::ample(), {});
    EXPECT_FALSE(res.Stale);
    EXPECT_EQ(res.Mode, "sqlite");
    ASSERT_TRUE(res.JobsOK);
    ASSERT_EQ(res.Jobs.size(), 2u);
    const JobSummary& l = res.Jobs[0];
    EXPECT_EQ(l.JobID, "listed");
    EXPECT_EQ(l.RunJSON, "");
    EXPECT_TRUE(cutFrom(l.Name, "train " + std::string(1000000, '0')));
    EXPECT_EQ(l.StdoutPath, pass == 2 ? "logs/again.out" : "logs/listed.out");
    EXPECT_EQ(l.UpdatedAt, testing::FixtureTime(pass == 2 ? 120 : 60));
    EXPECT_EQ(res.Jobs[1].RunJSON, *middle.run_json);
    EXPECT_EQ(res.Warnings, 0);
  }
}

TEST(HugeFields, AMirrorLineKeepsWhatAScreenCanShow) {
  // The longest line a mirror reader takes is 4 MiB.
  const std::string message(3 << 20, 'm');
  auto ev = parseJSONL(R"({"event_id":"e1","job_id":"j","seq":1,"type":"log","message":")" +
                       message + R"(","level":")" + std::string(5000, 'l') +
                       R"(","data":{"note":")" + message + R"("}})");
  ASSERT_TRUE(ev.has_value());
  EXPECT_TRUE(cutFrom(ev->Message, message));
  EXPECT_TRUE(cutFrom(ev->Level, std::string(5000, 'l')));
  EXPECT_EQ(ev->Type, "log");
  EXPECT_TRUE(cutFrom(*ev->Data.at("note").AsString(), message));
}

}  // namespace
}  // namespace orvik::monitor
