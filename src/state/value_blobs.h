#pragma once
// Sizes and first bytes of stored TEXT or BLOB values, read through SQLite's
// incremental BLOB I/O: opening a value reads only its row's record header,
// and a read fetches only the pages that hold the bytes asked for, so a
// value of hundreds of megabytes costs no more than a small one.
//
// Only for use inside a run of the connection (ReadOnlyDB::Run), whose
// snapshot and deadline the reads share; the object must go before the run
// ends.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "base/result.h"

struct sqlite3;
struct sqlite3_blob;

namespace orvik {

class ValueBlobs {
 public:
  ValueBlobs(sqlite3* db, std::string table);
  ~ValueBlobs();
  ValueBlobs(const ValueBlobs&) = delete;
  ValueBlobs& operator=(const ValueBlobs&) = delete;

  // The size in bytes (in the database's text encoding) of the value in
  // column of the row rowid. Fails for a value that is not TEXT or BLOB.
  Result<std::int64_t> Bytes(const std::string& column, std::int64_t rowid);
  // At most max bytes from the start of that value.
  Result<std::string> Prefix(const std::string& column, std::int64_t rowid, std::size_t max);

 private:
  // A handle on the value, moved to rowid when one is already open for the
  // column: moving costs a seek, opening compiles a statement.
  Result<sqlite3_blob*> at(const std::string& column, std::int64_t rowid);

  sqlite3* db_;
  std::string table_;
  std::unordered_map<std::string, sqlite3_blob*> open_;
};

}  // namespace orvik
