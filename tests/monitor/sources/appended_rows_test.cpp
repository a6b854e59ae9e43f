// The rows appended since the last pass, read once for every job: what it
// holds, and when it says it cannot tell (so the readers look for
// themselves).

#include "monitor/sources/appended_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"

namespace orvik::monitor {
namespace {

using testing::StateHome;

// Each test starts from a fresh temporary state home whose jobs database is in WAL mode and holds
// metric events 1 to 5 of job a.
class AppendedRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVIK_ASSERT_OK(home.CreateJobsDB(testing::JournalMode::WAL));
    ORVIK_ASSERT_OK(home.AddMetricEvents("a", 1, 5));
  }

  // Runs one Read inside a single read snapshot, so the reader sees one consistent view; if the
  // open fails, the test is marked failed and empty rows come back.
  AppendedRows read(AppendedReader& reader) {
    AppendedRows out;
    auto db = ReadOnlyDB::OpenForReading(home.dbPath(), {.busyTimeoutMS = 1000}, NoDeadline);
    EXPECT_TRUE(db.ok());
    if (!db) return out;
    Status s = (*db)->RunInSnapshot(NoDeadline, [&](SQLite::Database&) {
      out = reader.Read(**db);
      return Status();
    });
    EXPECT_TRUE(s.ok()) << s.error().message();
    return out;
  }

  // Seqs by job, as read.
  static std::map<std::string, std::vector<std::int64_t>> seqs(const AppendedRows& rows) {
    std::map<std::string, std::vector<std::int64_t>> out;
    for (const auto& [job, list] : rows.byJob) {
      // A row whose seq is not an integer shows as -1 here, so it stays visible in the comparison
      // instead of being dropped.
      for (const AppendedRow& r : list) out[job].push_back(r.seq.value_or(-1));
    }
    return out;
  }

  testing::TempDir dir;
  // Declared after dir, so dir already exists when home is built from its path.
  StateHome home{dir.path()};
};

TEST_F(AppendedRowsTest, HoldsEveryRowAppendedSinceTheLastReadOrSaysItCannotTell) {
  struct Case {
    const char* name;
    std::function<void(StateHome&)> change;
    // known: whether the second read can tell that it holds every row since the first; seqs are
    // then its seqs by job.
    bool known;
    std::map<std::string, std::vector<std::int64_t>> seqs;
  };
  const Case cases[] = {
      {"nothing written", [](StateHome&) {}, true, {}},
      {"two jobs appended to",
       [](StateHome& h) {
         ORVIK_EXPECT_OK(h.AddMetricEvents("b", 1, 2));
         ORVIK_EXPECT_OK(h.AddMetricEvents("a", 6, 1));
       },
       true,
       {{"a", {6}}, {"b", {1, 2}}}},
      {"rows without a job or an integer seq",
       [](StateHome& h) {
         // The row with a NULL job_id appears under no job; the row with seq 'x' appears under a
         // with seq -1.
         ORVIK_EXPECT_OK(h.ExecJobsDB(
             "INSERT INTO events(event_id, job_id, seq, type) VALUES ('n', NULL, 1, 'metric'), "
             "('t', 'a', 'x', 'metric')"));
       },
       true,
       {{"a", {-1}}}},
      {"a burst larger than one read",
       [](StateHome& h) { ORVIK_EXPECT_OK(h.AddMetricEvents("a", 100, 8)); },
       false,
       {}},
      {"the newest rows deleted",
       [](StateHome& h) { ORVIK_EXPECT_OK(h.ExecJobsDB("DELETE FROM events WHERE seq >= 4")); },
       false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh reader per case that reads 4 rows at most, so the burst of 8 rows cannot fit and the
    // read must say it cannot tell.
    AppendedReader reader(/*rowsRead=*/4);
    const AppendedRows first = read(reader);
    EXPECT_FALSE(first.after) << "a first read knows no last pass";
    ASSERT_TRUE(first.newest);
    c.change(home);
    const AppendedRows next = read(reader);
    EXPECT_EQ(next.after.has_value(), c.known);
    if (c.known) {
      // A known read starts exactly where the previous read's newest row was.
      EXPECT_EQ(next.after, first.newest);
      EXPECT_TRUE(next.Since(first.newest));
    }
    EXPECT_EQ(seqs(next), c.seqs);
    // Whatever this read could tell, the next one starts from it.
    EXPECT_TRUE(read(reader).Since(next.newest));
  }
}

TEST_F(AppendedRowsTest, CarriesTheDataOfMetricAndProgressRowsOnly) {
  AppendedReader reader;
  read(reader);
  testing::EventRow log = testing::MakeEvent("a", 6, "log", R"({"line":"x"})");
  testing::EventRow progress = testing::MakeEvent("a", 7, "progress", R"({"percent":5})");
  ORVIK_ASSERT_OK(home.AddEvents({log, progress}));
  const AppendedRows rows = read(reader);
  const std::vector<AppendedRow>* a = rows.Of("a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->size(), 2u);
  // The log row is still listed, but with kind 0 and no data; only the progress row carries its
  // data and created_at.
  EXPECT_EQ((*a)[0].kind, 0);
  EXPECT_EQ((*a)[0].data, "");
  EXPECT_EQ((*a)[1].kind, appendedProgress);
  EXPECT_EQ((*a)[1].data, R"({"percent":5})");
  EXPECT_EQ((*a)[1].at, *progress.created_at);
  // A job with no appended rows gives nullptr, not an empty list.
  EXPECT_EQ(rows.Of("b"), nullptr);
}

}  // namespace
}  // namespace orvik::monitor
