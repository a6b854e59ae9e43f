#pragma once
// The rows appended to the events table since the last pass, read once per
// pass for every job together.
//
// A new row gets a rowid above every row there is, so the rows appended
// since a snapshot are a range at the end of the table: a few pages, however
// many jobs wrote, where a range per job over the (job_id, seq) index would
// read a leaf page per job. The event counts and the newest values of the
// running jobs both take their appended rows from this one read; each knows
// from `after` whether the read starts where its own last pass ended.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "state/read_only_db.h"

namespace SQLite {
class Column;
}

namespace orvik::monitor {

// A text column as read, or "" for any other type.
std::string liveText(const SQLite::Column& col);

struct AppendedRow {
  // The seq where it is an integer; rows whose seq is not are read by the
  // readers' own ranges instead.
  std::optional<std::int64_t> seq;
  int kind = 0;  // appendedMetric, appendedProgress, or 0 for any other type
  std::string at;
  std::string data;  // metric and progress rows only, capped as the readers cap it
};

inline constexpr int appendedMetric = 1;
inline constexpr int appendedProgress = 2;

struct AppendedRows {
  // Every row with a rowid in (after, newest] is in byJob. Unset where that
  // cannot be told: the first read, another file, rows deleted at the end
  // of the table, a table without rowids, a burst larger than one read.
  std::optional<std::int64_t> after;
  // The newest rowid of this snapshot (0 for an empty table); unset where
  // the table has no rowids.
  std::optional<std::int64_t> newest;
  // By job, in rowid order; rows without a job are left out.
  std::unordered_map<std::string, std::vector<AppendedRow>> byJob;

  // Whether this read holds every row appended since `mark`, the newest
  // rowid of the pass a reader last read in full.
  bool Since(std::optional<std::int64_t> mark) const { return after && mark && *after == *mark; }
  // The rows appended to a job, or nullptr when there are none.
  const std::vector<AppendedRow>* Of(const std::string& jobID) const;
};

class AppendedReader {
 public:
  // rowsRead: the most rows one read takes; past that, the read says it
  // does not know (and the readers fall back on their own ranges).
  explicit AppendedReader(std::int64_t rowsRead = 4096) : rowsRead_(rowsRead) {}

  // Must run inside a run of db, in the snapshot the readers read. A read
  // that fails throws SQLite's exception, like the readers' own statements.
  AppendedRows Read(ReadOnlyDB& db);

 private:
  std::int64_t rowsRead_;
  std::optional<std::int64_t> last_;
  std::pair<dev_t, ino_t> file_{0, 0};
};

}  // namespace orvik::monitor
