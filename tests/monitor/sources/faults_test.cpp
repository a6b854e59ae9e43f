// Files of the state home that go wrong under a running monitor: the job
// database swapped for garbage, a directory or nothing after the Querier has
// opened it, a mirror cut short while it is read, logs of many gigabytes and
// logs that grow while their tail is read. Every pass or read must come back
// promptly with a clear state, and the next good file must be read again.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"
#include "monitor/sources/log_tail.h"
#include "monitor/sources/mirrors.h"
#include "monitor/sources/querier.h"
#include "pass_helpers.h"

namespace orvik::monitor {
namespace {

using testing_ids::ample;
using testing_ids::eventIDs;
using testing_ids::ids;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::steady_clock;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::JournalMode;
using testing::StateHome;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes content over the file's bytes without replacing the file: the
// inode an open connection holds sees the change.
void overwriteInPlace(const std::string& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(fd);
}

// Swaps the file for another by a rename, as an atomic replace does.
void renameOver(const std::string& path, const std::string& content) {
  const std::string tmp = path + ".next";
  {
    std::ofstream out(tmp, std::ios::binary);
    out << content;
  }
  fs::rename(tmp, path);
}

std::string noise(std::size_t size) {
  std::string out(size, '\0');
  std::uint32_t x = 2463534242u;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x & 0xff);
  }
  return out;
}

// Stops and joins a helper thread on every way out of a test, so that a
// failed assertion does not leave it running.
class StoppedOnExit {
 public:
  StoppedOnExit(std::atomic<bool>& stop, std::thread& thread) : stop_(stop), thread_(thread) {}
  ~StoppedOnExit() { Stop(); }
  StoppedOnExit(const StoppedOnExit&) = delete;
  StoppedOnExit& operator=(const StoppedOnExit&) = delete;
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool>& stop_;
  std::thread& thread_;
};

// The job database of a running service: j1 with events 1..3 ("j1-<seq>"),
// and the mirror of j1 with events 1..4 ("m<seq>") for the fallback.
void buildHome(StateHome& home, JournalMode mode) {
  ASSERT_TRUE(home.CreateJobsDB(mode).ok());
  ASSERT_TRUE(home.AddJob(testing::MakeJob("j1", "running")).ok());
  ASSERT_TRUE(home.AddMetricEvents("j1", 1, 3).ok());
  ASSERT_TRUE(testing_ids::writeFallbackMirror(home, "j1", 4));
}

// One pass for j1 as a model that already lists its jobs asks for it.
RefreshResult passFor(Querier& q) {
  RefreshRequest req;
  req.Targets = {"j1"};
  req.KnownJobs.emplace_back();
  req.KnownJobs.back().JobID = "j1";
  RefreshResult res = q.Refresh(ample(), req);
  return res;
}

