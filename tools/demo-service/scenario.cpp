/*
 * Drives the demo's jobs through their lives and writes every change through the StateWriter. The
 * constructor builds the starting jobs, remotes and shadows from the seed. WriteSnapshot replays
 * each job's history up to the snapshot time. Repeated Advance calls then step running training
 * jobs, finish them, start the next queued job and top the queue back up. All randomness comes
 * from the single rng_, so the order of calls fixes the output, and AddHungJob must precede
 * WriteSnapshot for its history to be written.
 */
#include "scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "catalog.h"
#include "training.h"

namespace orvik::demo {

namespace {

// Moves one step's events onto the batch and adds its log text, so a run of steps reaches the
// writer in one flush.
void append(std::vector<DemoEvent>& events, std::string& out, std::string& err, StepOutput&& step) {
  for (DemoEvent& e : step.events) events.push_back(std::move(e));
  out += step.stdoutText;
  err += step.stderrText;
}

// Inverse of Timestamp for the texts this program writes.
Millis parseTimestampMillis(const std::string& text, Millis fallback) {
  // timegm reads the fields as UTC, matching the trailing Z; text that does not fill all seven
  // fields, an empty string included, gives fallback.
  std::tm tm{};
  int millis = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                  &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &millis) != 7) {
    return fallback;
  }
  // struct tm counts years from 1900 and months from 0.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return static_cast<Millis>(::timegm(&tm)) * 1000 + millis;
}

}  // namespace

DemoScenario::DemoScenario(StateWriter& writer, std::uint64_t seed, Millis now)
    : writer_(writer), rng_(seed), snapshotAt_(now), lastAdvance_(now) {
  DemoWorld world = BuildCatalog(rng_, now);
  jobs_ = std::move(world.jobs);
  remotes_ = std::move(world.remotes);
  shadows_ = std::move(world.shadows);
}

void DemoScenario::AddHungJob(Millis quiet) {
  jobs_.push_back(HungJob(rng_, snapshotAt_, quiet));
}

Status DemoScenario::WriteSnapshot() {
  for (DemoJob& job : jobs_) {
    Status s = writeHistory(job);
    if (!s) return s;
    s = writer_.SaveJob(job);
    if (!s) return s;
  }
  return writer_.SaveRemote(remotes_, shadows_);
}

// Replays a job's life from its start to where the catalog put it, spreading
// the steps evenly over the time it has been running.
Status DemoScenario::writeHistory(DemoJob& job) {
  std::vector<DemoEvent> events;
  std::string out;
  std::string err;
  // Log files exist from submission on, empty until the job writes.
  if (job.startedAt.empty()) return flush(job, events, out, err);

  // Unparsable times fall back to the snapshot time; later rules override earlier ones, so a hung
  // job ends at hungAt + 1000 whatever else is set.
  const Millis start = parseTimestampMillis(job.startedAt, snapshotAt_);
  Millis end = snapshotAt_;
  if (!job.endedAt.empty()) end = parseTimestampMillis(job.endedAt, snapshotAt_);
  if (job.status == "orphaned") end = parseTimestampMillis(job.updatedAt, snapshotAt_);
  if (job.hungAt != 0) end = job.hungAt + 1000;  // the last step lands on hungAt

  append(events, out, err, StartOutput(job, start));
  if (job.training) {
    TrainingPlan& plan = *job.training;
    const std::int64_t reached = plan.step;
    // The catalog's step is only the target: the plan is rewound to 0 and stepped forward reached
    // times, drawing from rng_ as it goes.
    plan.step = 0;
    const Millis first = start + 1000;
    // Spreads the steps from first to end - 1000, at least one millisecond apart: start 0, end
    // 61000 and reached 60 give span 59000, so step i lands at 1000 + 59000 * i / 60 and step 60
    // at 60000; for a hung job that last instant is hungAt.
    const Millis span = std::max<Millis>(end - 1000 - first, reached);
    for (std::int64_t i = 1; i <= reached; ++i) {
      const Millis at = first + span * i / std::max<std::int64_t>(reached, 1);
      StepOutput step = TrainingStep(plan, rng_, at);
      const bool failed = step.failed;
      append(events, out, err, std::move(step));
      if (failed) break;
    }
  }
  // Only terminal statuses get an end record; running, queued and orphaned histories stop after
  // their steps.
  if (job.status == "completed" || job.status == "cancelled" || job.status == "failed") {
    if (job.status == "cancelled") err += "received SIGTERM: stopping after the current batch\n";
    append(events, out, err, EndOutput(job, job.status, end));
  }
  Status s = flush(job, events, out, err);
  if (!s) return s;
  // The logs were last written with the last line of this history: a hung
  // job's with its last step.
  const Millis lastLine = std::min(job.hungAt != 0 ? job.hungAt : end, snapshotAt_);
  for (const std::string* log : {&job.stdoutPath, &job.stderrPath}) {
    if (log->empty()) continue;
    if (s = writer_.SetWritten(*log, lastLine); !s) return s;
  }
  return s;
}

