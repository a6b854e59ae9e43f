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
#include <memory>
#include <string>
#include <vector>

#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"
#include "fixtures/writer_process.h"
#include "monitor/sources/querier.h"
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

}  // namespace
}  // namespace orvik::monitor
