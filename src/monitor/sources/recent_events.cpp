/*
 * Turns a job's newest event stamps into times. ReadNewestStamps steps db's prepared query and
 * converts each text column through StampTime. It resets the shared statement on both the normal
 * and the throwing exit, so the next call finds it ready.
 */
#include "monitor/sources/recent_events.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <optional>
#include <string_view>

#include "base/rfc3339.h"

namespace orvik::monitor {

std::optional<std::chrono::system_clock::time_point> StampTime(std::string_view text) {
  if (const std::optional<Instant> at = ParseRFC3339(text)) return at->TimePoint();
  return std::nullopt;
}

std::vector<std::optional<std::chrono::system_clock::time_point>> ReadNewestStamps(
    ReadOnlyDB& db, const std::string& jobID) {
  SQLite::Statement& st = db.Prepared(newestStampsSQL);
  st.bindNoCopy(1, jobID);
  st.bind(2, recentEventSample);
  std::vector<std::optional<std::chrono::system_clock::time_point>> times;
  try {
    while (st.executeStep()) {
      const SQLite::Column col = st.getColumn(0);
      // A NULL or non-text column becomes nullopt, so there is still one entry per row.
      times.push_back(col.isText() ? StampTime(std::string_view(
                                         col.getText(), static_cast<std::size_t>(col.getBytes())))
                                   : std::nullopt);
    }
  } catch (const SQLite::Exception&) {
    // Reset before rethrowing, so the statement db keeps is not left mid-step.
    st.reset();
    throw;
  }
  st.reset();
  return times;
}

}  // namespace orvik::monitor
