#pragma once
// A warning: something a refresh pass could not read as it should, named by
// the job, the column of the job list or key of an event's data (or the
// file), and the reason. The header's "warn N" counts distinct warnings, so
// a row skipped on every pass is one warning for as long as it stays bad.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvik::monitor {

// What read the warning's subject: a pass that read that source again and
// did not report the warning has seen it end.
enum class WarningSource : std::uint8_t {
  jobList,    // a job row that could not be converted
  eventData,  // a value of a job's new events that should be a number
  remote,     // the remote shadow database
  database,   // the job database itself
  notify,     // the notification command (reported once by the runner)
};

struct Warning {
  WarningSource source = WarningSource::jobList;
  std::string JobID;   // empty when no job is concerned
  std::string Where;   // column, data key, or file
  std::string Reason;  // why it was not read

  friend bool operator==(const Warning&, const Warning&) = default;
};

// At most this many distinct warnings travel in one pass's result; more in
// one pass are left unnamed, and each of their occurrences counts.
inline constexpr std::size_t maxPassWarnings = 256;

// Adds w to a pass's list of distinct warnings, unless it is there already
// or the list holds maxPassWarnings. Whether w is in the list now.
bool addDistinct(std::vector<Warning>& list, Warning w);

// Which sources a pass read, so that a warning it no longer reports is known
// to have ended. Event data counts as read for the jobs that had new events
// in the pass (RefreshResult::Events).
struct WarningSources {
  bool jobList = false;
  bool remote = false;
  bool database = false;
};

}  // namespace orvik::monitor
