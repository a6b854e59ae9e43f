#pragma once
// A lower limit on the size of one value, for as long as the object lives.
// SQLite checks a stored TEXT or BLOB against it from the size in the row's
// record header, before reading any page of the value, and fails the step
// with SQLITE_TOOBIG: so a statement that reads a whole row costs what its
// small values cost, and a row that holds a larger one is told apart
// without loading it.
//
// The limit belongs to the connection; keep the object's life to the steps
// that rely on it.

#include <cstdint>

struct sqlite3;

namespace orvik {

class LengthLimit {
 public:
  LengthLimit(sqlite3* db, std::int64_t bytes);
  ~LengthLimit();
  LengthLimit(const LengthLimit&) = delete;
  LengthLimit& operator=(const LengthLimit&) = delete;

 private:
  sqlite3* db_;
  int previous_;
};

// Whether an error code (primary or extended) is SQLite's "too big".
bool IsTooBig(int code);

}  // namespace orvik
