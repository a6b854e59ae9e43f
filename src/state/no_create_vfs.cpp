#include "state/no_create_vfs.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "state/wal_format.h"
#include "state/wrapped_file.h"

namespace orvik {

namespace {

constexpr const char* vfsName = "orvik-no-create";

int fileClose(sqlite3_file* f) {
  return wrapped_file::methodsOf(f).xClose(wrapped_file::inner(f));
}
int fileRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
  wrapped_file::noteRead(f, offset, amount);
  return wrapped_file::methodsOf(f).xRead(wrapped_file::inner(f), buf, amount, offset);
}
int fileWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
  return wrapped_file::methodsOf(f).xWrite(wrapped_file::inner(f), buf, amount, offset);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
  return wrapped_file::methodsOf(f).xTruncate(wrapped_file::inner(f), size);
}
int fileSync(sqlite3_file* f, int flags) {
  return wrapped_file::methodsOf(f).xSync(wrapped_file::inner(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
  return wrapped_file::methodsOf(f).xFileSize(wrapped_file::inner(f), size);
}
int fileLock(sqlite3_file* f, int level) {
  return wrapped_file::methodsOf(f).xLock(wrapped_file::inner(f), level);
}
int fileUnlock(sqlite3_file* f, int level) {
  return wrapped_file::methodsOf(f).xUnlock(wrapped_file::inner(f), level);
}
int fileCheckReservedLock(sqlite3_file* f, int* out) {
  return wrapped_file::methodsOf(f).xCheckReservedLock(wrapped_file::inner(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
  return wrapped_file::methodsOf(f).xFileControl(wrapped_file::inner(f), op, arg);
}
int fileSectorSize(sqlite3_file* f) {
  return wrapped_file::methodsOf(f).xSectorSize(wrapped_file::inner(f));
}
int fileDeviceCharacteristics(sqlite3_file* f) {
  return wrapped_file::methodsOf(f).xDeviceCharacteristics(wrapped_file::inner(f));
}

// The default layer opens a missing index with O_CREAT; it gets to open the
// index only once this connection has seen the file there.
int fileShmMap(sqlite3_file* f, int page, int pageSize, int extend, void volatile** out) {
  *out = nullptr;
  if (!wrapped_file::hasShm(f)) return SQLITE_IOERR_SHMMAP;
  wrapped_file::WrappedFile* w = wrapped_file::wrapped(f);
  if (!w->shmSeen) {
    std::string shm;
    try {
      shm = std::string(w->name) + "-shm";
    } catch (const std::bad_alloc&) {
      return SQLITE_NOMEM;
    }
    int exists = 0;
    const int rc = w->inner->xAccess(w->inner, shm.c_str(), SQLITE_ACCESS_EXISTS, &exists);
    if (rc != SQLITE_OK) return rc;
    if (exists == 0) return SQLITE_CANTOPEN;
  }
  const bool first = !w->shmSeen;
  std::optional<std::pair<dev_t, ino_t>> before;
  std::string shm;
  if (first) {
    try {
      shm = std::string(w->name) + "-shm";
    } catch (const std::bad_alloc&) {
      return SQLITE_NOMEM;
    }
    before = wrapped_file::identityOf(shm.c_str());
  }
  const int rc =
      wrapped_file::methodsOf(f).xShmMap(wrapped_file::inner(f), page, pageSize, extend, out);
  // Mapped, or mapped read-only: the default layer holds the index open now.
  w->shmSeen = rc == SQLITE_OK || (rc & 0xff) == SQLITE_READONLY;
  if (!w->shmSeen) return rc;
  if (first) {
    // The file the default layer opened is the one the name named before
    // and after it did; a file that changed in between is taken as replaced
    // at the next check.
    const auto after = wrapped_file::identityOf(shm.c_str());
    const bool steady = before && after && *before == *after;
    w->dev = steady ? after->first : 0;
    w->ino = steady ? after->second : 0;
    w->mappedBytes = 0;
  }
  if (*out != nullptr) {
    w->mappedBytes =
        std::max<sqlite3_int64>(w->mappedBytes, (static_cast<sqlite3_int64>(page) + 1) *
                                                    static_cast<sqlite3_int64>(pageSize));
  }
  return rc;
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags) {
  if (!wrapped_file::hasShm(f)) return SQLITE_IOERR_SHMLOCK;
  return wrapped_file::methodsOf(f).xShmLock(wrapped_file::inner(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* f) {
  if (wrapped_file::hasShm(f)) wrapped_file::methodsOf(f).xShmBarrier(wrapped_file::inner(f));
}
int fileShmUnmap(sqlite3_file* f, int deleteFlag) {
  wrapped_file::wrapped(f)->shmSeen = false;
  if (!wrapped_file::hasShm(f)) return SQLITE_OK;
  // A reader never removes the index, whatever SQLite asks.
  (void)deleteFlag;
  return wrapped_file::methodsOf(f).xShmUnmap(wrapped_file::inner(f), 0);
}
int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  const sqlite3_io_methods& m = wrapped_file::methodsOf(f);
  if (m.iVersion < 3 || m.xFetch == nullptr) {
    *out = nullptr;
    return SQLITE_OK;
  }
  // A page read through a mapping is a read all the same.
  wrapped_file::noteRead(f, offset, amount);
  return m.xFetch(wrapped_file::inner(f), offset, amount, out);
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
  const sqlite3_io_methods& m = wrapped_file::methodsOf(f);
  if (m.iVersion < 3 || m.xUnfetch == nullptr) return SQLITE_OK;
  return m.xUnfetch(wrapped_file::inner(f), offset, p);
}

}  // namespace

namespace wrapped_file {
const sqlite3_io_methods methods = {
    3,
    fileClose,
    fileRead,
    fileWrite,
    fileTruncate,
    fileSync,
    fileSize,
    fileLock,
    fileUnlock,
    fileCheckReservedLock,
    fileControl,
    fileSectorSize,
    fileDeviceCharacteristics,
    fileShmMap,
    fileShmLock,
    fileShmBarrier,
    fileShmUnmap,
    fileFetch,
    fileUnfetch,
};
}  // namespace wrapped_file

namespace {

sqlite3_vfs* innerOf(sqlite3_vfs* vfs) {
  return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

int vfsOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  sqlite3_vfs* in = innerOf(vfs);
  wrapped_file::WrappedFile* w = wrapped_file::wrapped(f);
  w->base.pMethods = nullptr;
  w->inner = in;
  w->name = name;
  w->shmSeen = false;
  w->notes = nullptr;
  w->database = nullptr;
  // A log is opened by the connection of its database, under a name that
  // leads back to the database's file.
  if (name != nullptr && (flags & SQLITE_OPEN_WAL) != 0) {
    sqlite3_file* db = sqlite3_database_file_object(name);
    if (db != nullptr && db->pMethods == &wrapped_file::methods)
      w->database = wrapped_file::wrapped(db);
  }
  // Temporary files (no name) go to the temporary directory, never beside
  // the database; every named file is opened read-only if it is there.
  if (name != nullptr) {
    flags &= ~(SQLITE_OPEN_CREATE | SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXCLUSIVE |
               SQLITE_OPEN_DELETEONCLOSE);
    flags |= SQLITE_OPEN_READONLY;
  }
  w->dev = 0;
  w->ino = 0;
  w->mappedBytes = 0;
  const int rc = in->xOpen(in, name, w->file(), flags, outFlags);
  // SQLite closes a file whose methods are set, even after a failed open.
  if (w->file()->pMethods != nullptr) w->base.pMethods = &wrapped_file::methods;
  if (rc == SQLITE_OK && w->database != nullptr) {
    // A log is looked up by name again at each check; a rename over it
    // between the open and this stat shows as a replacement then.
    if (auto id = wrapped_file::identityOf(name)) std::tie(w->dev, w->ino) = *id;
  }
  return rc;
}

int vfsDelete(sqlite3_vfs*, const char*, int) {
  return SQLITE_IOERR_DELETE;
}
int vfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return innerOf(vfs)->xAccess(innerOf(vfs), name, flags, out);
}
int vfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return innerOf(vfs)->xFullPathname(innerOf(vfs), name, size, out);
}
void* vfsDlOpen(sqlite3_vfs* vfs, const char* name) {
  return innerOf(vfs)->xDlOpen(innerOf(vfs), name);
}
void vfsDlError(sqlite3_vfs* vfs, int size, char* out) {
  innerOf(vfs)->xDlError(innerOf(vfs), size, out);
}
void (*vfsDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
  return innerOf(vfs)->xDlSym(innerOf(vfs), handle, symbol);
}
void vfsDlClose(sqlite3_vfs* vfs, void* handle) {
  innerOf(vfs)->xDlClose(innerOf(vfs), handle);
}
int vfsRandomness(sqlite3_vfs* vfs, int size, char* out) {
  return innerOf(vfs)->xRandomness(innerOf(vfs), size, out);
}
int vfsSleep(sqlite3_vfs* vfs, int micros) {
  return innerOf(vfs)->xSleep(innerOf(vfs), micros);
}
int vfsCurrentTime(sqlite3_vfs* vfs, double* out) {
  return innerOf(vfs)->xCurrentTime(innerOf(vfs), out);
}
int vfsGetLastError(sqlite3_vfs* vfs, int size, char* out) {
  return innerOf(vfs)->xGetLastError(innerOf(vfs), size, out);
}
int vfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  sqlite3_vfs* in = innerOf(vfs);
  if (in->iVersion >= 2 && in->xCurrentTimeInt64 != nullptr) {
    return in->xCurrentTimeInt64(in, out);
  }
  double days = 0;
  const int rc = in->xCurrentTime(in, &days);
  *out = static_cast<sqlite3_int64>(days * 86400000.0);
  return rc;
}

// Registers the layer over the default one. SQLite keeps a pointer to the
// record for the life of the process, and nothing changes it afterwards.
bool registerVFS() {
  sqlite3_vfs* in = sqlite3_vfs_find(nullptr);
  if (in == nullptr) return false;
  static sqlite3_vfs vfs{};
  vfs.iVersion = 2;
  vfs.szOsFile = static_cast<int>(sizeof(wrapped_file::WrappedFile)) + in->szOsFile;
  vfs.mxPathname = in->mxPathname;
  vfs.zName = vfsName;
  vfs.pAppData = in;
  vfs.xOpen = vfsOpen;
  vfs.xDelete = vfsDelete;
  vfs.xAccess = vfsAccess;
  vfs.xFullPathname = vfsFullPathname;
  vfs.xDlOpen = vfsDlOpen;
  vfs.xDlError = vfsDlError;
  vfs.xDlSym = vfsDlSym;
  vfs.xDlClose = vfsDlClose;
  vfs.xRandomness = vfsRandomness;
  vfs.xSleep = vfsSleep;
  vfs.xCurrentTime = vfsCurrentTime;
  vfs.xGetLastError = vfsGetLastError;
  vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
  return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
}

}  // namespace

const char* NoCreateVFSName() {
  static const bool registered = registerVFS();
  // Without it SQLite fails the open with "no such vfs", which is an error
  // the caller reports, never a file created.
  (void)registered;
  return vfsName;
}

}  // namespace orvik
