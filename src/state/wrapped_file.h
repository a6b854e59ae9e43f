#pragma once
// A file of the never-create layer as it lies in SQLite's allocation: shared
// by the layer (no_create_vfs.cpp) and by what is asked of its open files
// (vfs_files.cpp). Not for use outside those two.

#include <sqlite3.h>

#include <sys/stat.h>

#include <optional>
#include <utility>

#include "state/vfs_files.h"

namespace orvik::wrapped_file {

// A file as this layer hands it to SQLite: its own methods in front, the
// default layer's file right behind in the same allocation.
struct WrappedFile {
  sqlite3_file base;
  sqlite3_vfs* inner;
  // The name SQLite opened the file under; SQLite keeps it valid until the
  // file is closed. The "-shm" index lies beside it.
  const char* name;
  // Whether the index has been seen to exist since it was last unmapped.
  bool shmSeen;
  // For a database file, where its reads and its log's are noted; for a
  // log, the database file it belongs to.
  ReadNotes* notes;
  WrappedFile* database;
  // The "-shm" index as first mapped (device and inode; 0 for an index
  // that changed while it was being mapped), and how far it is mapped; for
  // a "-wal" log, the file as opened.
  dev_t dev;
  ino_t ino;
  sqlite3_int64 mappedBytes;

  sqlite3_file* file() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

inline WrappedFile* wrapped(sqlite3_file* f) {
  return reinterpret_cast<WrappedFile*>(f);
}

inline sqlite3_file* inner(sqlite3_file* f) {
  return wrapped(f)->file();
}

inline const sqlite3_io_methods& methodsOf(sqlite3_file* f) {
  return *inner(f)->pMethods;
}

inline std::optional<std::pair<dev_t, ino_t>> identityOf(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return std::nullopt;
  return std::pair{st.st_dev, st.st_ino};
}

inline bool hasShm(sqlite3_file* f) {
  const sqlite3_io_methods& m = methodsOf(f);
  return m.iVersion >= 2 && m.xShmMap != nullptr;
}

// The methods every file of the layer carries: what tells one apart.
extern const sqlite3_io_methods methods;

inline bool isWrapped(sqlite3_file* f) {
  return f != nullptr && f->pMethods == &methods;
}

// Notes a read of f where its database file's reads are being noted.
void noteRead(sqlite3_file* f, sqlite3_int64 offset, int amount);

}  // namespace orvik::wrapped_file
