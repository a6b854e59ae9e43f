#pragma once
// The remote shadow database (remote.sqlite): the live shadows of jobs that
// run on remotes, and their projection into job-list entries.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "monitor/records/records.h"
#include "state/read_only_db.h"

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

// What one read of the remote database gives.
struct RemoteShadows {
  std::vector<ShadowRow> Rows;  // oldest created first
  // Live shadows beyond the limit, not read; LeftOutUnknown when they were
  // not counted.
  std::int64_t LeftOut = 0;
  // The count was asked for and could not be had (most often: no time left).
  bool CountFailed = false;
  // A full page: there may be shadows beyond the limit.
  bool Full = false;
  // The read could not see the newest commits: they are in the -wal file of
  // a database left without its -shm file.
  bool MissedWALCommits = false;
};

inline constexpr std::int64_t LeftOutUnknown = -1;

// A count of the live shadows taken in steps of rowid ranges, so that it can
// go on over as many reads as it needs while the file does not change.
struct ShadowCount {
  // Rows of remote_shadows one step reads, and steps one read takes at most
  // (it stops sooner at its deadline).
  std::int64_t stepRows = 16384;
  std::int64_t stepsPerRead = std::numeric_limits<std::int64_t>::max();
  // The live shadows among the rows up to and including rowid `after`.
  std::int64_t live = 0;
  std::int64_t after = std::numeric_limits<std::int64_t>::min();
  bool done = false;
  // It cannot go on: a remote_shadows without rowids (a view) is counted in
  // one statement, which either fits in its read or fails.
  bool failed = false;
};

// Hands the connection of a read to whoever may have to cancel it; false
// refuses the read (the reader has been closed).
using TrackConnection = ReadOnlyDB::Track;

// The shadows that are neither suppressed nor superseded and belong to their
// remote's current state epoch: the newest `limit` of them (all when limit is
// negative), oldest created first. When the limit is reached and `count` is
// given, the count goes on from where it stands until it is done or the
// deadline passes, and LeftOut is set once it is done. The database is
// opened read-only for this call only, as ReadOnlyDB::OpenForReading opens
// it, so nothing is created beside it; a lock fails at once, and every
// statement stops at the deadline. One unreadable row fails the whole load.
Result<RemoteShadows> LoadRemoteShadows(const std::string& path, std::int64_t limit,
                                        Deadline deadline, ShadowCount* count,
                                        const TrackConnection& track = {});
// The same with the whole count within the deadline; CountFailed when it
// did not fit.
Result<RemoteShadows> LoadRemoteShadows(const std::string& path, std::int64_t limit,
                                        Deadline deadline);

// Goes on with a count begun by LoadRemoteShadows, in a read of its own.
Status ContinueShadowCount(const std::string& path, ShadowCount& count, Deadline deadline,
                           const TrackConnection& track = {});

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
