/*
 * Keeps the warning count and log in step with each pass. Standing warnings whose source was read
 * again without them end, and newly reported ones begin. begin raises the count and appends to a
 * recent log trimmed to warningLogLimit.
 */
#include "monitor/model/warning_log.h"

#include <algorithm>
#include <utility>

namespace orvik::monitor {

namespace {

bool sourceRead(const RefreshResult& res, const Warning& w) {
  switch (w.source) {
    case WarningSource::jobList:
      return res.WarningsRead.jobList;
    case WarningSource::eventData:
      // An event warning counts as read again only when this pass brought events for its job.
      return res.Events.contains(w.JobID);
    case WarningSource::remote:
      return res.WarningsRead.remote;
    case WarningSource::database:
      return res.WarningsRead.database;
    case WarningSource::notify:
      return true;
  }
  return true;
}

bool listed(const std::vector<Warning>& list, const Warning& w) {
  return std::find(list.begin(), list.end(), w) != list.end();
}

void begin(Model& m, Warning w) {
  ++m.warnings;
  WarningLog& log = m.warnLog;
  log.recent.push_back(std::move(w));
  while (log.recent.size() > warningLogLimit) log.recent.pop_front();
}

}  // namespace

void noteWarnings(Model& m, const RefreshResult& res) {
  WarningLog& log = m.warnLog;
  std::erase_if(log.standing, [&res](const Warning& w) {
    return sourceRead(res, w) && !listed(res.WarningList, w);
  });
  for (const Warning& w : res.WarningList) {
    // A warning already standing is a repeat and is neither counted nor logged again.
    if (listed(log.standing, w)) continue;
    log.standing.push_back(w);
    begin(m, w);
  }
  // Occurrences no record names (past the pass's limit) count each time.
  m.warnings += std::max<std::int64_t>(0, res.Warnings - res.WarningsNamed);
  // The oldest standing warnings go first, leaving the newest standingWarningLimit.
  if (log.standing.size() > standingWarningLimit) {
    log.standing.erase(log.standing.begin(),
                       log.standing.end() - static_cast<std::ptrdiff_t>(standingWarningLimit));
  }
}

void noteWarning(Model& m, Warning w) {
  begin(m, std::move(w));
}

void toggleWarnings(Model& m) {
  m.warnLog.shown = !m.warnLog.shown;
  // Opening or closing resets the lower pane's search and scroll.
  m.search = LowerSearch{};
  if (m.warnLog.shown) {
    m.showEvents = false;
    m.showLogs = false;
    m.showSlowest = false;
    m.logLoading = false;
  }
  m.lowerScroll = 0;
}

}  // namespace orvik::monitor
