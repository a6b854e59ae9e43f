#include "monitor/sources/event_counts.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <limits>
#include <tuple>

#include "monitor/sources/queries.h"

namespace orvik::monitor {

namespace {

// Below every seq, so that "above" it counts every row that has one.
constexpr std::int64_t beforeAllSeq = std::numeric_limits<std::int64_t>::min();

struct SeqBounds {
  bool hasRows = false;
  std::int64_t minSeq = 0;
  std::int64_t maxSeq = 0;
};

SeqBounds readBounds(ReadOnlyDB& db, const std::string& jobID) {
  SQLite::Statement& st = db.Prepared(seqBoundsSQL);
  st.bind(1, jobID);
  SeqBounds b;
  if (st.executeStep() && !st.getColumn(0).isNull()) {
    b.hasRows = true;
    b.minSeq = st.getColumn(0).getInt64();
    b.maxSeq = st.getColumn(1).getInt64();
  }
  st.reset();
  return b;
}

// a + b for b >= 0, held at the largest int64.
std::int64_t addSaturated(std::int64_t a, std::int64_t b) {
  return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max()
                                                          : a + b;
}

}  // namespace

Status EventCounter::Count(ReadOnlyDB& db, std::vector<JobSummary>& jobs, Clock::time_point now,
                           const AppendedRows& appendedRows) {
  ++pass_;
  if (db.Identity() != file_) {
    // Another file under the same name: nothing counted in the old one says
    // anything about this one.
    kept_.clear();
    countedUpTo_.reset();
    file_ = db.Identity();
  }
  // Only the jobs that rows were appended to since the last pass that
  // counted are caught up: a steady pass costs a probe or two, not one per
  // listed job.
  const AppendedJobs appended = appendedJobs(appendedRows);
  countedUpTo_.reset();  // set again only once every count below is taken
  for (const JobSummary& job : jobs) {
    if (job.Shadow) continue;
    Kept& k = kept_[job.JobID];
    if (k.pass == pass_) continue;  // listed twice: counted once
    k.pass = pass_;
    if (k.known || k.scanning) {
      const auto it = appended.all ? appended.jobs.end() : appended.jobs.find(job.JobID);
      const bool grew = appended.all || it != appended.jobs.end();
      const Appended* what = it == appended.jobs.end() ? nullptr : &it->second;
      if (Status s = catchUp(db, job.JobID, k, now, grew, what); !s) return s;
    }
  }
  countedUpTo_ = appendedRows.newest;
  // A job that left the list may come back with other events under the
  // same id; it is counted again from scratch then.
  std::erase_if(kept_, [this](const auto& entry) { return entry.second.pass != pass_; });

  // Counts that are unknown or doubted: at least one step per pass, so that
  // a recount ends whatever the budget.
  if (Status s = recountWhile(
          db, now, true,
          [this](std::chrono::nanoseconds spent) { return spent < options_.recountBudget; });
      !s) {
    return s;
  }
  // Periodic checks: only from what the passing time has earned.
  if (lastPass_ && now > *lastPass_) {
    const auto earned = std::chrono::duration_cast<std::chrono::nanoseconds>(
        (now - *lastPass_) * options_.reverifyShare);
    reverifyCredit_ =
        std::min<std::chrono::nanoseconds>(reverifyCredit_ + earned, options_.recountBudget);
  }
  lastPass_ = now;
  if (reverifyCredit_ > std::chrono::nanoseconds::zero()) {
    const std::chrono::nanoseconds credit = reverifyCredit_;
    Status s = recountWhile(db, now, false, [&](std::chrono::nanoseconds spent) {
      reverifyCredit_ = credit - spent;
      return reverifyCredit_ > std::chrono::nanoseconds::zero();
    });
    if (!s) return s;
  }

  for (JobSummary& job : jobs) {
    if (job.Shadow) continue;
    const Kept& k = kept_.at(job.JobID);
    job.EventCountKnown = k.known;
    job.EventCount = k.known ? k.count : 0;
  }
  return Status();
}

EventCounter::AppendedJobs EventCounter::appendedJobs(const AppendedRows& appended) const {
  AppendedJobs out;
  if (!appended.Since(countedUpTo_)) {
    out.all = true;
    return out;
  }
  for (const auto& [jobID, rows] : appended.byJob) {
    Appended& a = out.jobs[jobID];
    a.rows = static_cast<std::int64_t>(rows.size());
    for (const AppendedRow& row : rows) {
      if (!row.seq) {
        a.integerSeqs = false;
        break;
      }
      a.minSeq = &row == &rows.front() ? *row.seq : std::min(a.minSeq, *row.seq);
      a.maxSeq = &row == &rows.front() ? *row.seq : std::max(a.maxSeq, *row.seq);
    }
  }
  return out;
}

Status EventCounter::catchUp(ReadOnlyDB& db, const std::string& jobID, Kept& k,
                             Clock::time_point now, bool grew, const Appended* appended) {
  if (k.known && appended != nullptr && appended->integerSeqs &&
      (!k.hasRows || appended->minSeq > k.maxSeq)) {
    // Every appended row lies above every seq counted, so they are exactly
    // the rows the count above would find: no need to look again.
    k.count += appended->rows;
    k.maxSeq = appended->maxSeq;
    k.hasRows = true;
  } else if (k.known && grew) {
    SQLite::Statement& st = db.Prepared(countAboveSQL);
    st.bind(1, jobID);
    st.bind(2, static_cast<int64_t>(k.hasRows ? k.maxSeq : beforeAllSeq));
    if (st.executeStep() && st.getColumn(0).getInt64() > 0) {
      k.count += st.getColumn(0).getInt64();
      k.maxSeq = st.getColumn(1).getInt64();
      k.hasRows = true;
    }
    st.reset();
  }
  if (!k.hasRows || now - k.boundsAt < options_.signalEvery) return Status();
  // Appends only ever add rows above the highest seq counted. A lowest seq
  // that moved, or a highest one below what was counted, means rows were
  // deleted or replaced: the job is counted again, from the start.
  const SeqBounds b = readBounds(db, jobID);
  k.boundsAt = now;
  if (!b.hasRows || b.minSeq != k.minSeq || b.maxSeq < k.maxSeq) {
    if (!k.suspect) k.scanning = false;
    k.suspect = true;
  }
  if (b.hasRows) k.minSeq = b.minSeq;
  return Status();
}

Status EventCounter::recountStep(ReadOnlyDB& db, const std::string& jobID, Kept& k,
                                 Clock::time_point now) {
  // Where this snapshot's rows end: the scan is done in the snapshot whose
  // highest seq it reaches.
  const SeqBounds b = readBounds(db, jobID);
  if (!k.scanning) {
    k.scanning = true;
    k.cursor = b.hasRows ? b.minSeq - (b.minSeq > beforeAllSeq ? 1 : 0) : beforeAllSeq;
    k.scanned = 0;
    k.span = options_.chunkRows;
  }
  if (b.hasRows && k.cursor < b.maxSeq) {
    // A plain range count is the cheapest count there is, about twice as
    // fast as counting a LIMITed scan; the range is sized from the last one
    // to hold about chunkRows rows.
    const std::int64_t hi = std::min(addSaturated(k.cursor, k.span), b.maxSeq);
    SQLite::Statement& st = db.Prepared(countRangeSQL);
    st.bind(1, jobID);
    st.bind(2, static_cast<int64_t>(k.cursor));
    st.bind(3, static_cast<int64_t>(hi));
    std::int64_t rows = 0;
    if (st.executeStep()) rows = st.getColumn(0).getInt64();
    st.reset();
    k.span = nextSpan(hi - k.cursor, rows, k.span);
    k.scanned += rows;
    k.cursor = hi;
    if (k.cursor < b.maxSeq) return Status();
  }

  // Everything up to the cursor is counted and nothing lies above it.
  SQLite::Statement& nulls = db.Prepared(countNullSeqSQL);
  nulls.bind(1, jobID);
  std::int64_t nullRows = 0;
  if (nulls.executeStep()) nullRows = nulls.getColumn(0).getInt64();
  nulls.reset();
  k.count = k.scanned + nullRows;
  k.hasRows = b.hasRows;
  k.maxSeq = b.hasRows ? b.maxSeq : 0;
  k.minSeq = b.minSeq;
  k.boundsAt = now;
  k.known = true;
  k.suspect = false;
  k.scanning = false;
  k.verifiedAt = now;
  return Status();
}

std::int64_t EventCounter::nextSpan(std::int64_t width, std::int64_t rows,
                                    std::int64_t span) const {
  constexpr std::int64_t widest = std::numeric_limits<std::int64_t>::max() / 4;
  // An empty range says little about the density: widen it quickly, so a
  // sparse or gapped history is crossed in a few steps.
  if (rows == 0) return std::min(widest, span > widest / 16 ? widest : span * 16);
  const double next = static_cast<double>(width) * static_cast<double>(options_.chunkRows) /
                      static_cast<double>(rows);
  return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::min(next, double(widest))), 1,
                                  widest);
}

