// Which rows the job list lists: the newest of each status through an
// index, else a scan of the sort keys paced by its cost, with the rows added
// since.

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "base/cpu_time.h"
#include "monitor/sources/job_list.h"
#include "monitor/sources/queries.h"
#include "state/stored_value.h"

namespace orvik::monitor {

namespace {

// Past this many distinct statuses, reading each one's newest jobs costs
// more than a scan.
constexpr int maxStatuses = 64;

// Rows added since the last scan that a pass merges, as a multiple of the
// limit; past that, the scan runs again.
constexpr std::int64_t maxAddedPerLimit = 4;

// The least time between two scans, whatever a scan cost.
constexpr auto minScanGap = std::chrono::milliseconds(1);

// Steps st to its end and collects the first column of each row as a rowid; a statement with no
// rows gives an empty vector.
std::vector<std::int64_t> rowids(SQLite::Statement& st) {
  std::vector<std::int64_t> out;
  while (st.executeStep()) out.push_back(st.getColumn(0).getInt64());
  return out;
}

// Bound as the first parameter of jobOrderOfSQL; for example {3, 7, 12} becomes "[3,7,12]".
std::string jsonArray(const std::vector<std::int64_t>& ids) {
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(ids[i]);
  }
  out += ']';
  return out;
}

// The candidates in list order, the first limit of them.
std::vector<std::int64_t> inListOrder(ReadOnlyDB& db, std::vector<std::int64_t> candidates,
                                      std::int64_t limit) {
  // With no candidates, no statement is run and the empty list is the answer.
  if (candidates.empty()) return candidates;
  // Sorted and made unique so that each rowid is named once in the array; for example {9, 3, 9} is
  // sent as "[3,9]".
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  SQLite::Statement& st = db.Prepared(jobOrderOfSQL);
  st.bind(1, jsonArray(candidates));
  st.bind(2, static_cast<int64_t>(limit));
  return rowids(st);
}

}  // namespace

Result<std::vector<std::int64_t>> JobListReader::chooseRows(ReadOnlyDB& db, std::int64_t limit,
                                                            Clock::time_point now) {
  // learnSchema sets statusIndex_ only when SQLite's plan searches an index by status and builds
  // no temporary B-tree.
  if (statusIndex_) {
    auto byStatus = newestByStatus(db, limit);
    if (!byStatus) return byStatus.error();
    // An empty optional means more than maxStatuses statuses, so the choice falls through to the
    // scan.
    if (*byStatus) {
      lastChoice_ = Choice::ByStatus;
      std::vector<Candidate>& candidates = **byStatus;
      // sortsHere_ holds only for UTF-8 times of the BINARY collation; otherwise jobOrderOfSQL
      // orders the candidates' rowids.
      if (sortsHere_) return sortCandidates(std::move(candidates), limit);
      std::vector<std::int64_t> ids;
      ids.reserve(candidates.size());
      for (const Candidate& c : candidates) ids.push_back(c.rowid);
      return inListOrder(db, std::move(ids), limit);
    }
  }
  return scanOrCandidates(db, limit, now);
}

Result<std::optional<std::vector<JobListReader::Candidate>>> JobListReader::newestByStatus(
    ReadOnlyDB& db, std::int64_t limit) {
  // The statuses in the order they are walked: the NULL status first when nullStatusSQL counts
  // any, then each distinct status from firstStatusSQL onwards.
  std::vector<StoredValue> statuses;
  {
    SQLite::Statement& st = db.Prepared(nullStatusSQL);
    if (st.executeStep() && st.getColumn(0).getInt64() != 0) statuses.emplace_back();
  }
  {
    SQLite::Statement& st = db.Prepared(firstStatusSQL);
    if (st.executeStep()) statuses.emplace_back(st.getColumn(0));
  }
  // Each step asks nextStatusSQL for the status after the last one held; the walk ends on a NULL
  // value or when no row comes back. Once 65 statuses are held, the walk gives up.
  while (!statuses.empty() && !statuses.back().IsNull()) {
    if (static_cast<int>(statuses.size()) > maxStatuses) {
      return std::optional<std::vector<Candidate>>();
    }
    SQLite::Statement& st = db.Prepared(nextStatusSQL);
    statuses.back().BindTo(st, 1);
    if (!st.executeStep()) break;
    statuses.emplace_back(st.getColumn(0));
  }
  std::vector<Candidate> candidates;
  for (const StoredValue& status : statuses) {
    const std::size_t first = candidates.size();
    SQLite::Statement& newest = db.Prepared(statusNewestSQL);
    status.BindTo(newest, 1);
    newest.bind(2, static_cast<int64_t>(limit));
    collectCandidates(newest, candidates);
    // Fewer than limit means the statement returned every job of this status, so no job is tied at
    // the boundary.
    if (static_cast<std::int64_t>(candidates.size() - first) < limit) continue;
    // As many as the limit: the jobs tied with the last of them may come
    // before it in the list, so they are candidates too; with NULL times
    // among the newest, all of the status's jobs are.
    const StoredValue boundary = candidates.back().updatedAt;
    if (boundary.IsNull()) {
      // The rows already collected for this status are dropped, so that statusAllSQL does not add
      // them a second time.
      candidates.resize(first);
      SQLite::Statement& st = db.Prepared(statusAllSQL);
      status.BindTo(st, 1);
      collectCandidates(st, candidates);
      continue;
    }
    // Sorted for the binary_search below. For example, with limit 2 and newest rows 5 and 8, a
    // tied row 11 is added, while 8 is not added again.
    std::vector<std::int64_t> newestRows;
    newestRows.reserve(candidates.size() - first);
    for (std::size_t i = first; i < candidates.size(); ++i) {
      newestRows.push_back(candidates[i].rowid);
    }
    std::sort(newestRows.begin(), newestRows.end());
    std::vector<Candidate> tied;
    SQLite::Statement& st = db.Prepared(statusTiedSQL);
    status.BindTo(st, 1);
    boundary.BindTo(st, 2);
    collectCandidates(st, tied);
    for (Candidate& c : tied) {
      if (!std::binary_search(newestRows.begin(), newestRows.end(), c.rowid)) {
        candidates.push_back(std::move(c));
      }
    }
  }
  return std::optional<std::vector<Candidate>>(std::move(candidates));
}

