/*
 * Keeps one open incremental BLOB handle per column of one table, moves it from row to row, and
 * reads value sizes and leading bytes through it. Errors carry SQLite's own message, classed as
 * Busy for lock and interrupt codes, so a caller can treat them like a lock. The destructor closes
 * every handle still open.
 */
#include "state/value_blobs.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace orvik {

namespace {

// An interrupt is the run's deadline or a cancel: busy, like a lock.
Error blobError(sqlite3* db, int rc) {
  // Extended result codes keep the primary code in the low byte, so SQLITE_BUSY_SNAPSHOT masks to
  // SQLITE_BUSY.
  const int primary = rc & 0xff;
  ErrorKind kind = primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_INTERRUPT
                       ? ErrorKind::Busy
                       : ErrorKind::Database;
  return Error(sqlite3_errmsg(db), kind);
}

}  // namespace

ValueBlobs::ValueBlobs(sqlite3* db, std::string table) : db_(db), table_(std::move(table)) {}

ValueBlobs::~ValueBlobs() {
  for (auto& entry : open_) sqlite3_blob_close(entry.second);
}

Result<sqlite3_blob*> ValueBlobs::at(const std::string& column, std::int64_t rowid) {
  auto it = open_.find(column);
  if (it != open_.end()) {
    if (sqlite3_blob_reopen(it->second, rowid) == SQLITE_OK) return it->second;
    // A failed move leaves the handle unusable; opening afresh gives the
    // reason in SQLite's words.
    sqlite3_blob_close(it->second);
    open_.erase(it);
  }
  sqlite3_blob* blob = nullptr;
  // Flags 0 open the handle read-only, in the "main" schema.
  const int rc = sqlite3_blob_open(db_, "main", table_.c_str(), column.c_str(), rowid, 0, &blob);
  if (rc != SQLITE_OK) {
    Error err = blobError(db_, rc);
    sqlite3_blob_close(blob);
    return err;
  }
  open_.emplace(column, blob);
  return blob;
}

Result<std::int64_t> ValueBlobs::Bytes(const std::string& column, std::int64_t rowid) {
  auto blob = at(column, rowid);
  if (!blob) return blob.error();
  return static_cast<std::int64_t>(sqlite3_blob_bytes(*blob));
}

Result<std::string> ValueBlobs::Prefix(const std::string& column, std::int64_t rowid,
                                       std::size_t max) {
  auto blob = at(column, rowid);
  if (!blob) return blob.error();
  const auto size = static_cast<std::size_t>(sqlite3_blob_bytes(*blob));
  // Clamped to the value's size, so a 10-byte value read with max 4096 yields 10 bytes.
  std::string bytes(std::min(size, max), '\0');
  // A zero-length value, or a max of 0, returns an empty string without reading.
  if (bytes.empty()) return bytes;
  const int rc = sqlite3_blob_read(*blob, bytes.data(), static_cast<int>(bytes.size()), 0);
  if (rc != SQLITE_OK) return blobError(db_, rc);
  return bytes;
}

}  // namespace orvik
