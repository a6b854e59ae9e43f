// What a later transaction is told about the pages an earlier read read:
// unchanged only while no commit wrote one of them, and "changed" wherever
// that cannot be told.

#include "state/page_watch.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "fixtures/state_home.h"
#include "state/no_create_vfs.h"

namespace orvik {
namespace {

// A reader as the monitor opens one, stepping its own transactions.
class WatchReader {
 public:
  explicit WatchReader(const std::string& path) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, NoCreateVFSName()),
              SQLITE_OK);
  }
  ~WatchReader() { sqlite3_close(db_); }
  WatchReader(const WatchReader&) = delete;
  WatchReader& operator=(const WatchReader&) = delete;

  // One transaction: what Unchanged says at its start, then a read of every
  // row of table a, noted and kept when note is set.
  bool transaction(bool note, bool warmFirst = false) {
    watch_.Before(db_);
    exec("BEGIN");
    exec("SELECT count(*) FROM sqlite_master");
    const bool unchanged = watch_.Unchanged(db_);
    if (warmFirst) readA();
    if (note) {
      PageWatch::Noting noting(watch_, db_);
      readA();
      noting.Keep();
    }
    exec("COMMIT");
    return unchanged;
  }

 private:
  void exec(const char* sql) {
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    while (sqlite3_step(st) == SQLITE_ROW) {
    }
    sqlite3_finalize(st);
  }
  void readA() { exec("SELECT * FROM a"); }

  sqlite3* db_ = nullptr;
  PageWatch watch_;
};

struct WatchedDB {
  testing::TempDir dir;
  std::string path = dir.path() + "/db.sqlite";
  SQLite::Database writer;

  explicit WatchedDB(bool wal) : writer(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {
    writer.exec(wal ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode = DELETE");
    writer.exec("PRAGMA wal_autocheckpoint = 0");
    writer.exec(
        "CREATE TABLE a(k INTEGER PRIMARY KEY, v TEXT); CREATE TABLE b(k INTEGER PRIMARY KEY, v);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
        "INSERT INTO a SELECT i, printf('value %08d', i) FROM n;"
        "INSERT INTO a VALUES (1000, substr(hex(zeroblob(20000)), 1, 20000))");
  }
};

TEST(PageWatch, TellsWhetherACommitWroteAPageTheReadRead) {
  struct Case {
    std::string name;
    std::string sql;  // the writer's, between the two transactions
    bool unchanged;
  };
  const std::vector<Case> cases = {
      {"nothing written", "", true},
      {"another table written", "INSERT INTO b VALUES (1, 'x')", true},
      {"a checkpoint", "INSERT INTO b VALUES (1, 'x'); PRAGMA wal_checkpoint(PASSIVE)", true},
      {"a write rolled back",
       "BEGIN; UPDATE a SET v = 'gone'; ROLLBACK; INSERT INTO b VALUES (1, 2)", true},
      {"a row rewritten in place", "UPDATE a SET v = printf('VALUE %08d', k) WHERE k = 200", false},
      {"the end of a long value", "UPDATE a SET v = substr(v, 1, 19999) || 'Z' WHERE k = 1000",
       false},
      {"a row added", "INSERT INTO a VALUES (401, 'new')", false},
      {"a row removed", "DELETE FROM a WHERE k = 3", false},
      // The log starts over: what was written before cannot be told.
      {"the log restarted", "PRAGMA wal_checkpoint(TRUNCATE); INSERT INTO b VALUES (1, 'x')",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatchedDB home(/*wal=*/true);
    WatchReader reader(home.path);
    // Nothing kept yet; then a read whose snapshot's end was not known
    // before its transaction began, the first time the log is mapped.
    EXPECT_FALSE(reader.transaction(true));
    EXPECT_FALSE(reader.transaction(true));
    home.writer.exec("INSERT INTO b VALUES (0, 'before')");
    EXPECT_TRUE(reader.transaction(false));
    if (!c.sql.empty()) home.writer.exec(c.sql);
    EXPECT_EQ(reader.transaction(false), c.unchanged);
  }
}

// A read whose pages sat in the connection's cache still notes them all.
TEST(PageWatch, NotesPagesTheCacheHeld) {
  WatchedDB home(/*wal=*/true);
  WatchReader reader(home.path);
  reader.transaction(true);
  reader.transaction(true, /*warmFirst=*/true);
  home.writer.exec("UPDATE a SET v = 'changed' WHERE k = 5");
  EXPECT_FALSE(reader.transaction(true));
  // Read again after the change, and then left alone.
  home.writer.exec("INSERT INTO b VALUES (0, 'x')");
  EXPECT_TRUE(reader.transaction(false));
}

TEST(PageWatch, CannotTellWithoutALog) {
  WatchedDB home(/*wal=*/false);
  WatchReader reader(home.path);
  reader.transaction(true);
  EXPECT_FALSE(reader.transaction(true));
  EXPECT_FALSE(reader.transaction(true));
}

}  // namespace
}  // namespace orvik
