#include "monitor/sources/appended_rows.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include "monitor/sources/queries.h"

namespace orvik::monitor {

std::string liveText(const SQLite::Column& col) {
  if (!col.isText()) return "";
  return std::string(col.getText(), static_cast<std::size_t>(col.getBytes()));
}

namespace {

std::optional<std::int64_t> newestRowid(ReadOnlyDB& db) {
  try {
    SQLite::Statement& st = db.Prepared(newestRowidSQL);
    std::optional<std::int64_t> newest;
    if (st.executeStep()) newest = st.getColumn(0).getInt64();
    st.reset();
    return newest;
  } catch (const SQLite::Exception&) {
    // A table without rowids, or a view: nothing can be told by rowid.
    return std::nullopt;
  }
}

}  // namespace

const std::vector<AppendedRow>* AppendedRows::Of(const std::string& jobID) const {
  const auto it = byJob.find(jobID);
  return it == byJob.end() ? nullptr : &it->second;
}

AppendedRows AppendedReader::Read(ReadOnlyDB& db) {
  AppendedRows out;
  if (db.Identity() != file_) {
    last_.reset();
    file_ = db.Identity();
  }
  const std::optional<std::int64_t> last = last_;
  // Set again only once this read is whole: a read that throws says
  // nothing about where the next one starts.
  last_.reset();
  out.newest = newestRowid(db);
  if (!out.newest) return out;
  // A newest rowid that went down means the newest rows were deleted; the
  // readers' own signals see to that.
  if (!last || *out.newest < *last) {
    last_ = out.newest;
    return out;
  }
  if (*out.newest > *last) {
    SQLite::Statement& st = db.Prepared(appendedRowsSQL);
    st.bind(1, static_cast<std::int64_t>(*last));
    st.bind(2, static_cast<std::int64_t>(rowsRead_));
    std::int64_t rows = 0;
    while (st.executeStep()) {
      ++rows;
      const SQLite::Column job = st.getColumn(0);
      if (job.isNull()) continue;
      AppendedRow row;
      const SQLite::Column seq = st.getColumn(1);
      if (seq.isInteger()) row.seq = seq.getInt64();
      row.kind = st.getColumn(2).getInt();
      row.at = liveText(st.getColumn(3));
      row.data = liveText(st.getColumn(4));
      out.byJob[job.getString()].push_back(std::move(row));
    }
    st.reset();
    // A burst larger than the read: the rest is not known.
    if (rows >= rowsRead_) {
      out.byJob.clear();
      last_ = out.newest;
      return out;
    }
  }
  out.after = last;
  last_ = out.newest;
  return out;
}

}  // namespace orvik::monitor
