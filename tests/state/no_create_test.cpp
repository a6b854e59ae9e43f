// Reading a database creates and removes nothing beside it, whatever state
// its -wal and -shm files are in and whatever happens to them between
// SQLite's checks and its opens; and a shared connection keeps its lock, so
// a writer that closes meanwhile leaves both files where they are.
//
// The writers run in processes of their own (orvik-db-writer): POSIX locks
// belong to a process, so a writer in the test process would share them.
// The moment between a check and an open is reached through SQLite's own
// file layer, whose system calls a test may replace.

#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"
#include "fixtures/writer_process.h"
#include "state/read_only_db.h"
#include "support/process.h"

namespace orvik {
namespace {

namespace fs = std::filesystem;
using testing::JournalMode;
using testing::StateHome;
using testing::WriterProcess;

std::string writerProgram() {
  return testing::BuiltProgram("orvik-db-writer");
}

// The names created and removed in a directory while it is watched. The
// kernel queues an event when the call that made it returns, so draining
// after an operation sees all of that operation's.
class DirWatch {
 public:
  explicit DirWatch(const std::string& dir) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0)
      ::inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM);
  }
  ~DirWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  DirWatch(const DirWatch&) = delete;
  DirWatch& operator=(const DirWatch&) = delete;

  bool ok() const { return fd_ >= 0; }
  // "+name" for each creation, "-name" for each removal, in order.
  std::vector<std::string> Drain() {
    std::vector<std::string> out;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) {
      for (char* p = buf; p < buf + n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(p);
        const bool created = (ev->mask & (IN_CREATE | IN_MOVED_TO)) != 0;
        out.push_back((created ? "+" : "-") + std::string(ev->len > 0 ? ev->name : ""));
        p += sizeof(inotify_event) + ev->len;
      }
    }
    return out;
  }

 private:
  int fd_;
};

// Replaces one system call of SQLite's file layer ("open" or "stat") for
// the life of the object. The action runs once, on the first call for a
// path ending in `suffix`: before the real call for "open", after it for
// "stat", which is how SQLite checks whether a file exists.
class BetweenCheckAndOpen {
 public:
  BetweenCheckAndOpen(std::string call, std::string suffix, std::function<void()> action)
      : call_(std::move(call)), suffix_(std::move(suffix)), action_(std::move(action)) {
    unix_ = sqlite3_vfs_find("unix");
    active = this;
    real_ = unix_->xGetSystemCall(unix_, call_.c_str());
    auto hook = call_ == "open" ? reinterpret_cast<sqlite3_syscall_ptr>(&hookedOpen)
                                : reinterpret_cast<sqlite3_syscall_ptr>(&hookedStat);
    unix_->xSetSystemCall(unix_, call_.c_str(), hook);
  }
  ~BetweenCheckAndOpen() {
    unix_->xSetSystemCall(unix_, call_.c_str(), nullptr);
    active = nullptr;
  }
  BetweenCheckAndOpen(const BetweenCheckAndOpen&) = delete;
  BetweenCheckAndOpen& operator=(const BetweenCheckAndOpen&) = delete;

  bool fired() const { return fired_; }

 private:
  void maybeFire(const char* path) {
    if (fired_ || !std::string_view(path).ends_with(suffix_)) return;
    fired_ = true;
    action_();
  }
  static int hookedOpen(const char* path, int flags, int mode) {
    active->maybeFire(path);
    return reinterpret_cast<int (*)(const char*, int, int)>(active->real_)(path, flags, mode);
  }
  static int hookedStat(const char* path, struct stat* st) {
    const int rc = reinterpret_cast<int (*)(const char*, struct stat*)>(active->real_)(path, st);
    active->maybeFire(path);
    return rc;
  }

  // The hooks are plain functions; one replacement is in force at a time.
  static inline BetweenCheckAndOpen* active = nullptr;
  sqlite3_vfs* unix_ = nullptr;
  sqlite3_syscall_ptr real_ = nullptr;
  std::string call_;
  std::string suffix_;
  std::function<void()> action_;
  bool fired_ = false;
};

enum class Leftover { Wal, Shm };

