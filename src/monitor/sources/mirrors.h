#pragma once
// The per-job event mirror files ("<job id>.jsonl" under the events
// directory): job discovery from the file names and reading of the newest
// events from each file's tail. Used when the job database cannot be.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "monitor/records/records.h"

namespace orvik::monitor {

// How much of the end of a mirror file one pass reads.
inline constexpr std::int64_t jsonlTailBytes = 262144;
// The most malformed lines counted in one pass over all files.
inline constexpr std::int64_t maxMalformedWarnings = 5;
// The line reader's buffer: its first size and the longest line it accepts.
inline constexpr std::size_t jsonlInitialLineBuffer = 65536;
inline constexpr std::size_t jsonlMaxLineBuffer = 4194304;

// One job per "*.jsonl" file of the events directory that is not a
// directory, with status "unknown", sorted by id. Empty when the directory
// cannot be listed.
std::vector<JobSummary> discoverJobs(const Config& cfg);

// Reads each target's mirror tail into a fresh series store and merges it
// into res; sets res.Malformed to the malformed lines met (at most 5).
void loadEventsJSONL(const Config& cfg, const RefreshRequest& req, RefreshResult& res);

// The events after lastSeq among the last 256 KiB of the file, in file
// order. Malformed lines add to malformed while it is below 5. A missing or
// unreadable file, or a file of the database at databasePath (RegularFile),
// gives no events.
std::vector<Event> readJSONLTail(const std::string& path, std::int64_t lastSeq,
                                 std::int64_t& malformed, const std::string& databasePath = {});

// One mirror line as an event, or nullopt when it is malformed.
std::optional<Event> parseJSONL(std::string_view line);

}  // namespace orvik::monitor