Status EventCounter::recountWhile(ReadOnlyDB& db, Clock::time_point now, bool urgentOnes,
                                  const std::function<bool(std::chrono::nanoseconds)>& goOn) {
  const std::chrono::nanoseconds start = options_.cpuTime();
  for (;;) {
    auto* entry = nextRecount(now, urgentOnes);
    if (entry == nullptr) return Status();
    if (Status s = recountStep(db, entry->first, entry->second, now); !s) return s;
    if (!goOn(options_.cpuTime() - start)) return Status();
  }
}

std::pair<const std::string, EventCounter::Kept>* EventCounter::nextRecount(Clock::time_point now,
                                                                            bool urgentOnes) {
  // A scan under way first, then counts a signal doubts, then counts never
  // taken, then the longest unverified.
  auto rank = [&](const Kept& k) {
    return std::make_tuple(!k.scanning, !k.suspect, k.known, k.verifiedAt);
  };
  std::pair<const std::string, Kept>* best = nullptr;
  for (auto& entry : kept_) {
    const Kept& k = entry.second;
    const bool due =
        urgentOnes ? urgent(k)
                   : !urgent(k) && (k.scanning || now - k.verifiedAt >= options_.reverifyAfter);
    if (!due) continue;
    if (best == nullptr || rank(k) < rank(best->second)) best = &entry;
  }
  return best;
}

}  // namespace orvik::monitor