// The job database goes bad after the Querier has opened and kept it, stays
// bad for a few passes, then a good database takes its place. Rollback mode
// keeps one connection; WAL mode with the service's connection open keeps
// one too (without a writer, a WAL file is read afresh each pass).
TEST(JobDatabaseFaultTest, BadFileUnderAKeptConnectionFallsBackThenRecovers) {
  struct Fault {
    std::string name;
    std::function<void(StateHome&)> inject;
  };
  const std::vector<Fault> faults = {
      {"random bytes renamed over it",
       [](StateHome& h) { renameOver(h.dbPath(), noise(64 * 1024)); }},
      {"random bytes written over it",
       [](StateHome& h) { overwriteInPlace(h.dbPath(), noise(64 * 1024)); }},
      {"emptied", [](StateHome& h) { overwriteInPlace(h.dbPath(), ""); }},
      {"a directory",
       [](StateHome& h) {
         fs::remove(h.dbPath());
         fs::create_directory(h.dbPath());
       }},
      {"deleted", [](StateHome& h) { fs::remove(h.dbPath()); }},
  };
  struct Recovery {
    std::string name;
    // Puts a good database back; returns the ids of j1's events in it.
    std::function<std::string(StateHome&, const std::string& original)> restore;
  };
  const std::vector<Recovery> recoveries = {
      {"re-created",
       [](StateHome& h, const std::string&) {
         fs::remove_all(h.dbPath());
         EXPECT_TRUE(h.CreateJobsDB().ok());
         EXPECT_TRUE(h.AddJob(testing::MakeJob("j1", "completed")).ok());
         EXPECT_TRUE(h.AddMetricEvents("j1", 1, 2).ok());
         return std::string("j1-1,j1-2");
       }},
      {"original bytes written back",
       [](StateHome& h, const std::string& original) {
         if (fs::is_directory(h.dbPath())) fs::remove(h.dbPath());
         std::ofstream(h.dbPath(), std::ios::binary | std::ios::app).close();
         overwriteInPlace(h.dbPath(), original);
         return std::string("j1-1,j1-2,j1-3");
       }},
  };
  const auto join = [](const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : ",") + s;
    return out;
  };

  for (JournalMode mode : {JournalMode::Rollback, JournalMode::WAL}) {
    for (const Fault& fault : faults) {
      for (const Recovery& recovery : recoveries) {
        SCOPED_TRACE((mode == JournalMode::WAL ? "WAL, " : "rollback, ") + fault.name + ", " +
                     recovery.name);
        testing::TempDir dir;
        StateHome home(dir.path());
        buildHome(home, JournalMode::Rollback);
        std::optional<SQLite::Database> service;
        if (mode == JournalMode::WAL) {
          ASSERT_TRUE(home.ExecJobsDB("PRAGMA journal_mode = WAL").ok());
          service.emplace(home.dbPath(), SQLite::OPEN_READWRITE);
          service->exec("SELECT count(*) FROM jobs");
        }
        Querier q(home.config());
        RefreshResult healthy = passFor(q);
        ASSERT_EQ(healthy.Mode, "sqlite");
        ASSERT_THAT(eventIDs(healthy, "j1"), ElementsAre("j1-1", "j1-2", "j1-3"));
        // The service stops with everything it wrote in the main file.
        if (service) service->exec("PRAGMA wal_checkpoint(TRUNCATE)");
        service.reset();
        const std::string original = slurp(home.dbPath());

        fault.inject(home);
        for (int i = 0; i < 3; ++i) {
          RefreshResult bad = passFor(q);
          EXPECT_FALSE(bad.Stale) << "pass " << i;
          EXPECT_TRUE(bad.Fallback) << "pass " << i;
          EXPECT_EQ(bad.Mode, "fallback");
          EXPECT_FALSE(bad.JobsOK);
          EXPECT_THAT(eventIDs(bad, "j1"), ElementsAre("m1", "m2", "m3", "m4")) << "pass " << i;
        }

        const std::string want = recovery.restore(home, original);
        RefreshResult good = passFor(q);
        EXPECT_EQ(good.Mode, "sqlite");
        EXPECT_FALSE(good.Fallback);
        EXPECT_FALSE(good.Stale);
        EXPECT_TRUE(good.JobsOK);
        EXPECT_THAT(ids(good.Jobs), ElementsAre("j1"));
        EXPECT_EQ(join(eventIDs(good, "j1")), want);
      }
    }
  }
}

// A mirror line "m<seq>" of job j1 with a loss value.
std::string mirrorLine(std::int64_t seq) {
  testing::EventRow ev = testing::MakeEvent("j1", seq, "metric", "{\"loss\":0.25}");
  ev.event_id = "m" + std::to_string(seq);
  return testing::JsonlLine(ev) + "\n";
}

