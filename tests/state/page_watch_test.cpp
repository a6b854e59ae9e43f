// What a later transaction is told about the pages an earlier read read:
// unchanged only while no commit wrote one of them, and "changed" wherever
// that cannot be told.

#include "state/page_watch.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/state_home.h"
#include "fixtures/writer_process.h"
#include "state/no_create_vfs.h"
#include "state/wal_format.h"
#include "support/process.h"
#include "support/unprivileged.h"

namespace orvik {
namespace {

// A reader as the monitor opens one, stepping its own transactions.
class WatchReader {
 public:
  explicit WatchReader(const std::string& path, std::string table = "a")
      : read_("SELECT * FROM " + table) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, NoCreateVFSName()),
              SQLITE_OK);
  }
  ~WatchReader() { sqlite3_close(db_); }
  WatchReader(const WatchReader&) = delete;
  WatchReader& operator=(const WatchReader&) = delete;

  // One transaction: what Unchanged says at its start, then a read of every
  // row of table a, noted and kept when note is set.
  // afterStart runs after the transaction's first statement, before the
  // watch is asked.
  bool transaction(bool note, bool warmFirst = false,
                   const std::function<void()>& afterStart = {}) {
    const bool unchanged = begin(afterStart);
    if (warmFirst) readA();
    if (note) {
      PageWatch::Noting noting(watch_, db_);
      readA();
      noting.Keep();
    }
    exec("COMMIT");
    return unchanged;
  }

  // A transaction's start, and what Unchanged says then.
  bool begin(const std::function<void()>& afterStart = {}) {
    watch_.Before(db_);
    exec("BEGIN");
    exec("SELECT count(*) FROM sqlite_master");
    if (afterStart) afterStart();
    return watch_.Unchanged(db_);
  }
  void end() { exec("COMMIT"); }

  // In a transaction: reads sql as a part of a kept read, and the pages
  // the part was read from.
  std::optional<std::vector<std::uint32_t>> notePart(const char* sql) {
    PageWatch::Noting noting(watch_, db_);
    const std::size_t mark = noting.Mark();
    exec(sql);
    auto pages = noting.PagesSince(mark);
    noting.Keep();
    return pages;
  }
  PageWatch& watch() { return watch_; }

 private:
  void exec(const char* sql) {
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    while (sqlite3_step(st) == SQLITE_ROW) {
    }
    sqlite3_finalize(st);
  }
  void readA() { exec(read_.c_str()); }

  std::string read_;
  sqlite3* db_ = nullptr;
  PageWatch watch_;
};

struct WatchedDB {
  testing::TempDir dir;
  std::string path = dir.path() + "/db.sqlite";
  SQLite::Database writer;

