#include "state/read_only_db.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <exception>
#include <thread>
#include <utility>

#include "state/no_create_vfs.h"
#include "state/sqlite_names.h"
#include "state/vfs_files.h"
#include "state/wal_format.h"
#include "state/wal_probe.h"

namespace orvik {

namespace {

// How many virtual-machine steps run between two deadline checks: small
// enough to stop within well under a millisecond, large enough to cost
// nothing measurable.
constexpr int progressSteps = 1000;

// A day is far beyond any sensible busy time-out and keeps the arithmetic on
// steady_clock away from overflow.
constexpr std::int64_t maxBusyMS = 24LL * 60 * 60 * 1000;

// Sleeps between two lock attempts, growing like SQLite's own busy handler
// but capped low so a cancel is noticed quickly.
constexpr int busyDelaysMS[] = {1, 2, 5, 10, 15, 20, 25};

}  // namespace

ReadOnlyDB::ReadOnlyDB(std::unique_ptr<SQLite::Database> db, ReadOnlyOptions options, dev_t dev,
                       ino_t ino)
    : db_(std::move(db)), options_(options), dev_(dev), ino_(ino) {
  options_.busyTimeoutMS = std::clamp<std::int64_t>(options_.busyTimeoutMS, 0, maxBusyMS);
  sqlite3* handle = db_->getHandle();
  sqlite3_progress_handler(handle, progressSteps, &ReadOnlyDB::onProgress, this);
  sqlite3_busy_handler(handle, &ReadOnlyDB::onBusy, this);
}

ReadOnlyDB::~ReadOnlyDB() {
  prepared_.clear();
  // The handlers point at this object; unhook them before the connection
  // goes, in case closing runs any statement-level work.
  sqlite3* handle = db_->getHandle();
  sqlite3_progress_handler(handle, 0, nullptr, nullptr);
  sqlite3_busy_handler(handle, nullptr, nullptr);
}

Result<std::shared_ptr<ReadOnlyDB>> ReadOnlyDB::Open(const std::string& path,
                                                     const ReadOnlyOptions& options,
                                                     Deadline deadline) {
  if (path.empty()) return Error("unable to open database file: empty path", ErrorKind::Database);
  // SQLite would block forever opening a FIFO and cannot read a directory;
  // refuse anything but a regular file up front. A missing file is left to
  // SQLite, which reports it in its own words.
  struct stat st {};
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    return Error("unable to open database file: " + path + " is not a regular file",
                 ErrorKind::Database);
  }
  std::string name =
      options.immutable ? SQLiteFileURI(path, "mode=ro&immutable=1") : SQLitePlainName(path);
  int flags = SQLite::OPEN_READONLY | (options.immutable ? SQLite::OPEN_URI : 0);
  // An immutable connection opens nothing but the file itself; any other
  // goes through the layer that never creates the file's companions.
  const char* vfs = options.immutable ? nullptr : NoCreateVFSName();
  std::shared_ptr<ReadOnlyDB> db;
  try {
    auto conn = std::make_unique<SQLite::Database>(name.c_str(), flags, 0, vfs);
    // A reader that happens to close last must not checkpoint, even though
    // its read-only descriptor would keep it from doing so anyway.
    sqlite3_db_config(conn->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // SQLite has just opened the file, so it exists now even if the stat
    // above raced with its creation.
    if (!exists && ::stat(path.c_str(), &st) != 0) st = {};
    db.reset(new ReadOnlyDB(std::move(conn), options, st.st_dev, st.st_ino));
  } catch (const SQLite::Exception& e) {
    return Error(e.what(), ErrorKind::Database);
  } catch (const std::exception& e) {
    return Error(e.what());
  }
  Status s = db->Run(deadline, [](SQLite::Database& conn) {
    conn.exec("PRAGMA query_only = 1");
    conn.exec("PRAGMA temp_store = MEMORY");
    return Status();
  });
  if (!s) return s.error();
  return db;
}

Status ReadOnlyDB::Run(Deadline deadline, const std::function<Status(SQLite::Database&)>& body) {
  std::lock_guard<std::mutex> lock(runMu_);
  deadline_ = deadline;
  stop_ = Stop::None;
  memoryAtStart_ = sqlite3_memory_used();
  if (shouldStop()) return errorFor("", SQLITE_OK);
  // SQLite reads the index header from its mapping at the start of every
  // read transaction; past the end of a file cut short, that read is a
  // SIGBUS.
  if (sqlite3_file* f = DatabaseFileOf(db_->getHandle()); !IndexStillMapped(f)) {
    return Error(IndexMovedText, ErrorKind::Database);
  }
  // A kept statement left mid-way would hold its read snapshot until its
  // next use; every run ends with all of them reset.
  struct resetAfterRun {
    ReadOnlyDB& self;
    ~resetAfterRun() { self.resetPrepared(); }
  } resetAfter{*this};
  try {
    Status s = body(*db_);
    // A body that swallowed an interrupted step still must not look like
    // success once the deadline or a cancel stopped it.
    if (s && stop_ != Stop::None) return errorFor("", SQLITE_OK);
    return s;
  } catch (const SQLite::Exception& e) {
    lastCode_ = e.getErrorCode();
    return errorFor(e.what(), e.getErrorCode());
  } catch (const std::exception& e) {
    return Error(e.what());
  }
}

Status ReadOnlyDB::RunInSnapshot(Deadline deadline,
                                 const std::function<Status(SQLite::Database&)>& body) {
  return Run(deadline, [&](SQLite::Database& conn) {
    // Both kept prepared: compiling even "BEGIN" allocates a parser on every
    // pass, and the rollback must not need compiling when it runs, since an
    // interrupt would fail that.
    SQLite::Statement& rollback = Prepared("ROLLBACK");
    Prepared("BEGIN").exec();
    struct endAfterBody {
      ReadOnlyDB& self;
      SQLite::Statement& rollback;
      ~endAfterBody() { self.endTransaction(rollback); }
    } end{*this, rollback};
    return body(conn);
  });
}

void ReadOnlyDB::resetPrepared() {
  for (auto& entry : prepared_) entry.second->tryReset();
}

void ReadOnlyDB::endTransaction(SQLite::Statement& rollback) {
  sqlite3* handle = db_->getHandle();
  if (sqlite3_get_autocommit(handle) != 0) return;
  // A statement still stepping would keep the snapshot; and a deadline that
  // has passed must not interrupt the rollback, or the connection would stay
  // inside the transaction and see this snapshot for ever.
  resetPrepared();
  sqlite3_progress_handler(handle, 0, nullptr, nullptr);
  (void)rollback.tryExecuteStep();
  rollback.tryReset();
  sqlite3_progress_handler(handle, progressSteps, &ReadOnlyDB::onProgress, this);
}

SQLite::Statement& ReadOnlyDB::Prepared(const char* sql) {
  auto it = prepared_.find(sql);
  if (it != prepared_.end() && it->second->getQuery() == sql) {
    // The last run may have ended in an error (a deadline, a lock); its
    // code belongs to that run, not to this one.
    it->second->tryReset();
    it->second->clearBindings();
    return *it->second;
  }
  // Prepared before it is filed: a statement that fails to compile (a
  // damaged file) leaves nothing behind.
  auto fresh = std::make_unique<SQLite::Statement>(*db_, sql);
  if (it != prepared_.end()) {
    it->second = std::move(fresh);  // the address now holds another text
  } else {
    it = prepared_.emplace(sql, std::move(fresh)).first;
  }
  return *it->second;
}

Status ReadOnlyDB::Ping(Deadline deadline) {
  lastCode_ = SQLITE_OK;
  return Run(deadline, [](SQLite::Database& conn) {
    SQLite::Statement st(conn, "SELECT count(*) FROM sqlite_master");
    st.executeStep();
    return Status();
  });
}

Result<std::shared_ptr<ReadOnlyDB>> ReadOnlyDB::OpenForReading(const std::string& path,
                                                               const ReadOnlyOptions& options,
                                                               Deadline deadline,
                                                               const Track& track) {
  bool companionMissing = false;
  // A connection that fails its ping is closed on the way out.
  auto attempt = [&](bool immutable) -> Result<std::shared_ptr<ReadOnlyDB>> {
    ReadOnlyOptions o = options;
    o.immutable = immutable;
    auto db = Open(path, o, deadline);
    if (!db) return db;
    if (track && !track(*db)) return Error(CanceledText, ErrorKind::Busy);
    if (Status s = (*db)->Ping(deadline); !s) {
      companionMissing = ((*db)->lastCode_ & 0xff) == SQLITE_CANTOPEN;
      return s.error();
    }
    return db;
  };
  auto db = attempt(options.immutable);
  // The first look at the files, which later ones compare with; the ping
  // has mapped the index by now.
  if (db) (void)(*db)->StillReads(path);
  // The database itself was opened, so a file that could not be opened is
  // a missing -wal or -shm of a WAL database, which is not created: the file
  // is read as it stands. The shared connection is gone by now, as it has to
  // be: closing an immutable connection releases every lock this process
  // holds on the file.
  if (db || !companionMissing) return db;
  db = attempt(true);
  if (db) (*db)->missesWALCommits_ = WALHoldsFrames(path);
  return db;
}

ReadOnlyDB::FileStamp ReadOnlyDB::stampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return FileStamp{true, st.st_dev, st.st_ino, st.st_size,
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool ReadOnlyDB::StillReads(const std::string& path) {
  if (!StillNames(path)) return false;
  if (options_.immutable) return true;
  // A run in flight reads on; the next call looks.
  std::unique_lock<std::mutex> lock(runMu_, std::try_to_lock);
  if (!lock.owns_lock()) return true;
  sqlite3* handle = db_->getHandle();
  sqlite3_file* database = DatabaseFileOf(handle);
  sqlite3_file* log = LogFileOf(handle);
  if (!IndexStillMapped(database) || !LogStillNamed(log)) return false;
  const volatile void* region = MappedIndex(database);
  if (region == nullptr) {
    // Without an index SQLite compares the file's change counter itself.
    seen_.reset();
    return true;
  }
  Seen now;
  now.database = stampOf(path);
  now.log = stampOf(path + "-wal");
  const auto* words = static_cast<const volatile std::uint32_t*>(region);
  for (std::size_t i = 0; i < IndexHeaderWords; ++i) now.index[i] = words[i];
  now.index[IndexHeaderWords] = words[IndexBackfillAt / 4];
  const std::optional<Seen> before = std::exchange(seen_, now);
  if (!before || before->index != now.index) return true;
  const FileStamp& was = before->log;
  const bool logWritten = was.exists != now.log.exists || was.dev != now.log.dev ||
                          was.ino != now.log.ino || now.log.size < was.size ||
                          (now.log.size == was.size && now.log.mtimeNanos != was.mtimeNanos);
  return before->database == now.database && !logWritten;
}

bool ReadOnlyDB::StillNames(const std::string& path) const {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
}

void ReadOnlyDB::Cancel() {
  canceled_.store(true, std::memory_order_relaxed);
  // The progress handler would notice within a thousand steps, but a single
  // step (a large sort) can take long; the interrupt reaches it at once.
  // Safe from any thread while the connection is open, which the caller's
  // reference guarantees.
  sqlite3_interrupt(db_->getHandle());
}

bool ReadOnlyDB::shouldStop() {
  if (canceled_.load(std::memory_order_relaxed)) {
    stop_ = Stop::Canceled;
    return true;
  }
  if (deadline_ != NoDeadline && now() >= deadline_) {
    stop_ = Stop::Deadline;
    return true;
  }
  // The engine's memory counter is process-wide; while a statement runs it
  // is the statement's own sorts and temporary tables that make it grow.
  if (sqlite3_memory_used() - memoryAtStart_ > options_.memoryBudgetBytes) {
    stop_ = Stop::Memory;
    return true;
  }
  return false;
}

Error ReadOnlyDB::errorFor(const std::string& sqliteMessage, int sqliteCode) const {
  switch (stop_) {
    case Stop::Deadline:
      return Error(DeadlineExceededText, ErrorKind::Busy);
    case Stop::Canceled:
      return Error(CanceledText, ErrorKind::Busy);
    case Stop::Memory:
      return Error(MemoryBudgetText, ErrorKind::Resource);
    case Stop::None:
      break;
  }
  // An interrupt without a stop of our own came from Cancel.
  if ((sqliteCode & 0xff) == SQLITE_INTERRUPT && canceled_.load(std::memory_order_relaxed)) {
    return Error(CanceledText, ErrorKind::Busy);
  }
  if ((sqliteCode & 0xff) == SQLITE_BUSY || (sqliteCode & 0xff) == SQLITE_LOCKED) {
    return Error(sqliteMessage, ErrorKind::Busy);
  }
  return Error(sqliteMessage, ErrorKind::Database);
}

int ReadOnlyDB::onProgress(void* self) {
  return static_cast<ReadOnlyDB*>(self)->shouldStop();
}

int ReadOnlyDB::onBusy(void* p, int attempt) {
  auto* self = static_cast<ReadOnlyDB*>(p);
  auto now = self->now();
  if (attempt == 0) self->busySince_ = now;
  if (self->shouldStop()) return 0;
  auto giveUp = self->busySince_ + std::chrono::milliseconds(self->options_.busyTimeoutMS);
  if (now >= giveUp) return 0;
  int step = busyDelaysMS[std::min<std::size_t>(static_cast<std::size_t>(attempt),
                                                std::size(busyDelaysMS) - 1)];
  auto wake = std::min({now + std::chrono::milliseconds(step), giveUp, self->deadline_});
  if (self->options_.clock.sleepUntil) {
    self->options_.clock.sleepUntil(wake);
  } else {
    std::this_thread::sleep_until(wake);
  }
  return 1;
}

std::chrono::steady_clock::time_point ReadOnlyDB::now() const {
  return options_.clock.now ? options_.clock.now() : std::chrono::steady_clock::now();
}

Result<std::shared_ptr<ReadOnlyDB>> OpenReadOnlyBusy(const std::string& path, std::int64_t busyMS,
                                                     Deadline deadline) {
  return ReadOnlyDB::Open(path, ReadOnlyOptions{.immutable = false, .busyTimeoutMS = busyMS},
                          deadline);
}

Result<std::shared_ptr<ReadOnlyDB>> OpenImmutable(const std::string& path, Deadline deadline) {
  return ReadOnlyDB::Open(path, ReadOnlyOptions{.immutable = true, .busyTimeoutMS = 0}, deadline);
}

}  // namespace orvik