void JobListReader::collectCandidates(SQLite::Statement& st, std::vector<Candidate>& out) {
  while (st.executeStep()) {
    Candidate c;
    c.rowid = st.getColumn(0).getInt64();
    c.group = st.getColumn(1).getInt();
    c.updatedAt = StoredValue(st.getColumn(2));
    c.createdAt = StoredValue(st.getColumn(3));
    out.push_back(std::move(c));
  }
}

std::vector<std::int64_t> JobListReader::sortCandidates(std::vector<Candidate> candidates,
                                                        std::int64_t limit) {
  // Group 0 (running or orphaned) comes first. Among equal times, the lower rowid, which is the
  // earlier-inserted row, comes first.
  auto before = [](const Candidate& a, const Candidate& b) {
    if (a.group != b.group) return a.group < b.group;
    // Newest first: the later value sorts first.
    if (int c = CompareStored(a.updatedAt, b.updatedAt); c != 0) return c > 0;
    if (int c = CompareStored(a.createdAt, b.createdAt); c != 0) return c > 0;
    return a.rowid < b.rowid;
  };
  // For example, 7 candidates with limit 5 keep 5, and only those 5 are put in order.
  const auto keep = std::min<std::size_t>(candidates.size(), static_cast<std::size_t>(limit));
  std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(keep),
                    candidates.end(), before);
  std::vector<std::int64_t> ids;
  ids.reserve(keep);
  for (std::size_t i = 0; i < keep; ++i) ids.push_back(candidates[i].rowid);
  return ids;
}

Result<std::vector<std::int64_t>> JobListReader::scanOrCandidates(ReadOnlyDB& db,
                                                                  std::int64_t limit,
                                                                  Clock::time_point now) {
  // The last scan is reused only for the same limit and before nextScan_. Rows above scanMaxRowid_
  // are merged in, since they are new since that scan.
  if (scanRows_ && scanLimit_ == limit && now < nextScan_) {
    // For example, limit 50 allows 200 added rows. The statement asks for 201, so one extra row
    // shows that there are too many.
    const std::int64_t maxAdded = limit * maxAddedPerLimit;
    SQLite::Statement& st = db.Prepared(jobsAfterSQL);
    st.bind(1, static_cast<int64_t>(scanMaxRowid_));
    st.bind(2, static_cast<int64_t>(maxAdded + 1));
    std::vector<std::int64_t> candidates = rowids(st);
    // Past maxAdded, the code falls through to a full scan rather than merging an unbounded list.
    if (static_cast<std::int64_t>(candidates.size()) <= maxAdded) {
      candidates.insert(candidates.end(), scanRows_->begin(), scanRows_->end());
      lastChoice_ = Choice::Candidates;
      return inListOrder(db, std::move(candidates), limit);
    }
  }
  // The cost is this thread's CPU time for the scan and the max-rowid query together.
  const std::chrono::nanoseconds start = ThreadCPUTime();
  SQLite::Statement& scan = db.Prepared(jobOrderScanSQL);
  scan.bind(1, static_cast<int64_t>(limit));
  std::vector<std::int64_t> rows = rowids(scan);
  SQLite::Statement& max = db.Prepared(jobsMaxRowidSQL);
  // An empty table gives a NULL max. Storing 0 then makes every later row count as added.
  scanMaxRowid_ = max.executeStep() && !max.getColumn(0).isNull() ? max.getColumn(0).getInt64() : 0;
  const std::chrono::nanoseconds cost = ThreadCPUTime() - start;
  scanRows_ = rows;
  scanLimit_ = limit;
  // For example, a scan costing 3 ms of CPU is not repeated for 300 ms. A nearly free scan still
  // waits at least minScanGap.
  nextScan_ =
      now + std::max<Clock::duration>(
                minScanGap, std::chrono::duration_cast<Clock::duration>(cost * scanCostFactor));
  lastChoice_ = Choice::Scan;
  return rows;
}

}  // namespace orvik::monitor