// Passes in fallback mode while another thread keeps cutting the mirror
// short and writing it back. Whatever a pass meets, its events are real
// events of the file, after LastSeq, in order; afterwards the whole tail is
// read again.
TEST(MirrorFaultTest, MirrorCutShortWhileReadIsReadAgainWhenWhole) {
  testing::TempDir dir;
  StateHome home(dir.path());
  constexpr std::int64_t lines = 4000;  // well over the 256 KiB tail
  std::string content;
  for (std::int64_t seq = 1; seq <= lines; ++seq) content += mirrorLine(seq);
  ASSERT_GT(content.size(), static_cast<std::size_t>(jsonlTailBytes));
  ASSERT_TRUE(home.WriteMirror("j1", {}).ok());
  const std::string path = home.eventsDir() + "/j1.jsonl";
  overwriteInPlace(path, content);

  std::atomic<bool> stop{false};
  std::thread cutter([&] {
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) return;
    std::size_t cut = 7;
    while (!stop.load()) {
      // Cuts anywhere: inside a line, before the tail, to nothing.
      cut = (cut * 7919 + 104729) % (content.size() + 1);
      if (::ftruncate(fd, static_cast<off_t>(cut)) != 0) break;
      std::this_thread::sleep_for(200us);
      if (::pwrite(fd, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size())) {
        break;
      }
    }
    ::close(fd);
  });
  StoppedOnExit stopCutter(stop, cutter);

  Querier q(home.config());
  // A count of passes, not a time: on a slow machine the cutter simply gets
  // further between two of them.
  constexpr int passes = 200;
  std::int64_t cutPasses = 0;
  const std::int64_t lastSeqs[] = {lines - 1500, lines - 10, lines};
  for (int pass = 0; pass < passes; ++pass) {
    const std::int64_t last = lastSeqs[pass % 3];
    RefreshRequest req;
    req.Targets = {"j1"};
    req.LastSeq["j1"] = last;
    req.KnownJobs.emplace_back();
    RefreshResult res = q.Refresh(ample(), req);
    EXPECT_EQ(res.Mode, "fallback");
    EXPECT_FALSE(res.Stale);
    EXPECT_LE(res.Malformed, maxMalformedWarnings);
    std::int64_t prev = last;
    for (const Event& e : res.Events["j1"]) {
      EXPECT_GT(e.Seq, prev) << "events after LastSeq, in file order";
      EXPECT_LE(e.Seq, lines);
      EXPECT_EQ(e.EventID, "m" + std::to_string(e.Seq));
      prev = e.Seq;
    }
    if (res.Events["j1"].size() != static_cast<std::size_t>(lines - last)) ++cutPasses;
  }
  stopCutter.Stop();

  for (std::int64_t last : {lines - 1500, lines - 10}) {
    RefreshRequest req;
    req.Targets = {"j1"};
    req.LastSeq["j1"] = last;
    req.KnownJobs.emplace_back();
    RefreshResult res = q.Refresh(ample(), req);
    std::vector<std::string> want;
    for (std::int64_t seq = last + 1; seq <= lines; ++seq)
      want.push_back("m" + std::to_string(seq));
    EXPECT_THAT(eventIDs(res, "j1"), ElementsAreArray(want));
    EXPECT_EQ(res.Malformed, 0);
  }
  RecordProperty("passes", passes);
  RecordProperty("passes that met a cut file", static_cast<int>(cutPasses));
}

// The bytes this process has read through read(2) and its kin so far
// ("rchar" of /proc/self/io): a count that tells a tail read from a read of
// the whole file without timing either.
std::int64_t bytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::int64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

// A sparse file of the given size whose last bytes are `end`.
void sparseFile(const std::string& path, off_t size, const std::string& end) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  const off_t at = size - static_cast<off_t>(end.size());
  ASSERT_EQ(::ftruncate(fd, at), 0);
  ASSERT_EQ(::pwrite(fd, end.data(), end.size(), at), static_cast<ssize_t>(end.size()));
  ::close(fd);
}

// Logs and mirrors of several gigabytes: offsets past 2 and 4 GiB must
// reach the real end of the file, with nothing read before it.
TEST(HugeFileTest, TailsOfFilesPastTwoAndFourGiB) {
  const off_t GiB = off_t(1) << 30;
  const std::vector<std::pair<std::string, off_t>> sizes = {
      {"2 GiB + 5", 2 * GiB + 5}, {"4 GiB + 3", 4 * GiB + 3}, {"5 GiB", 5 * GiB}};
  for (const auto& [name, size] : sizes) {
    SCOPED_TRACE(name);
    testing::TempDir dir;
    const std::string log = dir.Join("out.log");
    sparseFile(log, size, "partial\nlast-1\nlast\n");
    const std::int64_t readBefore = bytesReadSoFar();
    LogTail tail = ReadLogTail(log, 65536, 200);
    EXPECT_FALSE(tail.Err.has_value()) << tail.Err->message();
    EXPECT_THAT(tail.Lines, ElementsAre("last-1", "last"));
    tail = ReadLogTail(log, 12, 200);
    EXPECT_THAT(tail.Lines, ElementsAre("last")) << "the cut line before it is dropped";

    const std::string mirror = dir.Join("j1.jsonl");
    sparseFile(mirror, size, "\n" + mirrorLine(41) + mirrorLine(42));
    std::int64_t malformed = 0;
    std::vector<std::int64_t> seqs;
    for (const Event& e : readJSONLTail(mirror, 0, malformed)) seqs.push_back(e.Seq);
    EXPECT_THAT(seqs, ElementsAre(41, 42));
    EXPECT_EQ(malformed, 0);
    EXPECT_LT(bytesReadSoFar() - readBefore, 4 << 20) << "read only near the ends";
  }
}

