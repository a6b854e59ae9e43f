#pragma once
// What one read of a followed log hands back: the lines that appeared since
// the last read, and where the next read starts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvik::monitor {

inline constexpr std::size_t logCursorCheckBytes = 64;

// Where a followed log has been read up to. A fresh cursor (not started)
// asks for the file's tail; after that every read starts at `offset`, in the
// file identified by `dev` and `ino`.
struct LogCursor {
  bool started = false;
  // A file was at the path at the last read.
  bool present = false;
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  // Just after the last line feed read; a line still being written starts
  // here and is read again next time.
  std::int64_t offset = 0;
  // The last bytes read before `offset` (at most logCursorCheckBytes). A
  // file cut and written again past `offset` between two reads is as long
  // as before but no longer holds them, so it counts as truncated.
  std::string before;

  friend bool operator==(const LogCursor&, const LogCursor&) = default;
};

// What happened to the file at a followed path since the last read.
enum class LogChange { none, truncated, replaced, removed };

// One read of one followed log.
struct LogChunk {
  // Complete lines that appeared, oldest first, as a terminal shows them
  // (terminalLine).
  std::vector<std::string> Lines;
  // The line still being written (no line feed yet), as a terminal shows
  // it; empty when there is none.
  std::string Partial;
  LogChange Change = LogChange::none;
  // Why an existing file was not read; empty when it was (or is missing).
  std::string Err;
  LogCursor Next;
};

// One read of both logs of a job.
struct FollowedLogs {
  LogChunk Out;
  LogChunk Err;
};

}  // namespace orvik::monitor
