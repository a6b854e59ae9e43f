// The refresh chain against a job service writing at full speed in another
// process, which now and then holds an exclusive transaction longer than the
// busy time-out: every event of the charted jobs must reach the model
// exactly once and in order, passes shut out by a hold must come back stale
// and the chain recover, and no pass may hang.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "fixtures/assert_ok.h"
#include "fixtures/state_home.h"
#include "monitor/model/commands.h"
#include "monitor/model/update.h"
#include "monitor/sources/querier.h"
#include "support/process.h"

extern char** environ;

namespace orvik::monitor {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using testing::JournalMode;
using testing::StateHome;

// How long the writer runs in each journal mode. Long enough for a few lock
// holds and many passes on either side of each.
constexpr milliseconds writeFor = 8s;
// Writing time between two exclusive holds.
constexpr milliseconds lockEvery = 2s;
// Beyond the busy time-out, so that a pass meeting the hold has to give up.
constexpr milliseconds lockBeyondBusy = 500ms;
// No pass may take longer than this, whatever the writer does.
constexpr auto hangBound = 5s;
// Passes allowed to catch up with the backlog once the writer has stopped.
constexpr int catchUpPasses = 40;

// The charted jobs are the selected one (newest update, so first in the
// list) and two pinned ones; the fourth is written but never charted.
const std::vector<std::string> targetJobs = {"job-a", "job-b", "job-c"};
const std::string otherJob = "job-d";

// The writer in its own process, killed if a test ends before it does.
class ForkedWriter {
 public:
  ForkedWriter(const std::vector<std::string>& argv, const std::string& outPath,
               const std::string& errPath)
      : outPath_(outPath), errPath_(errPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ForkedWriter() {
    if (pid_ > 0 && !exit_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ForkedWriter(const ForkedWriter&) = delete;
  ForkedWriter& operator=(const ForkedWriter&) = delete;

  bool started() const { return pid_ > 0; }
  // The exit code once it has ended (-1 for a signal), nullopt while it runs.
  std::optional<int> poll() {
    if (exit_ || pid_ <= 0) return exit_;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exit_;
  }
  std::string out() const { return slurp(outPath_); }
  std::string err() const { return slurp(errPath_); }

 private:
  static std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  pid_t pid_ = -1;
  std::optional<int> exit_;
  std::string outPath_;
  std::string errPath_;
};

struct WriterReport {
  std::map<std::string, std::int64_t> lastSeq;
  std::int64_t transactions = 0;
  std::int64_t locks = 0;
};

WriterReport parseReport(const std::string& out) {
  WriterReport r;
  std::istringstream in(out);
  std::string word;
  while (in >> word) {
    if (word == "job") {
      std::string id;
      std::int64_t seq = 0;
      in >> id >> seq;
      r.lastSeq[id] = seq;
    } else if (word == "stats") {
      in >> r.transactions >> r.locks;
    }
  }
  return r;
}

// What the database holds for a job, read after the writer has stopped.
struct Stored {
  std::int64_t count = 0;
  std::int64_t maxSeq = 0;
};

Stored stored(const std::string& dbPath, const std::string& job) {
  SQLite::Database db(dbPath, SQLite::OPEN_READONLY);
  SQLite::Statement st(db, "SELECT count(*), coalesce(max(seq), 0) FROM events WHERE job_id = ?");
  st.bind(1, job);
  st.executeStep();
  return {st.getColumn(0).getInt64(), st.getColumn(1).getInt64()};
}

// What the passes did, counted before the model trims anything.
struct Tally {
  int passes = 0;
  int stale = 0;
  int staleWhileWriting = 0;
  int fallback = 0;
  int warnings = 0;
  std::int64_t receivedWhileWriting = 0;
  steady_clock::duration slowest{};
  // Every event seq each target received, in the order applied.
  std::map<std::string, std::vector<std::int64_t>> received;
  // Passes whose events, points and LastSeq of a job did not agree.
  int inconsistent = 0;
  bool lastStale = false;
  bool lastFallback = false;
};

// The first place where got differs from 1, 2, ..., want; empty when equal.
std::string firstGap(const std::vector<std::int64_t>& got, std::int64_t want) {
  for (std::size_t i = 0; i < got.size(); ++i) {
    const auto expected = static_cast<std::int64_t>(i) + 1;
    if (got[i] != expected) {
      return "position " + std::to_string(i) + " holds seq " + std::to_string(got[i]) +
             ", expected " + std::to_string(expected);
    }
  }
  if (static_cast<std::int64_t>(got.size()) != want) {
    return "received " + std::to_string(got.size()) + " events, expected " + std::to_string(want);
  }
  return "";
}

// The seqs of a list of events or points.
std::int64_t seqOf(const Event& e) {
  return e.Seq;
}
std::int64_t seqOf(const Point& p) {
  return p.Seq();
}
template <class T>
std::vector<std::int64_t> seqsOf(const std::vector<T>& items) {
  std::vector<std::int64_t> out;
  out.reserve(items.size());
  for (const T& x : items) out.push_back(seqOf(x));
  return out;
}

// n..last: what a list capped at `cap` must hold after `last` events.
std::vector<std::int64_t> contiguousTail(std::int64_t last, std::int64_t cap) {
  std::vector<std::int64_t> out;
  for (std::int64_t s = std::max<std::int64_t>(1, last - cap + 1); s <= last; ++s) {
    out.push_back(s);
  }
  return out;
}

class StressTest : public ::testing::TestWithParam<JournalMode> {
 protected:
  void SetUp() override {
    ORVIK_ASSERT_OK(home_.CreateJobsDB(GetParam()));
    std::vector<testing::JobRow> jobs;
    int minute = 50;
    for (const std::string& id : targetJobs) {
      testing::JobRow j = testing::MakeJob(id, "running");
      j.updated_at = "2024-01-01T10:" + std::to_string(minute--) + ":00Z";
      jobs.push_back(j);
    }
    jobs.push_back(testing::MakeJob(otherJob, "running"));
    ORVIK_ASSERT_OK(home_.AddJobs(jobs));
    q_ = NewQuerier(home_.config());
    m_ = New(home_.config(), q_);
  }
  void TearDown() override { q_->Close(); }

  // Runs the model's pending refresh command on a task of its own, the way
  // the runtime does, records what the pass brought and applies it. Returns
  // the command that follows (the timer).
  Cmd pass(const Cmd& refresh, bool writing) {
    EXPECT_EQ(refresh.kind(), Cmd::Kind::Task);
    const auto start = steady_clock::now();
    auto task = std::async(std::launch::async, [&refresh] { return refresh.RunNow(); });
    if (task.wait_for(hangBound) != std::future_status::ready) {
      ADD_FAILURE() << "a pass took longer than " << hangBound.count() << " s";
    }
    std::optional<Msg> msg = task.get();
    tally_.slowest = std::max(tally_.slowest, steady_clock::now() - start);
    const auto* done = msg ? std::get_if<refreshMsg>(&*msg) : nullptr;
    if (done == nullptr) {
      ADD_FAILURE() << "the refresh command delivered no refreshMsg";
      return Cmd{};
    }
    const RefreshResult& res = done->Result;
    ++tally_.passes;
    tally_.stale += res.Stale ? 1 : 0;
    tally_.staleWhileWriting += res.Stale && writing ? 1 : 0;
    tally_.fallback += res.Fallback ? 1 : 0;
    tally_.warnings += static_cast<int>(res.Warnings);
    tally_.lastStale = res.Stale;
    tally_.lastFallback = res.Fallback;
    if (done->Gen == m_.gen) record(res, writing);
    auto [next, cmd] = Update(std::move(m_), std::move(*msg));
    m_ = std::move(next);
    return cmd;
  }

  // A pass keeps only the newest EventLimit events of a job but every
  // point, and each written event carries one loss value: the loss points
  // tell exactly which events a pass read.
  void record(const RefreshResult& res, bool writing) {
    for (const auto& [key, points] : res.Points) {
      if (key.Metric != "loss" || points.empty()) continue;
      const std::vector<std::int64_t> seqs = seqsOf(points);
      auto& got = tally_.received[key.JobID];
      got.insert(got.end(), seqs.begin(), seqs.end());
      if (writing) tally_.receivedWhileWriting += static_cast<std::int64_t>(seqs.size());
      // The events are the newest of the points' events, LastSeq the last.
      const auto kept =
          std::min<std::size_t>(seqs.size(), static_cast<std::size_t>(m_.cfg.EventLimit));
      const std::vector<std::int64_t> newest(seqs.end() - static_cast<std::ptrdiff_t>(kept),
                                             seqs.end());
      auto events = res.Events.find(key.JobID);
      auto last = res.LastSeq.find(key.JobID);
      const bool consistent = events != res.Events.end() && seqsOf(events->second) == newest &&
                              last != res.LastSeq.end() && last->second == seqs.back();
      if (!consistent) ++tally_.inconsistent;
    }
    for (const auto& [job, events] : res.Events) {
      if (!res.Points.contains(SeriesKey{job, "loss"})) ++tally_.inconsistent;
    }
  }

  // The timer fires at once: the next pass, as Update starts it.
  Cmd tick() {
    auto [next, cmd] = Update(std::move(m_), Msg(tickMsg{}));
    m_ = std::move(next);
    return cmd;
  }

  bool caughtUp(const WriterReport& report) const {
    for (const std::string& job : targetJobs) {
      auto it = m_.lastSeq.find(job);
      if (it == m_.lastSeq.end() || it->second != report.lastSeq.at(job)) return false;
    }
    return true;
  }

  testing::TempDir dir_{"orvik-stress"};
  StateHome home_{dir_.path()};
  std::shared_ptr<Querier> q_;
  Model m_;
  Tally tally_;
};

TEST_P(StressTest, EveryWrittenEventArrivesOnceAndInOrder) {
  const Config& cfg = home_.config();
  const milliseconds lockHold(cfg.DBBusyTimeoutMS + lockBeyondBusy.count());
  ASSERT_GT(lockHold, std::chrono::duration_cast<milliseconds>(cfg.QueryTimeout));

  // The first pass knows no jobs yet; the selection is the first job, and
  // pinning the next two widens the targets (and moves to a new generation).
  Cmd timer = pass(refreshCmd(m_), false);
  ASSERT_EQ(m_.jobs.size(), targetJobs.size() + 1);
  ASSERT_EQ(m_.selectedJobID(), targetJobs[0]);
  m_.pinned[targetJobs[1]] = true;
  m_.pinned[targetJobs[2]] = true;
  m_.bumpGen();
  ASSERT_EQ(loadTargets(m_), targetJobs);

  std::vector<std::string> argv = {testing::BuiltProgram("orvik-stress-writer"), home_.dbPath(),
                                   std::to_string(writeFor.count()),
                                   std::to_string(lockEvery.count()),
                                   std::to_string(lockHold.count())};
  argv.insert(argv.end(), targetJobs.begin(), targetJobs.end());
  argv.push_back(otherJob);
  ForkedWriter writer(argv, dir_.Join("writer.out"), dir_.Join("writer.err"));
  ASSERT_TRUE(writer.started()) << "cannot start " << argv[0];

  // The chain as the runtime runs it, with the real interval between passes.
  Cmd next = tick();
  std::optional<int> exit;
  while (!(exit = writer.poll())) {
    timer = pass(next, true);
    // A pass that left a backlog is followed by the next pass at once.
    if (timer.kind() == Cmd::Kind::Task) {
      next = timer;
      continue;
    }
    ASSERT_EQ(timer.kind(), Cmd::Kind::Tick);
    EXPECT_EQ(timer.delay(), cfg.RefreshRunning);
    std::this_thread::sleep_for(timer.delay());
    next = tick();
  }
  ASSERT_EQ(*exit, 0) << writer.err();
  const WriterReport report = parseReport(writer.out());
  ASSERT_EQ(report.lastSeq.size(), targetJobs.size() + 1) << writer.out();

  for (int i = 0;
       i < catchUpPasses && !(caughtUp(report) && !tally_.lastStale && !tally_.lastFallback); ++i) {
    timer = pass(next, false);
    next = timer.kind() == Cmd::Kind::Task ? timer : tick();
  }

  std::int64_t written = 0;
  std::int64_t received = 0;
  for (const std::string& job : targetJobs) {
    SCOPED_TRACE(job);
    const std::int64_t last = report.lastSeq.at(job);
    const Stored db = stored(home_.dbPath(), job);
    EXPECT_EQ(db.count, last) << "the writer's report and the database disagree";
    EXPECT_EQ(db.maxSeq, last);
    written += last;
    received += static_cast<std::int64_t>(tally_.received[job].size());

    EXPECT_EQ(firstGap(tally_.received[job], last), "");
    EXPECT_EQ(m_.lastSeq[job], last);
    EXPECT_EQ(seqsOf(m_.events[job]), contiguousTail(last, cfg.EventLimit));
    EXPECT_EQ(seqsOf(m_.points[SeriesKey{job, "loss"}].Points()),
              contiguousTail(last, cfg.SeriesCap));
  }
  // Counted once each, whatever the holds did to the passes in between. The
  // charted jobs may have been caught up by a pass that ran before the
  // writer's last commit to the other job; one more pass sees every commit.
  timer = pass(next, false);
  for (const JobSummary& job : m_.jobs) {
    SCOPED_TRACE(job.JobID);
    EXPECT_TRUE(job.EventCountKnown);
    EXPECT_EQ(job.EventCount, stored(home_.dbPath(), job.JobID).count);
  }
  EXPECT_FALSE(m_.lastSeq.contains(otherJob)) << "a job nobody charts was read";
  EXPECT_FALSE(tally_.received.contains(otherJob));
  EXPECT_EQ(tally_.inconsistent, 0);

  // In rollback-journal mode each hold outlasts the busy time-out, so passes
  // meeting it are stale; in WAL mode a hold keeps no reader out. Either way
  // the chain went on and the last pass read the database again. Nothing the
  // writer does, its holds or its close at the end, may send a pass to the
  // mirrors: the monitor keeps its shared lock throughout, so the writer
  // closing never checkpoints and removes the log under a pass.
  EXPECT_GE(report.locks, 1);
  if (GetParam() == JournalMode::Rollback) {
    EXPECT_GE(tally_.staleWhileWriting, 1);
  }
  EXPECT_EQ(tally_.fallback, 0) << "a busy or closing writer must never send a pass to the mirrors";
  EXPECT_GT(tally_.receivedWhileWriting, 0) << "the passes only caught up once the writer stopped";
  EXPECT_FALSE(tally_.lastStale);
  EXPECT_FALSE(m_.staleSince.has_value());
  EXPECT_EQ(m_.mode, "sqlite");
  EXPECT_EQ(tally_.warnings, 0);
  EXPECT_EQ(m_.jobs.size(), targetJobs.size() + 1);

  const std::string mode = GetParam() == JournalMode::WAL ? "WAL" : "rollback";
  RecordProperty("passes", tally_.passes);
  RecordProperty("stale", tally_.stale);
  std::cout << "[stress " << mode << "] writer: " << report.transactions << " transactions, "
            << report.locks << " exclusive holds of " << lockHold.count() << " ms, "
            << written + report.lastSeq.at(otherJob) << " events (" << written
            << " to charted jobs); passes: " << tally_.passes << " (" << tally_.stale << " stale, "
            << tally_.staleWhileWriting << " of them while writing, " << tally_.fallback
            << " fallback), slowest "
            << std::chrono::duration_cast<milliseconds>(tally_.slowest).count()
            << " ms; events received: " << received << " (" << tally_.receivedWhileWriting
            << " while writing)\n";
}

INSTANTIATE_TEST_SUITE_P(Modes, StressTest,
                         ::testing::Values(JournalMode::Rollback, JournalMode::WAL),
                         [](const auto& info) {
                           return info.param == JournalMode::WAL ? "WAL" : "Rollback";
                         });

}  // namespace
}  // namespace orvik::monitor
