#pragma once
// A read-only SQLite connection whose every statement runs under a deadline.
//
// SQLite's own busy time-out cannot see a deadline, so the connection carries
// a busy handler that waits at most the busy time-out and never past the
// deadline of the statement, and a progress handler that stops a statement
// once the deadline has passed. Errors keep SQLite's own texts ("database is
// locked", "no such table: jobs"); a statement stopped by its deadline fails
// with "context deadline exceeded", one stopped by Cancel with "context
// canceled".
//
// Nothing a statement needs is ever written to disk: sorts, transient
// indexes and materialised views live in memory (temp_store), and a
// statement whose engine memory grows past the connection's budget is
// stopped, so a hostile view that never ends costs bounded memory and no
// disk at all.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include <sys/types.h>

#include "base/deadline.h"
#include "base/result.h"
#include "state/wal_format.h"

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

namespace orvik {

// Where a connection reads the time its deadline and busy time-out are
// measured against, and how it waits between two lock attempts. Either left
// empty means the steady clock and a real sleep; tests supply their own to
// run lock waits and deadlines without depending on the machine's speed.
struct DeadlineClock {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::steady_clock::time_point)> sleepUntil;
};

struct ReadOnlyOptions {
  // Open through a "file:" URI with immutable=1: no locks, no -wal or -shm
  // files, the file is read as it stands. Otherwise the connection takes
  // its locks like any reader, and opens the -wal and -shm files of a WAL
  // database without ever creating them (NoCreateVFSName).
  bool immutable = false;
  // How long one statement waits for a lock before failing with "database is
  // locked"; 0 fails at once.
  std::int64_t busyTimeoutMS = 0;
  // How far the engine's memory may grow while one Run is in progress
  // before its statement is stopped with a Resource error.
  std::int64_t memoryBudgetBytes = 64LL << 20;
  DeadlineClock clock{};
};

// Shared so that readers which keep state between passes can tell their
// connection from a later one (weak_from_this).
class ReadOnlyDB : public std::enable_shared_from_this<ReadOnlyDB> {
 public:
  // Opens the file read-only (never creating it) and sets PRAGMA query_only.
  // Only the file is opened; its content is first read by a statement.
  static Result<std::shared_ptr<ReadOnlyDB>> Open(const std::string& path,
                                                  const ReadOnlyOptions& options,
                                                  Deadline deadline);
  ~ReadOnlyDB();
  ReadOnlyDB(const ReadOnlyDB&) = delete;
  ReadOnlyDB& operator=(const ReadOnlyDB&) = delete;

  // Runs body on the connection with the deadline in force. SQLiteCpp
  // exceptions thrown by body become the returned error. Statements of
  // different callers are serialised.
  Status Run(Deadline deadline, const std::function<Status(SQLite::Database&)>& body);

  // Run inside one read transaction: every statement of body sees the same
  // snapshot of the file. The transaction ends with the run, whichever way
  // body leaves it.
  Status RunInSnapshot(Deadline deadline, const std::function<Status(SQLite::Database&)>& body);

  // The statement for sql, prepared on first use and kept with the
  // connection, so that a query run every few hundred milliseconds is not
  // compiled again each time. Handed out reset and unbound. Only for use
  // inside Run, whose lock it relies on. sql is a string constant: its
  // address finds the statement.
  SQLite::Statement& Prepared(const char* sql);

  // Resets every kept statement, so that none holds a page of the file in
  // use. Only for use inside Run.
  void ResetStatements() { resetPrepared(); }

  // Reads the schema: the first statement that touches the file, so a
  // missing table list, a file that is not a database or a lock shows here.
  Status Ping(Deadline deadline);

  // Hands a connection to whoever may have to cancel it before it is
  // pinged; false refuses it (the owner has been closed).
  using Track = std::function<bool(const std::shared_ptr<ReadOnlyDB>&)>;

  // Opens and pings the way a reader that must create nothing does. A WAL
  // database whose -wal or -shm file is missing cannot be read through a
  // shared connection without creating that file; it gets an immutable
  // connection instead, for one read. Every other database gets the shared
  // connection, which keeps its shared lock for as long as it is open, so a
  // writer closing meanwhile leaves -wal and -shm in place. With
  // options.immutable only the immutable connection is tried.
  static Result<std::shared_ptr<ReadOnlyDB>> OpenForReading(const std::string& path,
                                                            const ReadOnlyOptions& options,
                                                            Deadline deadline,
                                                            const Track& track = {});

