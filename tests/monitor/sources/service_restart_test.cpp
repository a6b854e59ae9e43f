// A job service that stops and starts again under a running monitor, in
// processes of its own as a real service runs (POSIX locks belong to a
// process, so a writer in the test process would share the monitor's).
//
// The monitor's connection holds a shared lock on the job database for as
// long as it is kept. While it does, a stopping service does not checkpoint
// and remove -wal and -shm under it, and the next service goes on with the
// same files, so every pass sees the newest commits.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"
#include "fixtures/writer_process.h"
#include "monitor/sources/mirrors.h"
#include "monitor/sources/querier.h"
#include "monitor/sources/regular_file.h"
#include "support/process.h"

namespace orvik::monitor {
namespace {

namespace fs = std::filesystem;
using testing::JournalMode;
using testing::WriterProcess;

const std::string job = "job-a";

std::string writerProgram() {
  return testing::BuiltProgram("orvik-db-writer");
}

class ServiceRestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVIK_ASSERT_OK(home_.CreateJobsDB(JournalMode::WAL));
    ORVIK_ASSERT_OK(home_.AddJob(testing::MakeJob(job, "running")));
  }

  std::unique_ptr<WriterProcess> startService() {
    auto w = WriterProcess::Start(writerProgram(), home_.dbPath());
    EXPECT_TRUE(w.ok()) << w.error().message();
    if (!w.ok()) return nullptr;
    EXPECT_TRUE((*w)->Open().ok());
    return std::move(*w);
  }

  // One pass for the job from where the last one ended: the seqs it read.
  // Every pass must be a plain one, and leave this process holding its lock.
  std::vector<std::int64_t> pass() {
    RefreshRequest req;
    req.Targets = {job};
    req.LastSeq = {{job, last_}};
    RefreshResult res = q_.Refresh(NoDeadline, req);
    EXPECT_FALSE(res.Stale);
    EXPECT_FALSE(res.Fallback);
    EXPECT_EQ(res.Warnings, 0);
    EXPECT_TRUE(testing::HoldsSharedLock(::getpid(), home_.dbPath()))
        << "the pass left the job database without this process's shared lock";
    std::vector<std::int64_t> seqs;
    for (const Event& e : res.Events[job]) seqs.push_back(e.Seq);
    if (auto it = res.LastSeq.find(job); it != res.LastSeq.end()) last_ = it->second;
    return seqs;
  }

  static std::vector<std::int64_t> range(std::int64_t from, std::int64_t to) {
    std::vector<std::int64_t> out;
    for (std::int64_t s = from; s <= to; ++s) out.push_back(s);
    return out;
  }

  testing::TempDir dir_;
  testing::StateHome home_{dir_.path()};
  Querier q_{home_.config()};
  std::int64_t last_ = 0;
};

TEST_F(ServiceRestartTest, EveryPassSeesTheNewestCommitsAcrossRestarts) {
  auto service = startService();
  ASSERT_TRUE(service);
  auto written = service->Append(job, 20);
  ORVIK_ASSERT_OK(written);
  EXPECT_EQ(pass(), range(1, 20));
  EXPECT_EQ(pass(), range(21, 20));

  for (int restart = 1; restart <= 3; ++restart) {
    SCOPED_TRACE("restart " + std::to_string(restart));
    // The service writes a little more and stops. It is not the last one
    // with the database open, so it leaves its files behind, and this
    // process is the one holding the lock now.
    const std::int64_t before = *written;
    written = service->Append(job, 5);
    ORVIK_ASSERT_OK(written);
    ORVIK_ASSERT_OK(service->Close());
    service.reset();
    EXPECT_TRUE(fs::exists(home_.dbPath() + "-wal"));
    EXPECT_TRUE(fs::exists(home_.dbPath() + "-shm"));
    auto holder = testing::SharedLockHolder(writerProgram(), home_.dbPath());
    ORVIK_ASSERT_OK(holder);
    EXPECT_EQ(*holder, ::getpid());
    EXPECT_EQ(pass(), range(before + 1, *written));

    // The next service opens the database and keeps it open.
    service = startService();
    ASSERT_TRUE(service);
    const std::int64_t stopped = *written;
    written = service->Append(job, 30);
    ORVIK_ASSERT_OK(written);
    EXPECT_EQ(pass(), range(stopped + 1, *written));
    const std::int64_t seen = *written;
    written = service->Append(job, 7);
    ORVIK_ASSERT_OK(written);
    EXPECT_EQ(pass(), range(seen + 1, *written));
  }
}

// The service's own files changed under a kept connection by something else
// than a commit: the connection is opened afresh on the next pass, never
// left reading a file no writer writes any more, nor killed by one cut
// short.

// A -shm deleted under the monitor: the next service makes a new one.
TEST_F(ServiceRestartTest, ANewIndexTakesTheDeletedOnesPlace) {
  auto service = startService();
  ASSERT_TRUE(service);
  ORVIK_ASSERT_OK(service->Append(job, 10));
  EXPECT_EQ(pass(), range(1, 10));
  ASSERT_TRUE(fs::remove(home_.dbPath() + "-shm"));
  ORVIK_ASSERT_OK(service->Close());
  service = startService();
  ASSERT_TRUE(service);
  ASSERT_TRUE(fs::exists(home_.dbPath() + "-shm"));
  ORVIK_ASSERT_OK(service->Append(job, 5));
  EXPECT_EQ(pass(), range(11, 15));
  ORVIK_ASSERT_OK(service->Append(job, 5));
  EXPECT_EQ(pass(), range(16, 20));
}

