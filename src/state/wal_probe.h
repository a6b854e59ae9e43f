#pragma once
// Whether a write-ahead log holds commits that its database file lacks.

#include <string>

namespace orvik {

// True when the "-wal" file beside the database holds at least one frame of
// the current log: commits that an immutable read of the database cannot
// see, left by a writer that stopped without checkpointing. Opens only the
// "-wal" file, never the database: closing a descriptor of the database
// would release every lock this process holds on it. SQLite takes no locks
// on the "-wal" file itself.
bool WALHoldsFrames(const std::string& dbPath);

}  // namespace orvik
