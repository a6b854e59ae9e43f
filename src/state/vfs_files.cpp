/*
 * Reaches the wrapping layer's files through SQLite's file controls. Through them it notes the
 * reads a connection makes, finds its mapped "-shm" region, and checks that the index and the log
 * are still the files their names name. A log links to its database file, so notes set on the
 * database also gather the log's reads.
 */
#include "state/vfs_files.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <new>
#include <string>

#include "state/wal_format.h"
#include "state/wrapped_file.h"

namespace orvik {

namespace wrapped_file {

void noteRead(sqlite3_file* f, sqlite3_int64 offset, int amount) {
  WrappedFile* w = wrapped(f);
  // A file with a database link is the log, so its reads go to the database's notes, tagged as log
  // reads.
  const bool log = w->database != nullptr;
  ReadNotes* notes = log ? w->database->notes : w->notes;
  if (notes == nullptr || notes->lost) return;
  try {
    notes->reads.push_back(NotedRead{log, offset, amount});
  } catch (const std::bad_alloc&) {
    // Once lost is set, later reads are dropped, so the caller can tell an incomplete list from a
    // complete one.
    notes->lost = true;
  }
}

}  // namespace wrapped_file

bool NoteReads(sqlite3_file* f, ReadNotes* notes) {
  // Only a database file takes notes; a log is refused because it follows its database's notes.
  if (!wrapped_file::isWrapped(f) || wrapped_file::wrapped(f)->database != nullptr) {
    return false;
  }
  wrapped_file::wrapped(f)->notes = notes;
  return true;
}

bool IsLogOf(sqlite3_file* log, sqlite3_file* database) {
  return log != nullptr && database != nullptr && wrapped_file::isWrapped(log) &&
         wrapped_file::wrapped(log)->database == wrapped_file::wrapped(database);
}

const volatile void* MappedIndex(sqlite3_file* f) {
  if (!wrapped_file::isWrapped(f) || !wrapped_file::hasShm(f) ||
      !wrapped_file::wrapped(f)->shmSeen) {
    return nullptr;
  }
  // The region is mapped already: asking again only returns it.
  void volatile* region = nullptr;
  const int rc = wrapped_file::methodsOf(f).xShmMap(wrapped_file::inner(f), 0,
                                                    static_cast<int>(IndexRegionBytes), 0, &region);
  // An index this process may only read maps all the same.
  const bool mapped = rc == SQLITE_OK || (rc & 0xff) == SQLITE_READONLY;
  return mapped ? region : nullptr;
}

namespace {

sqlite3_file* fileOf(sqlite3* db, int op) {
  sqlite3_file* f = nullptr;
  if (sqlite3_file_control(db, "main", op, &f) != SQLITE_OK) return nullptr;
  return f != nullptr && f->pMethods != nullptr ? f : nullptr;
}

}  // namespace

sqlite3_file* DatabaseFileOf(sqlite3* db) {
  return fileOf(db, SQLITE_FCNTL_FILE_POINTER);
}

sqlite3_file* LogFileOf(sqlite3* db) {
  return fileOf(db, SQLITE_FCNTL_JOURNAL_POINTER);
}

bool IndexStillMapped(sqlite3_file* f) {
  if (!wrapped_file::isWrapped(f) || wrapped_file::wrapped(f)->database != nullptr ||
      !wrapped_file::wrapped(f)->shmSeen) {
    // No index of this layer is mapped here, so nothing can be cut beneath the connection.
    return true;
  }
  const wrapped_file::WrappedFile* w = wrapped_file::wrapped(f);
  struct stat st {};
  std::string shm;
  try {
    shm = std::string(w->name) + "-shm";
  } catch (const std::bad_alloc&) {
    return false;
  }
  // An inode of 0 fails the check. A file shorter than the mapped part fails too: an index with
  // 32768 bytes mapped but cut to 0 gives false.
  return ::stat(shm.c_str(), &st) == 0 && st.st_dev == w->dev && st.st_ino == w->ino &&
         w->ino != 0 && st.st_size >= w->mappedBytes;
}

bool LogStillNamed(sqlite3_file* log) {
  if (!wrapped_file::isWrapped(log) || wrapped_file::wrapped(log)->database == nullptr) {
    return true;
  }
  const wrapped_file::WrappedFile* w = wrapped_file::wrapped(log);
  const auto id = wrapped_file::identityOf(w->name);
  // Fails when the name no longer resolves, or resolves to another device or inode, as after a
  // rename replaced the log.
  return id && w->ino != 0 && id->first == w->dev && id->second == w->ino;
}

}  // namespace orvik