  explicit WatchedDB(bool wal, int pageSize = 4096)
      : writer(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {
    writer.exec("PRAGMA page_size = " + std::to_string(pageSize));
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

// A reader whose first two transactions have been seen, so that the next
// one is told from the log.
void settle(WatchedDB& home, WatchReader& reader) {
  reader.transaction(true);
  reader.transaction(true);
  home.writer.exec("INSERT INTO b VALUES (0, 'before')");
  EXPECT_TRUE(reader.transaction(true));
}

// A commit after the snapshot began but before the watch is asked: counted
// then, and, since the read in that transaction did not see it, counted
// again by the next transaction.
TEST(PageWatch, ACommitPastTheSnapshotCountsUntilAReadSawIt) {
  struct Case {
    std::string name;
    std::string sql;
    bool during;  // what the transaction it fell into is told
    bool next;    // and the one after it
  };
  const std::vector<Case> cases = {
      {"a page the read read", "UPDATE a SET v = 'moved' WHERE k = 7", false, false},
      {"another table", "INSERT INTO b VALUES (1, 'x')", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatchedDB home(/*wal=*/true);
    WatchReader reader(home.path);
    settle(home, reader);
    EXPECT_EQ(reader.transaction(true, false, [&] { home.writer.exec(c.sql); }), c.during);
    EXPECT_EQ(reader.transaction(true), c.next);
    EXPECT_TRUE(reader.transaction(true));
  }
}

// A frame whose salt is not the log's (written over, or garbage) cannot be
// told to belong to it, whatever page it names.
TEST(PageWatch, AFrameOfAnotherSaltIsAChange) {
  WatchedDB home(/*wal=*/true);
  WatchReader reader(home.path);
  settle(home, reader);
  home.writer.exec("INSERT INTO b VALUES (1, 'x')");
  const std::string wal = home.path + "-wal";
  const auto frames =
      static_cast<std::uint32_t>((std::filesystem::file_size(wal) - 32) / (24 + 4096));
  ASSERT_GT(frames, 0u);
  {
    std::fstream f(wal, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(WalFrameOffset(frames - 1, 4096) + static_cast<std::int64_t>(WalFrameSaltAt));
    f.write("saltsalt", 8);
  }
  EXPECT_FALSE(reader.transaction(true));
}

// More frames than one transaction looks at: "changed" once, and the read
// made then is told from the next commit on.
TEST(PageWatch, ALogGrownPastTheFrameLimitIsAChangeOnce) {
  WatchedDB home(/*wal=*/true, /*pageSize=*/512);
  WatchReader reader(home.path);
  settle(home, reader);
  // About 17 600 pages of 512 bytes in one commit.
  home.writer.exec("INSERT INTO b VALUES (2, zeroblob(9000000))");
  EXPECT_FALSE(reader.transaction(true));
  EXPECT_TRUE(reader.transaction(true));
  home.writer.exec("INSERT INTO b VALUES (3, 'x')");
  EXPECT_TRUE(reader.transaction(true));
  home.writer.exec("UPDATE a SET v = 'moved' WHERE k = 7");
  EXPECT_FALSE(reader.transaction(true));
}

// A part read in an earlier transaction and carried on (the row of a large
// value) is trusted only while no frame since wrote one of its pages, its
// overflow pages included.
TEST(PageWatch, APartIsUnwrittenWhileNoneOfItsPagesIs) {
  struct Case {
    std::string name;
    std::string sql;
    bool unwritten;
  };
  const std::vector<Case> cases = {
      {"another table", "INSERT INTO b VALUES (1, 'x')", true},
      {"another row's page", "UPDATE a SET v = 'moved' WHERE k = 7", true},
      {"the row's own page", "UPDATE a SET k = 1001 WHERE k = 1000", false},
      {"the end of its value", "UPDATE a SET v = substr(v, 1, 19999) || 'Z' WHERE k = 1000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatchedDB home(/*wal=*/true);
    WatchReader reader(home.path);
    settle(home, reader);
    reader.begin();
    const auto pages = reader.notePart("SELECT v FROM a WHERE k = 1000");
    reader.end();
    ASSERT_TRUE(pages);
    // The row's page and the pages its 20 000 bytes spill to.
    EXPECT_GE(pages->size(), 5u);
    home.writer.exec(c.sql);
    reader.begin();
    EXPECT_EQ(reader.watch().Unwritten(*pages), c.unwritten);
    reader.end();
  }
}

// An index this process may only read: the watch reads it all the same.
TEST(PageWatch, ReadsAnIndexItMayOnlyRead) {
  // A writer in another process, so that this process opens the index on
  // its own, after it became read-only.
  testing::TempDir dir;
  testing::StateHome home(dir.path());
  ASSERT_TRUE(home.CreateJobsDB(testing::JournalMode::WAL).ok());
  ASSERT_TRUE(home.AddJob(testing::MakeJob("j1", "running")).ok());
  auto service =
      testing::WriterProcess::Start(testing::BuiltProgram("orvik-db-writer"), home.dbPath());
  ASSERT_TRUE(service.ok());
  ASSERT_TRUE((*service)->Open().ok());
  ASSERT_TRUE((*service)->Append("j1", 3).ok());
  namespace fs = std::filesystem;
  using fs::perms;
  fs::permissions(dir.path(), perms::owner_all | perms::group_read | perms::group_exec |
                                  perms::others_read | perms::others_exec);
  for (const char* file : {"", "-wal"}) {
    fs::permissions(home.dbPath() + file, perms::owner_read | perms::owner_write |
                                              perms::group_read | perms::others_read);
  }
  fs::permissions(home.dbPath() + "-shm",
                  perms::owner_read | perms::group_read | perms::others_read);
  std::optional<WatchReader> reader;
  {
    // The files are opened by the first transaction, and kept.
    testing::Unprivileged user;
    ASSERT_TRUE(user.ok());
    reader.emplace(home.dbPath(), "jobs");
    reader->transaction(true);
  }
  reader->transaction(true);
  ASSERT_TRUE((*service)->Append("j1", 3).ok());
  EXPECT_TRUE(reader->transaction(true));
  ASSERT_TRUE((*service)->Exec("UPDATE jobs SET name = 'renamed'").ok());
  EXPECT_FALSE(reader->transaction(true));
  EXPECT_TRUE(reader->transaction(true));
}

}  // namespace
}  // namespace orvik
