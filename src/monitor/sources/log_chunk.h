#pragma once
// Following a log file: each read returns what the file gained since the
// last one, and notices when the file was truncated, replaced or removed.

#include <cstdint>
#include <string>

#include "monitor/records/log_stream.h"

namespace orvik::monitor {

// One read of the log at `path` from `cursor`. A fresh cursor gives the
// file's tail (as ReadLogTail, its cut first line dropped). After that the
// read starts at the cursor's offset, or at 0 in a file that shrank below it
// ("truncated") or that is another file than the cursor's ("replaced"); a
// file gone from a path that had one is "removed". At most the last
// byteLimit bytes of what was gained are read, and the last lineLimit lines
// kept. A FIFO, a directory, an unreadable file or a file of the database
// at databasePath (RegularFile) gives Err and keeps the cursor, so the read
// is tried again.
LogChunk ReadLogChunk(const std::string& path, const LogCursor& cursor, std::int64_t byteLimit,
                      std::int64_t lineLimit, const std::string& databasePath = {});

}  // namespace orvik::monitor
