/*
 * Checks how database paths become names SQLite accepts. SQLiteFileURI percent-encodes every byte
 * that URI parsing could read as syntax and then appends the given query. SQLitePlainName puts
 * "./" before a name that would otherwise start with "file:". The open tests build a home whose
 * path holds ?, #, % and &, and a path whose query text asks for read-write-create, and they
 * require both kinds of connection to open only the named file, read-only.
 */
#include "state/sqlite_names.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"
#include "state/read_only_db.h"

namespace orvik {
namespace {

TEST(SQLiteNamesTest, URIEncodesEveryByteThatCouldBeSyntax) {
  struct Case {
    std::string path;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"/home/u/.orvik/jobs.sqlite", "file:///home/u/.orvik/jobs.sqlite?mode=ro"},
      {"/a b/x?mode=rwc#frag", "file:///a%20b/x%3Fmode%3Drwc%23frag?mode=ro"},
      {"/100%/db", "file:///100%25/db?mode=ro"},
      {"//host/share/db", "file:////host/share/db?mode=ro"},
      {"rel/db&cache=shared", "file:rel/db%26cache%3Dshared?mode=ro"},
      {"/caf\xc3\xa9", "file:///caf%C3%A9?mode=ro"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SQLiteFileURI(c.path, "mode=ro"), c.want) << c.path;
  }
}

TEST(SQLiteNamesTest, PlainNameNeverStartsWithURIScheme) {
  EXPECT_EQ(SQLitePlainName("/x/jobs.sqlite"), "/x/jobs.sqlite");
  // Only the "file:" prefix triggers "./"; "files/" shares the letters but not the colon, so it
  // passes through unchanged.
  EXPECT_EQ(SQLitePlainName("file:jobs.sqlite?mode=rwc"), "./file:jobs.sqlite?mode=rwc");
  EXPECT_EQ(SQLitePlainName("files/jobs.sqlite"), "files/jobs.sqlite");
}

// A home whose path holds URI syntax must be read as the file it names, by
// both kinds of connection, and must never be opened for writing.
TEST(SQLiteNamesTest, HomeWithURISyntaxOpensTheNamedFileReadOnly) {
  testing::TempDir dir;
  // If any of ?, #, %41 or &mode=rwc reached SQLite as URI syntax, the open would name another
  // file or be allowed to write.
  testing::StateHome home(dir.Join("we?ird#home%41&mode=rwc"));
  ORVIK_ASSERT_OK(home.WriteFile("keep", ""));
  ORVIK_ASSERT_OK(home.CreateJobsDB(testing::JournalMode::WAL));
  ORVIK_ASSERT_OK(home.AddJob(testing::MakeJob("j1")));

  auto countJobs = [](ReadOnlyDB& db) {
    // -1 marks a count that was never read, so a failed Run also fails the equality checks.
    std::int64_t n = -1;
    Status s = db.Run(NoDeadline, [&](SQLite::Database& conn) {
      SQLite::Statement st(conn, "SELECT count(*) FROM jobs");
      st.executeStep();
      n = st.getColumn(0).getInt64();
      return Status();
    });
    EXPECT_TRUE(s.ok()) << s.error().message();
    return n;
  };
  auto immutable = OpenImmutable(home.dbPath());
  ORVIK_ASSERT_OK(immutable);
  EXPECT_EQ(countJobs(**immutable), 1);
  // A writer keeps the database open, so that the shared connection finds
  // -wal and -shm beside a name full of URI syntax.
  SQLite::Database writer(home.dbPath(), SQLite::OPEN_READWRITE);
  writer.exec("SELECT count(*) FROM jobs");
  auto plain = OpenReadOnlyBusy(home.dbPath(), 100);
  ORVIK_ASSERT_OK(plain);
  EXPECT_EQ(countJobs(**plain), 1);
  // The plain connection must refuse a write even while the writer above holds a read-write handle
  // on the same file.
  Status write = (*plain)->Run(NoDeadline, [](SQLite::Database& conn) {
    conn.exec("DELETE FROM jobs");
    return Status();
  });
  ASSERT_FALSE(write.ok());
}

TEST(SQLiteNamesTest, QueryTextInPathCannotCreateAFile) {
  testing::TempDir dir;
  std::string path = dir.Join("jobs.sqlite?mode=rwc");
  for (bool immutable : {false, true}) {
    auto db = immutable ? OpenImmutable(path) : OpenReadOnlyBusy(path, 100);
    ASSERT_FALSE(db.ok());
    EXPECT_NE(db.error().message().find("unable to open database file"), std::string::npos)
        << db.error().message();
  }
  // Neither kind of open may create a file, under the query-laden name or under the name before
  // "?".
  EXPECT_TRUE(testing::SnapshotDir(dir.path()).empty());
}

}  // namespace
}  // namespace orvik
