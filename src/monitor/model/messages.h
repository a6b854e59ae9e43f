#pragma once
// The monitor's own messages, and the message and command types of its
// program loop.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "monitor/records/log_stream.h"
#include "monitor/records/records.h"
#include "monitor/records/series_detail.h"
#include "tui/command.h"
#include "tui/message.h"

namespace orvik::monitor {

// The refresh timer fired; the next pass is due.
struct tickMsg {
  std::chrono::system_clock::time_point At;
};

// One finished refresh pass, tagged with the generation it was asked under.
struct refreshMsg {
  std::int64_t Gen = 0;
  RefreshResult Result;
};

// The log tail of one job, tagged with the generation it was asked under.
struct logTailMsg {
  std::int64_t Gen = 0;
  std::string JobID;
  std::vector<std::string> Lines;
  std::optional<Error> Err;
};

// What a read of a followed job's logs found, tagged with the generation
// and the cursors it was asked with.
struct logFollowMsg {
  std::int64_t Gen = 0;
  std::string JobID;
  LogCursor FromOut;
  LogCursor FromErr;
  FollowedLogs Logs;
};

// A run of the notification command was asked for; Failed when it could
// not start and that has not been counted yet.
struct notifyCommandMsg {
  bool Failed = false;
};

// A save of the settings ended; Note says how, for the status bar.
struct settingsSavedMsg {
  std::string Note;
};

// A stretch of a series read again for a zoomed chart.
struct detailMsg {
  SeriesDetail Detail;
};

using Msg = tui::Msg<tickMsg, refreshMsg, logTailMsg, logFollowMsg, notifyCommandMsg,
                     settingsSavedMsg, detailMsg>;
using Cmd = tui::Cmd<Msg>;

}  // namespace orvik::monitor