std::int64_t countEvents(ReadOnlyDB& db) {
  std::int64_t n = -1;
  Status s = db.Run(NoDeadline, [&](SQLite::Database& conn) {
    SQLite::Statement st(conn, "SELECT count(*) FROM events");
    st.executeStep();
    n = st.getColumn(0).getInt64();
    return Status();
  });
  EXPECT_TRUE(s.ok()) << s.error().message();
  return n;
}

// A state home of its own, and what a test does to it.
class Home {
 public:
  Home() { fs::create_directories(home.home()); }

  // A WAL database as a crashed service leaves it: the job's five events
  // are committed in the -wal file only, and -wal and -shm stay behind.
  // Copies of both are kept aside, for a test to put back.
  ::testing::AssertionResult CrashAfterWriting() {
    if (Status s = home.CreateJobsDB(JournalMode::WAL); !s) return failed(s);
    if (Status s = home.AddJob(testing::MakeJob("job-a", "running")); !s) return failed(s);
    auto w = WriterProcess::Start(writerProgram(), home.dbPath());
    if (!w) return failed(w.error());
    if (Status s = (*w)->Open(); !s) return failed(s);
    if (auto last = (*w)->Append("job-a", 5); !last) return failed(last.error());
    (*w)->Kill();
    for (const char* ext : {"-wal", "-shm"}) {
      if (!fs::exists(path(ext))) return ::testing::AssertionFailure() << "no " << ext;
      fs::copy_file(path(ext), dir.Join(std::string("aside") + ext));
    }
    return ::testing::AssertionSuccess();
  }
  std::string path(const char* ext = "") const { return home.dbPath() + ext; }
  void Remove(const char* ext) {
    fs::remove(path(ext));
    own_.insert(std::string("-jobs.sqlite") + ext);
  }
  // Puts a kept copy back, as a writer starting makes the file appear.
  void PutBack(const char* ext) {
    fs::copy_file(dir.Join(std::string("aside") + ext), path(ext),
                  fs::copy_options::overwrite_existing);
    own_.insert(std::string("+jobs.sqlite") + ext);
  }
  std::set<std::string> Names() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(home.home())) out.insert(e.path().filename());
    return out;
  }
  // What the watch saw besides what the test itself did.
  std::vector<std::string> ChangesByReader(DirWatch& watch) const {
    std::vector<std::string> out;
    for (const std::string& e : watch.Drain()) {
      if (!own_.count(e)) out.push_back(e);
    }
    return out;
  }

  testing::TempDir dir;
  StateHome home{dir.Join("home")};

 private:
  static ::testing::AssertionResult failed(const Status& s) {
    return ::testing::AssertionFailure() << s.error().message();
  }
  static ::testing::AssertionResult failed(const Error& e) {
    return ::testing::AssertionFailure() << e.message();
  }
  // The creations and removals the test made itself, as the watch names them.
  std::set<std::string> own_;
};

struct Expect {
  bool immutable;
  std::int64_t events;  // of the five the crashed writer committed
  bool missesCommits;
};

// Opens and reads the home's database while the directory is watched:
// nothing may be created or removed but what the test itself did.
void readAndCheck(Home& h, const Expect& want) {
  const auto before = h.Names();
  DirWatch watch(h.home.home());
  ASSERT_TRUE(watch.ok());
  {
    auto db = ReadOnlyDB::OpenForReading(h.path(), {.busyTimeoutMS = 1000}, NoDeadline);
    ORVIK_ASSERT_OK(db);
    EXPECT_EQ((*db)->immutable(), want.immutable);
    EXPECT_EQ((*db)->missesWALCommits(), want.missesCommits);
    EXPECT_EQ(countEvents(**db), want.events);
  }
  EXPECT_EQ(h.ChangesByReader(watch), std::vector<std::string>{});
}

