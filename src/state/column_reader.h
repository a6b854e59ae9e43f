#pragma once
// Typed reads of one result row. SQLiteCpp reads NULL as an empty text or 0,
// which would hide a damaged row; this reader refuses NULL where a value is
// required and integers that are not integers, and keeps the first such
// failure for the caller to return.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace SQLite {
class Statement;
}

namespace orvik {

class ColumnReader {
 public:
  explicit ColumnReader(const SQLite::Statement& st) : st_(st) {}

  // Text of a column that must not be NULL; numbers read as their text.
  std::string Text(int index);
  // Text(index) as a view into the row, valid until the statement steps
  // again: for a text that is only read once, such as JSON to decode.
  std::string_view TextView(int index);
  // Text of a column where NULL means the empty text.
  std::string TextOrEmpty(int index);
  // An integer column that must not be NULL. Floats with an integral value
  // and texts holding a decimal integer convert; anything else fails.
  std::int64_t Int(int index);
  // An integer column where NULL means absent.
  std::optional<std::int64_t> OptionalInt(int index);

  // The first failed conversion of this row, if any.
  const std::optional<Error>& error() const { return err_; }

 private:
  bool isNull(int index) const;
  std::int64_t convertInt(int index);
  void fail(int index, const std::string& what);

  const SQLite::Statement& st_;
  std::optional<Error> err_;
};

}  // namespace orvik
