#pragma once
// The job list of a pass: the first JobLimit jobs in list order (running and
// orphaned first, then newest updated_at, then newest created_at, then the
// earlier-inserted row), read so that a pass costs what the screen shows, not
// what the table holds:
//
// - Which jobs: with an index that serves the order within one status (such
//   as (status, updated_at)), the newest jobs of each status are read through
//   it and merged; without one, a scan keeps only the sort keys and the rowid
//   of the first rows, and runs no more often than its own cost allows,
//   while new rows (above the scan's highest rowid) and the listed rows are
//   looked at on every pass.
// - Their columns: read by rowid for the listed rows only, each row in one
//   step under a length limit (LengthLimit) that refuses, unread, any value
//   too large to keep. A row that holds one is read again with every TEXT
//   or BLOB value sized first (ValueBlobs), and the large value is never
//   loaded: a document reads as the empty text, a text as its first bytes
//   with the cut marked.
// - Nothing again while nothing changed: the whole list is kept while the
//   connection's data_version stays the same, or while the commits since
//   wrote none of the pages the last read read (PageWatch: events appended
//   to running jobs leave the list as it was), and a row that holds an
//   oversized value is kept while no commit since wrote a page it was read
//   from, its overflow pages included, and its types, sizes and keys stay
//   the same (reading a value stored after a huge one walks every page of
//   it). Without a page watch (no WAL) such a row is read again with the
//   list.
//
// A row that cannot be converted is left out of the list and counted.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "json/json.h"
#include "monitor/records/records.h"
#include "state/page_watch.h"
#include "state/read_only_db.h"
#include "state/stored_value.h"
#include "state/value_blobs.h"

namespace SQLite {
class Database;
}

namespace orvik::monitor {

class JobListReader {
 public:
  using Clock = std::chrono::steady_clock;

  // How the last Read chose its jobs.
  enum class Choice {
    Kept,        // nothing changed since the last read
    Unwritten,   // no page the last read read was written since
    ByStatus,    // the newest of each status, through an index
    Scan,        // a scan of the sort keys
    Candidates,  // the last scan's jobs and the rows added since
    Plain,       // one statement over a table without rowids
  };

  // The first `limit` jobs in list order, less the rows that cannot be
  // converted, whose number goes to skipped, and to skippedRows (when given)
  // the job, column and reason of each. Must run inside a snapshot run
  // of db (ReadOnlyDB::RunInSnapshot). Event counts are left at 0.
  // conn is the connection of db that the run hands to its body.
  Status Read(ReadOnlyDB& db, SQLite::Database& conn, std::int64_t limit, Clock::time_point now,
              std::vector<JobSummary>& jobs, std::int64_t& skipped,
              std::vector<Warning>* skippedRows = nullptr);

  Choice lastChoice() const { return lastChoice_; }

  // The scan without an index runs again once now passes its last start by
  // this many times its measured cost: about 1 % of a core at most.
  static constexpr int scanCostFactor = 100;

 private:
  // What a row holds without its values: the type and byte size of each
  // column, and the small values that change when the service rewrites it.
  struct Probe {
    std::vector<char> types;          // the first letter of typeof: t, b, i, r or n
    std::vector<std::int64_t> bytes;  // -1 for a value that is not TEXT or BLOB
    std::vector<std::optional<std::string>> keys;
    std::vector<std::optional<std::int64_t>> numbers;
    friend bool operator==(const Probe&, const Probe&) = default;
  };
  struct KeptRow {
    Probe probe;
    std::optional<JobSummary> job;     // nullopt: the row could not be converted
    Warning skipped;                   // why, when it could not
    std::vector<std::uint32_t> pages;  // the pages it was read from
  };

  // Forgets everything learned on an earlier connection.
  void adopt(ReadOnlyDB& db);
  // Whether jobs has rowids, whether an index serves the walk of one status,
  // and the text encoding.
  void learnSchema(ReadOnlyDB& db, SQLite::Database& conn);
  Result<std::vector<std::int64_t>> chooseRows(ReadOnlyDB& db, std::int64_t limit,
                                               Clock::time_point now);
  // A row that may be listed, with its sort keys.
  struct Candidate {
    std::int64_t rowid = 0;
    int group = 0;  // 0: running or orphaned
    StoredValue updatedAt;
    StoredValue createdAt;
  };
  Result<std::optional<std::vector<Candidate>>> newestByStatus(ReadOnlyDB& db, std::int64_t limit);
  // The rows of a statement over the candidate columns (rowid, group,
  // updated_at, created_at), appended to out.
  static void collectCandidates(SQLite::Statement& st, std::vector<Candidate>& out);
  // The first limit candidates in list order, sorted as SQLite would.
  static std::vector<std::int64_t> sortCandidates(std::vector<Candidate> candidates,
                                                  std::int64_t limit);
  Result<std::vector<std::int64_t>> scanOrCandidates(ReadOnlyDB& db, std::int64_t limit,
                                                     Clock::time_point now);
  // A row read whole in one step, with the connection refusing any value
  // too large to keep: false, and nothing read, when the row holds one.
  Result<bool> readSmallRow(ReadOnlyDB& db, SQLite::Database& conn, std::int64_t rowid,
                            std::vector<JobSummary>& jobs, std::vector<Warning>& skipped);
  // A row that holds an oversized value: every value sized first, and the
  // row kept while none of its pages is written and its probe stays the
  // same.
  Status readRow(ReadOnlyDB& db, SQLite::Database& conn, PageWatch::Noting& noting,
                 std::int64_t rowid, std::vector<JobSummary>& jobs, std::vector<Warning>& skipped,
                 std::map<std::int64_t, KeptRow>& keptRows);
  Status readPlain(ReadOnlyDB& db, std::int64_t limit, std::vector<JobSummary>& jobs,
                   std::vector<Warning>& skipped);

  Choice lastChoice_ = Choice::Kept;

  // What holds for one connection and one schema.
  std::weak_ptr<ReadOnlyDB> conn_;
  std::optional<std::int64_t> schemaVersion_;
  bool byRowid_ = false;
  bool statusIndex_ = false;
  bool utf8_ = true;
  // Whether the candidates of the walk by status are sorted here rather
  // than by a statement over their rowids.
  bool sortsHere_ = false;

  // The pages the last read read, and whether a commit wrote one since.
  PageWatch pages_;
  // The list of the last read, while data_version stays the same, or while
  // no page it was read from was written.
  std::optional<std::int64_t> dataVersion_;
  std::int64_t keptLimit_ = -1;
  std::vector<JobSummary> keptJobs_;
  std::vector<Warning> keptSkipped_;
  // The kept list came from the last scan's rows and the rows added since,
  // so a change to another row waits for the next scan.
  bool keptFromCandidates_ = false;

  // The last scan: its rows in order, the highest rowid then, and when the
  // next one is due.
  std::optional<std::vector<std::int64_t>> scanRows_;
  std::int64_t scanMaxRowid_ = 0;
  std::int64_t scanLimit_ = -1;
  Clock::time_point nextScan_{};

  // Decodes the tags of every row; kept, since a decoder allocates its
  // buffers when it is made.
  std::unique_ptr<JSONDecoder> tagsDecoder_ = std::make_unique<JSONDecoder>();

  // Listed rows that hold an oversized value, by rowid.
  std::map<std::int64_t, KeptRow> keptRows_;
};

}  // namespace orvik::monitor
