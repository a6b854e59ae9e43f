#include "monitor/sources/recent_events.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <optional>
#include <string_view>

#include "base/rfc3339.h"

namespace orvik::monitor {

namespace {

std::vector<std::chrono::system_clock::time_point> readStamps(ReadOnlyDB& db,
                                                              const std::string& jobID) {
  SQLite::Statement& st = db.Prepared(newestStampsSQL);
  st.bind(1, jobID);
  st.bind(2, recentEventSample);
  std::vector<std::chrono::system_clock::time_point> times;
  while (st.executeStep()) {
    const SQLite::Column col = st.getColumn(0);
    if (!col.isText()) continue;
    const std::string_view text(col.getText(), static_cast<std::size_t>(col.getBytes()));
    if (const std::optional<Instant> at = ParseRFC3339(text)) times.push_back(at->TimePoint());
  }
  st.reset();
  return times;
}

}  // namespace

void ReadRecentEventTimes(ReadOnlyDB& db, std::vector<JobSummary>& jobs) {
  for (JobSummary& job : jobs) {
    if (job.Shadow || job.Status != "running") continue;
    try {
      job.RecentEventTimes = readStamps(db, job.JobID);
    } catch (const SQLite::Exception&) {
      // The newest stamp of the one job whose read failed is unknown, and
      // so is every later one's: the same statement would fail the same way.
      return;
    }
  }
}

}  // namespace orvik::monitor