// "line00000042"
std::string numbered(std::int64_t n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "line%08lld", static_cast<long long>(n));
  return buf;
}

// A log that keeps gaining lines while its tail is read again and again,
// once bounded by bytes and once by lines: every read gives consecutive
// whole lines from the file's end (the last one may still be half written),
// within both limits, never going back. The writer waits for a read after
// every few lines, so the reads meet the file at many sizes however the two
// threads are scheduled.
TEST(GrowingFileTest, TailOfAGrowingLog) {
  testing::TempDir dir;
  const std::string path = dir.Join("out.log");
  std::ofstream(path).close();
  constexpr std::int64_t lineBytes = 13;  // "line00000042\n"
  struct Limits {
    std::int64_t bytes;
    std::int64_t lines;
  };
  // The first is reached through the byte limit, with a cut first line to
  // drop; the second through the line limit.
  const Limits limits[] = {{4096, 1000}, {65536, 50}};

  // Well past the byte limit of 4096, so the file outgrows it mid-way.
  constexpr std::int64_t lineCount = 1200;
  constexpr std::int64_t linesPerRead = 7;
  std::atomic<bool> stop{false};
  std::atomic<std::int64_t> written{0};
  std::atomic<int> reads{0};
  std::thread writer([&] {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    if (fd >= 0) {
      for (std::int64_t n = 0; n < lineCount && !stop.load(); ++n) {
        const std::string line = numbered(n) + "\n";
        if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
        written = n + 1;
        if (n % linesPerRead == 0) {
          const int seen = reads.load();
          while (reads.load() == seen && !stop.load()) std::this_thread::yield();
        }
      }
      ::close(fd);
    }
    stop = true;
  });
  StoppedOnExit stopWriter(stop, writer);

  std::int64_t lastSeen = -1;
  while (!stop.load()) {
    const Limits& lim = limits[reads.load() % 2];
    const LogTail tail = ReadLogTail(path, lim.bytes, lim.lines);
    ++reads;
    ASSERT_FALSE(tail.Err.has_value()) << tail.Err->message();
    ASSERT_LE(static_cast<std::int64_t>(tail.Lines.size()), lim.lines);
    std::int64_t bytes = -1;  // line feeds between the lines, none after the last
    for (const std::string& l : tail.Lines) bytes += static_cast<std::int64_t>(l.size()) + 1;
    ASSERT_LE(bytes, lim.bytes);
    if (tail.Lines.empty()) continue;
    // A half-written last line is a prefix of the line that follows.
    std::vector<std::string> whole = tail.Lines;
    const std::int64_t first = std::atoll(whole.front().c_str() + 4);
    const std::string expectedLast = numbered(first + static_cast<std::int64_t>(whole.size()) - 1);
    if (whole.back() != expectedLast) {
      EXPECT_EQ(expectedLast.rfind(whole.back(), 0), 0u) << whole.back();
      whole.pop_back();
    }
    for (std::size_t i = 0; i < whole.size(); ++i) {
      ASSERT_EQ(whole[i], numbered(first + static_cast<std::int64_t>(i)))
          << "read " << reads.load();
    }
    if (whole.empty()) continue;
    const std::int64_t last = first + static_cast<std::int64_t>(whole.size()) - 1;
    EXPECT_GE(last, lastSeen) << "a later read went back";
    EXPECT_LT(last, written.load() + 1);
    lastSeen = last;
  }
  stopWriter.Stop();
  const std::int64_t total = written.load();
  ASSERT_EQ(total, lineCount);
  for (const Limits& lim : limits) {
    const LogTail final = ReadLogTail(path, lim.bytes, lim.lines);
    const std::int64_t fit = std::min(lim.lines, lim.bytes / lineBytes);
    ASSERT_EQ(static_cast<std::int64_t>(final.Lines.size()), fit);
    EXPECT_EQ(final.Lines.front(), numbered(total - fit));
    EXPECT_EQ(final.Lines.back(), numbered(total - 1));
  }
  EXPECT_GE(reads.load(), lineCount / linesPerRead);
  RecordProperty("reads", reads.load());
  RecordProperty("lines written", static_cast<int>(total));
}

}  // namespace
}  // namespace orvik::monitor