  // From any thread: interrupts the running statement at once and fails
  // every later one with "context canceled". The connection itself is closed by the last
  // owner's destructor, so a caller still inside Run stays safe.
  void Cancel();

  bool immutable() const { return options_.immutable; }
  // An immutable connection that OpenForReading fell back to while the
  // -wal file held commits: the read cannot see them.
  bool missesWALCommits() const { return missesWALCommits_; }

  // Whether path still names the file this connection opened. A connection
  // keeps reading a file that was deleted or replaced by a rename.
  bool StillNames(const std::string& path) const;
  // Whether the connection may go on reading path: it still names the file
  // opened; the "-shm" index and the "-wal" log the connection has open are
  // still the files their names name, and the index at least as long as
  // the part mapped (see IndexStillMapped); and the database file or the
  // log was not written in place since the last call without a commit or
  // checkpoint showing in the index (garbage, or a copy put back), which
  // SQLite never notices: its cached pages are checked against the index
  // alone. A log that only grew is a transaction being written. Call
  // between runs; false means open the file afresh.
  bool StillReads(const std::string& path);
  // The device and inode of the file this connection opened.
  std::pair<dev_t, ino_t> Identity() const { return {dev_, ino_}; }

 private:
  enum class Stop { None, Deadline, Canceled, Memory };

  ReadOnlyDB(std::unique_ptr<SQLite::Database> db, ReadOnlyOptions options, dev_t dev, ino_t ino);
  static int onProgress(void* self);
  static int onBusy(void* self, int attempt);
  bool shouldStop();
  std::chrono::steady_clock::time_point now() const;
  void resetPrepared();
  void endTransaction(SQLite::Statement& rollback);
  Error errorFor(const std::string& sqliteMessage, int sqliteCode) const;

  std::unique_ptr<SQLite::Database> db_;
  // After db_, so that the statements are finalised before it closes.
  // By the address of their text: the texts are constants, so a lookup
  // spares hashing a long text on every use. A hit is still compared with
  // the statement's own text.
  std::unordered_map<const char*, std::unique_ptr<SQLite::Statement>> prepared_;
  ReadOnlyOptions options_;
  dev_t dev_;
  ino_t ino_;
  std::atomic<bool> canceled_{false};
  bool missesWALCommits_ = false;
  std::mutex runMu_;
  // Owned by the statement running under runMu_; the handlers run on its
  // thread.
  Deadline deadline_ = NoDeadline;
  Stop stop_ = Stop::None;
  // The SQLite result code of the last failed statement under runMu_.
  int lastCode_ = 0;
  std::int64_t memoryAtStart_ = 0;
  std::chrono::steady_clock::time_point busySince_{};

  // What StillReads saw last: the two files and the words of the index
  // that every commit and checkpoint changes.
  struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtimeNanos = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
  };
  struct Seen {
    FileStamp database;
    FileStamp log;
    std::array<std::uint32_t, IndexHeaderWords + 1> index{};  // and nBackfill
  };
  static FileStamp stampOf(const std::string& path);
  std::optional<Seen> seen_;
};

// A shared connection: a plain read-only open of the path (no URI parsing),
// busy time-out busyMS, query_only set. Does not read the file yet.
Result<std::shared_ptr<ReadOnlyDB>> OpenReadOnlyBusy(const std::string& path, std::int64_t busyMS,
                                                     Deadline deadline = NoDeadline);

// A connection for one read of a WAL database without its -wal or -shm
// file: immutable=1 through a URI with the path percent-encoded.
Result<std::shared_ptr<ReadOnlyDB>> OpenImmutable(const std::string& path,
                                                  Deadline deadline = NoDeadline);

// Deadline-independent error texts shared by the readers.
inline constexpr const char* DeadlineExceededText = "context deadline exceeded";
inline constexpr const char* CanceledText = "context canceled";
inline constexpr const char* MemoryBudgetText = "query needs more memory than allowed";
inline constexpr const char* IndexMovedText = "the database's -shm index was cut or replaced";

// Whether a read failed because its deadline passed.
inline bool IsDeadlineExceeded(const Error& err) {
  return err.message() == DeadlineExceededText;
}

}  // namespace orvik
