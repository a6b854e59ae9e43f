#pragma once
// Telling apart a write-ahead-log database that no writer has open.

#include <string>

namespace orvik {

// True when the file's header says it is in WAL mode (bytes 18 and 19 are
// both 2) and no "-shm" file lies beside it. A read-only connection to such a
// database would create the "-wal" and "-shm" files and leave them behind,
// so it has to be read through an immutable connection instead. False for a
// missing or unreadable file and for a rollback-journal database.
bool IsWALWithoutShm(const std::string& path);

// True when IsWALWithoutShm holds and the "-wal" file beside the database
// holds at least one frame of the current log: commits that an immutable
// read cannot see, left by a writer that stopped without checkpointing.
bool HasUnreadWAL(const std::string& path);

}  // namespace orvik