// A -shm cut to nothing: touching the old mapping past the file's end would
// be a SIGBUS. An empty index is no index to the file layer, so the pass
// reads the database file as it stands and says that it misses the commits
// in the -wal.
TEST_F(ServiceRestartTest, AnIndexCutToNothingIsNoLongerRead) {
  auto service = startService();
  ASSERT_TRUE(service);
  ORVIK_ASSERT_OK(service->Append(job, 10));
  EXPECT_EQ(pass(), range(1, 10));
  fs::resize_file(home_.dbPath() + "-shm", 0);
  for (int i = 0; i < 2; ++i) {
    RefreshRequest req;
    req.Targets = {job};
    req.LastSeq = {{job, 10}};
    const RefreshResult res = q_.Refresh(NoDeadline, req);
    EXPECT_FALSE(res.Fallback);
    EXPECT_FALSE(res.Stale);
    EXPECT_EQ(res.Warnings, 1) << "pass " << i;
    EXPECT_TRUE(res.JobsOK);
  }
  // The service would meet the same end at its next access to the index.
  service->Kill();
}

// Bytes written in place over the database file or its -wal, with no
// commit: SQLite compares its cached pages with the index only, which says
// nothing changed; the pass must read the files again and fall back.
TEST_F(ServiceRestartTest, BytesWrittenInPlaceWithoutACommitAreReadAgain) {
  struct Case {
    std::string name;
    std::string file;
    std::string before;  // the service's, so that the list's pages are where the bytes go
  };
  const std::vector<Case> cases = {
      {"database file", "", ""},
      {"-wal", "-wal", "UPDATE jobs SET notes = 'in the log'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::StateHome home(dir.path());
    ORVIK_ASSERT_OK(home.CreateJobsDB(JournalMode::WAL));
    ORVIK_ASSERT_OK(home.AddJob(testing::MakeJob(job, "running")));
    auto w = WriterProcess::Start(writerProgram(), home.dbPath());
    ORVIK_ASSERT_OK(w);
    std::unique_ptr<WriterProcess> service = std::move(*w);
    ORVIK_ASSERT_OK(service->Open());
    ORVIK_ASSERT_OK(service->Append(job, 10));
    if (!c.before.empty()) ORVIK_ASSERT_OK(service->Exec(c.before));
    Querier q(home.config());
    RefreshRequest req;
    RefreshResult good = q.Refresh(NoDeadline, req);
    ASSERT_TRUE(good.JobsOK);
    ASSERT_FALSE(good.Fallback);
    req.KnownJobs = good.Jobs;

    const std::string path = home.dbPath() + c.file;
    const auto size = fs::file_size(path);
    std::string noise(size, '\0');
    std::mt19937 rng(5);
    for (char& b : noise) b = static_cast<char>(rng());
    // Past the log's header, so that only its frames change.
    const std::size_t from = c.file.empty() ? 0 : 32;
    {
      std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
      out.seekp(static_cast<std::streamoff>(from));
      out.write(noise.data() + from, static_cast<std::streamsize>(size - from));
    }
    ASSERT_EQ(fs::file_size(path), size);
    RefreshResult bad = q.Refresh(NoDeadline, req);
    EXPECT_TRUE(bad.Fallback);
    EXPECT_FALSE(bad.JobsOK);
    EXPECT_EQ(bad.Mode, "fallback");
    // Whatever the service makes of its files now is its own affair.
    service->Kill();
  }
}

// A log path or a mirror that names the job database or one of its files
// is refused unopened: closing a descriptor of the database would release
// this process's shared lock, and the service could then checkpoint and
// remove -wal and -shm under the monitor.
TEST_F(ServiceRestartTest, LogsAndMirrorsThatNameTheDatabaseAreNotOpened) {
  auto service = startService();
  ASSERT_TRUE(service);
  ORVIK_ASSERT_OK(service->Append(job, 3));
  EXPECT_EQ(pass(), range(1, 3));
  const std::string link = dir_.path() + "/link-to-db";
  fs::create_symlink(home_.dbPath(), link);
  for (const std::string& path :
       {home_.dbPath(), home_.dbPath() + "-wal", home_.dbPath() + "-shm", link}) {
    SCOPED_TRACE(path);
    const JobLogs tail = q_.ReadLogs(path, "", 4096, 10);
    EXPECT_EQ(tail.Err, std::string("stdout: ") + DatabaseFileText);
    EXPECT_TRUE(tail.Lines.empty());
    const FollowedLogs followed = q_.FollowLogs("", path, LogCursor{}, LogCursor{}, 4096, 10);
    EXPECT_EQ(followed.Err.Err, DatabaseFileText);
    EXPECT_TRUE(testing::HoldsSharedLock(::getpid(), home_.dbPath()));
  }
  // A mirror read in fallback mode: the job's mirror is a link to the
  // database.
  fs::create_directories(home_.eventsDir());
  fs::create_symlink(home_.dbPath(), home_.eventsDir() + "/" + job + ".jsonl");
  RefreshRequest req;
  req.Targets = {job};
  RefreshResult res;
  loadEventsJSONL(home_.config(), req, res);
  EXPECT_TRUE(res.Events[job].empty());
  EXPECT_EQ(res.Malformed, 0);
  EXPECT_TRUE(testing::HoldsSharedLock(::getpid(), home_.dbPath()));
  EXPECT_EQ(pass(), range(4, 3));
}

}  // namespace
}  // namespace orvik::monitor
