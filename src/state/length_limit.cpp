/*
 * Lowers the connection's length limit while the object lives and restores it afterwards.
 */
#include "state/length_limit.h"

#include <sqlite3.h>

#include <algorithm>

namespace orvik {

// The request is clamped between 1 and the current limit, read with -1, so it never raises it.
LengthLimit::LengthLimit(sqlite3* db, std::int64_t bytes)
    : db_(db),
      previous_(sqlite3_limit(db, SQLITE_LIMIT_LENGTH,
                              static_cast<int>(std::clamp<std::int64_t>(
                                  bytes, 1, sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1))))) {}

LengthLimit::~LengthLimit() {
  sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, previous_);
}

bool IsTooBig(int code) {
  return (code & 0xff) == SQLITE_TOOBIG;
}

}  // namespace orvik