// Every state the two files can be in when nothing writes: the database is
// read shared when both are there (seeing the commits of the -wal file),
// as it stands otherwise.
TEST(NoCreateTest, EveryStateOfWalAndShmIsReadWithoutCreatingAnything) {
  struct Case {
    const char* name;
    std::set<Leftover> keep;
    Expect want;
  };
  const Case cases[] = {
      {"both", {Leftover::Wal, Leftover::Shm}, {false, 5, false}},
      {"no -shm", {Leftover::Wal}, {true, 0, true}},
      {"no -wal", {Leftover::Shm}, {true, 0, false}},
      {"neither", {}, {true, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Home h;
    ASSERT_TRUE(h.CrashAfterWriting());
    if (!c.keep.count(Leftover::Wal)) h.Remove("-wal");
    if (!c.keep.count(Leftover::Shm)) h.Remove("-shm");
    readAndCheck(h, c.want);
  }
}

// The files change between SQLite's check for a file and its open of it.
TEST(NoCreateTest, FilesAppearingOrVanishingBetweenCheckAndOpenCreateNothing) {
  struct Case {
    const char* name;
    std::set<Leftover> keep;
    const char* call;    // the check ("stat") or the open
    const char* suffix;  // of the file checked or opened
    std::function<void(Home&)> meanwhile;
    Expect want;
  };
  const Case cases[] = {
      // Gone when SQLite opens the -wal file it has just seen: a read of the
      // database as it stands.
      {"-wal and -shm vanish",
       {Leftover::Wal, Leftover::Shm},
       "open",
       "-wal",
       [](Home& h) {
         h.Remove("-wal");
         h.Remove("-shm");
       },
       {true, 0, false}},
      {"-wal vanishes",
       {Leftover::Wal, Leftover::Shm},
       "open",
       "-wal",
       [](Home& h) { h.Remove("-wal"); },
       {true, 0, false}},
      // There by the time SQLite opens them: a shared read of the commits.
      {"-wal and -shm appear",
       {},
       "open",
       "-wal",
       [](Home& h) {
         h.PutBack("-wal");
         h.PutBack("-shm");
       },
       {false, 5, false}},
      // The -shm file missing when checked is not opened, even if it is there
      // a moment later: read as it stands.
      {"-shm appears",
       {Leftover::Wal},
       "stat",
       "-shm",
       [](Home& h) { h.PutBack("-shm"); },
       {true, 0, true}},
      // SQLite looks for the -wal file again once it reads the header.
      {"-wal appears",
       {Leftover::Shm},
       "stat",
       "-wal",
       [](Home& h) { h.PutBack("-wal"); },
       {false, 5, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Home h;
    ASSERT_TRUE(h.CrashAfterWriting());
    if (!c.keep.count(Leftover::Wal)) h.Remove("-wal");
    if (!c.keep.count(Leftover::Shm)) h.Remove("-shm");
    BetweenCheckAndOpen hook(c.call, std::string("/jobs.sqlite") + c.suffix,
                             [&] { c.meanwhile(h); });
    readAndCheck(h, c.want);
    EXPECT_TRUE(hook.fired());
  }
}

// A service that stops while the reader is between its check of a file and
// its open cannot take the files away: the reader already holds its shared
// lock, so the service does not checkpoint and remove them on its way out.
// Afterwards only the reader holds the lock.
TEST(NoCreateTest, AServiceStoppingBetweenCheckAndOpenLeavesBothFiles) {
  for (const char* suffix : {"-wal", "-shm"}) {
    SCOPED_TRACE(suffix);
    Home h;
    ORVIK_ASSERT_OK(h.home.CreateJobsDB(JournalMode::WAL));
    ORVIK_ASSERT_OK(h.home.AddJob(testing::MakeJob("job-a", "running")));
    auto service = WriterProcess::Start(writerProgram(), h.path());
    ORVIK_ASSERT_OK(service);
    ORVIK_ASSERT_OK((*service)->Open());
    ORVIK_ASSERT_OK((*service)->Append("job-a", 5));
    const auto before = h.Names();
    DirWatch watch(h.home.home());
    ASSERT_TRUE(watch.ok());
    BetweenCheckAndOpen hook("open", std::string("/jobs.sqlite") + suffix,
                             [&] { ORVIK_EXPECT_OK((*service)->Close()); });
    auto db = ReadOnlyDB::OpenForReading(h.path(), {.busyTimeoutMS = 1000}, NoDeadline);
    ORVIK_ASSERT_OK(db);
    EXPECT_TRUE(hook.fired());
    EXPECT_FALSE((*db)->immutable());
    EXPECT_EQ(countEvents(**db), 5);
    EXPECT_EQ(h.ChangesByReader(watch), std::vector<std::string>{});
    EXPECT_EQ(h.Names(), before);
    auto holder = testing::SharedLockHolder(writerProgram(), h.path());
    ORVIK_ASSERT_OK(holder);
    EXPECT_EQ(*holder, ::getpid());
  }
}

}  // namespace
}  // namespace orvik
