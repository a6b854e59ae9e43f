#pragma once
// The remote shadow database (remote.sqlite): the live shadows of jobs that
// run on remotes, and their projection into job-list entries.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "monitor/records/records.h"

namespace orvik::monitor {

// One live shadow.
struct ShadowRow {
  std::string RemoteID{};
  std::string JobID{};
  std::string Status{};   // may be empty
  std::string Name{};     // from the payload
  std::string Command{};  // from the payload
  std::string UpdatedAt{};
  std::string CreatedAt{};
  std::int64_t StateEpoch = 0;

  friend bool operator==(const ShadowRow&, const ShadowRow&) = default;
};

// The shadows that are neither suppressed nor superseded and belong to their
// remote's current state epoch, oldest created first. The database is opened
// read-only for this call only; a lock fails at once. One unreadable row
// fails the whole load.
Result<std::vector<ShadowRow>> LoadRemoteShadows(const std::string& path);

// The raw bytes of the first `"<key>":"` value in the payload, up to the next
// quote not preceded by a backslash (or the end). No JSON decoding: escapes
// stay as written, and any other spacing of the key is not recognised.
std::string extractPayloadString(std::string_view payload, std::string_view key);
std::string extractPayloadName(std::string_view payload);
std::string extractPayloadCommand(std::string_view payload);

// Job-list entries for the shadows: status "submitting" where none is
// recorded, Shadow set, everything not known from the shadow left empty.
std::vector<JobSummary> ProjectShadows(const std::vector<ShadowRow>& rows);

}  // namespace orvik::monitor