// Events go first: AppendEvents numbers them and mirrors them to the events file before the stdout
// and stderr text is appended.
Status DemoScenario::flush(DemoJob& job, const std::vector<DemoEvent>& events,
                           const std::string& out, const std::string& err) {
  Status s = writer_.AppendEvents(job, events);
  if (!s) return s;
  s = writer_.AppendFile(job.stdoutPath, out);
  if (!s) return s;
  return writer_.AppendFile(job.stderrPath, err);
}

Status DemoScenario::Advance(Millis now, double steps) {
  const Millis from = lastAdvance_;
  lastAdvance_ = now;
  bool someoneFinished = false;
  // Index loop: finishing a job can submit new ones to jobs_.
  for (size_t j = 0; j < jobs_.size(); ++j) {
    if (jobs_[j].status != "running" || !jobs_[j].training || jobs_[j].hungAt != 0) continue;
    // Fractional steps accumulate per job: 0.4 steps per call gives 0, 0, then one step with 0.2
    // left over.
    double& carry = carry_[jobs_[j].id];
    carry += steps;
    const auto n = static_cast<std::int64_t>(std::floor(carry));
    if (n <= 0) continue;
    carry -= static_cast<double>(n);

    DemoJob& job = jobs_[j];
    std::vector<DemoEvent> events;
    std::string out;
    std::string err;
    std::string ending;
    // Steps land evenly in (from, now]: n 3, from 0 and now 300 give 100, 200 and 300; the loop
    // stops at the first step that fails or finishes, dropping the rest of n.
    for (std::int64_t i = 1; i <= n && ending.empty(); ++i) {
      const Millis at = from + (now - from) * i / n;
      StepOutput step = TrainingStep(*job.training, rng_, at);
      if (step.failed) ending = "failed";
      // Checked after failed, so a step that reports both counts as completed.
      if (step.finished) ending = "completed";
      append(events, out, err, std::move(step));
    }
    Status s = flush(job, events, out, err);
    if (!s) return s;
    if (!ending.empty()) {
      s = finish(job, ending, ending == "failed" ? 1 : 0, now);
      if (!s) return s;
      someoneFinished = true;
    }
  }
  // Starts one queued job per call, however many jobs finished in it.
  if (someoneFinished) return startNextQueued(now);
  return Status();
}

Status DemoScenario::finish(DemoJob& job, const std::string& status, std::int64_t exitCode,
                            Millis at) {
  job.status = status;
  job.exitCode = exitCode;
  job.endedAt = Timestamp(at);
  job.updatedAt = job.endedAt;
  // Drops the job's leftover fraction so it cannot carry into anything later.
  carry_.erase(job.id);
  std::vector<DemoEvent> events;
  std::string out;
  std::string err;
  append(events, out, err, EndOutput(job, status, at));
  Status s = flush(job, events, out, err);
  if (!s) return s;
  return writer_.SaveJob(job);
}

// Starts the longest-waiting queued job, so it moves to the top of the job
// list, and keeps two jobs waiting behind it.
Status DemoScenario::startNextQueued(Millis at) {
  auto queued = [](const DemoJob& j) { return j.status == "queued"; };
  auto next = std::find_if(jobs_.begin(), jobs_.end(), queued);
  if (next != jobs_.end()) {
    DemoJob& job = *next;
    job.status = "running";
    job.startedAt = Timestamp(at);
    job.updatedAt = job.startedAt;
    job.pid = rng_.Between(20000, 90000);
    // The worker pid is always the job pid plus 3.
    job.workerPid = *job.pid + 3;
    std::vector<DemoEvent> events;
    std::string out;
    std::string err;
    append(events, out, err, StartOutput(job, at));
    Status s = flush(job, events, out, err);
    if (!s) return s;
    s = writer_.SaveJob(job);
    if (!s) return s;
  }
  // Submits jobs with the next serial until two are queued; the empty flush creates each new job's
  // log files, since AppendFile opens them for appending even with no text.
  while (std::count_if(jobs_.begin(), jobs_.end(), queued) < 2) {
    DemoJob job = SubmitJob(rng_, ++submitted_, at);
    Status s = flush(job, {}, "", "");
    if (!s) return s;
    s = writer_.SaveJob(job);
    if (!s) return s;
    jobs_.push_back(std::move(job));
  }
  return Status();
}

}  // namespace orvik::demo
