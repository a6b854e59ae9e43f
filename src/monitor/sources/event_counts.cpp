#include "monitor/sources/event_counts.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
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

}  // namespace

Status EventCounter::Count(ReadOnlyDB& db, std::vector<JobSummary>& jobs, Clock::time_point now) {
  ++pass_;
  if (db.Identity() != file_) {
    // Another file under the same name: nothing counted in the old one says
    // anything about this one.
    kept_.clear();
    countedUpTo_.reset();
    file_ = db.Identity();
  }
  // Nothing appended since the last pass that counted: the incremental
  // counts are skipped, and a steady pass costs one probe, not one per job.
  const std::optional<std::int64_t> newest = newestRowid(db);
  const bool appended = !newest || !countedUpTo_ || *newest != *countedUpTo_;
  countedUpTo_.reset();  // set again only once every count below is taken
  for (const JobSummary& job : jobs) {
    if (job.Shadow) continue;
    Kept& k = kept_[job.JobID];
    if (k.pass == pass_) continue;  // listed twice: counted once
    k.pass = pass_;
    if (k.known || k.scanning) {
      if (Status s = catchUp(db, job.JobID, k, now, appended); !s) return s;
    }
  }
  countedUpTo_ = newest;
  // A job that left the list may come back with other events under the
  // same id; it is counted again from scratch then.
  std::erase_if(kept_, [this](const auto& entry) { return entry.second.pass != pass_; });

  // At least one step per pass, so that a recount ends whatever the budget.
  const auto until = Clock::now() + options_.recountBudget;
  do {
    auto* entry = nextRecount(now);
    if (entry == nullptr) break;
    if (Status s = recountStep(db, entry->first, entry->second, now); !s) return s;
  } while (Clock::now() < until);

  for (JobSummary& job : jobs) {
    if (job.Shadow) continue;
    const Kept& k = kept_.at(job.JobID);
    job.EventCountKnown = k.known;
    job.EventCount = k.known ? k.count : 0;
  }
  return Status();
}

std::optional<std::int64_t> EventCounter::newestRowid(ReadOnlyDB& db) {
  try {
    SQLite::Statement& st = db.Prepared(newestRowidSQL);
    std::optional<std::int64_t> newest;
    if (st.executeStep()) newest = st.getColumn(0).getInt64();
    st.reset();
    return newest;
  } catch (const SQLite::Exception&) {
    // A table without rowids, or a view: every job is caught up instead.
    return std::nullopt;
  }
}

Status EventCounter::catchUp(ReadOnlyDB& db, const std::string& jobID, Kept& k,
                             Clock::time_point now, bool appended) {
  if (k.known && appended) {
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
  if (!k.scanning) {
    k.scanning = true;
    k.cursor = beforeAllSeq;
    k.scanned = 0;
  }
  SQLite::Statement& st = db.Prepared(countChunkSQL);
  st.bind(1, jobID);
  st.bind(2, static_cast<int64_t>(k.cursor));
  st.bind(3, static_cast<int64_t>(options_.chunkRows));
  std::int64_t rows = 0;
  std::int64_t last = k.cursor;
  if (st.executeStep()) {
    rows = st.getColumn(0).getInt64();
    if (rows > 0) last = st.getColumn(1).getInt64();
  }
  st.reset();
  k.scanned += rows;
  k.cursor = last;
  if (rows >= options_.chunkRows) return Status();

  // The scan reached the end in this pass's snapshot: everything up to the
  // cursor is counted and nothing lies above it.
  SQLite::Statement& nulls = db.Prepared(countNullSeqSQL);
  nulls.bind(1, jobID);
  std::int64_t nullRows = 0;
  if (nulls.executeStep()) nullRows = nulls.getColumn(0).getInt64();
  nulls.reset();
  const SeqBounds b = readBounds(db, jobID);
  k.count = k.scanned + nullRows;
  k.hasRows = b.hasRows;
  k.maxSeq = b.hasRows ? k.cursor : 0;
  k.minSeq = b.minSeq;
  k.boundsAt = now;
  k.known = true;
  k.suspect = false;
  k.scanning = false;
  k.verifiedAt = now;
  return Status();
}

std::pair<const std::string, EventCounter::Kept>* EventCounter::nextRecount(Clock::time_point now) {
  // A scan under way first, then counts a signal doubts, then counts never
  // taken, then the longest unverified.
  auto rank = [&](const Kept& k) {
    return std::make_tuple(!k.scanning, !k.suspect, k.known, k.verifiedAt);
  };
  std::pair<const std::string, Kept>* best = nullptr;
  for (auto& entry : kept_) {
    const Kept& k = entry.second;
    const bool due =
        k.scanning || k.suspect || !k.known || now - k.verifiedAt >= options_.reverifyAfter;
    if (!due) continue;
    if (best == nullptr || rank(k) < rank(best->second)) best = &entry;
  }
  return best;
}

}  // namespace orvik::monitor
