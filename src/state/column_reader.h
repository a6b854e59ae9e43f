#pragma once
// Typed reads of one result row. SQLiteCpp reads NULL as an empty text or 0,
// which would hide a damaged row; this reader refuses NULL where a value is
// required and integers that are not integers, and keeps the first such
// failure for the caller to return.
//
// Texts are capped as they are read (base/text_cap.h): a row never costs
// more than what could be shown of it, however large its fields are.

#include <cstdint>
#include <map>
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
  // Cut to kMaxTextBytes, with the cut marked.
  std::string Text(int index);
  // The whole text of a column that must not be NULL, as a view into the
  // row, valid until the statement steps again: for a text that is only
  // read once, such as JSON to decode, and never kept.
  std::string_view TextView(int index);
  // Text(index), where NULL means the empty text.
  std::string TextOrEmpty(int index);
  // A JSON document of a column that must not be NULL: the empty text when
  // it is longer than kMaxDocumentBytes.
  std::string Document(int index);
  // Document(index), where NULL means the empty text.
  std::string DocumentOrEmpty(int index);
  // An integer column that must not be NULL. Floats with an integral value
  // and texts holding a decimal integer convert; anything else fails.
  std::int64_t Int(int index);
  // An integer column where NULL means absent.
  std::optional<std::int64_t> OptionalInt(int index);

  // Marks the value of a column as too large to have been read: its size in
  // bytes and its first bytes, read elsewhere (ValueBlobs). Texts are then
  // cut from the prefix, documents read as the empty text, and integers fail.
  void SetOversized(int index, std::int64_t bytes, std::string prefix);

  // The first failed conversion of this row, if any.
  const std::optional<Error>& error() const { return err_; }
  // Its column's name and what went wrong, apart; empty while none failed.
  const std::string& failedColumn() const { return failedColumn_; }
  const std::string& failedReason() const { return failedReason_; }

 private:
  bool isNull(int index) const;
  std::int64_t convertInt(int index);
  void fail(int index, const std::string& what);

  struct Oversized {
    std::int64_t bytes = 0;
    std::string prefix;
  };
  const Oversized* oversized(int index) const;

  const SQLite::Statement& st_;
  std::optional<Error> err_;
  std::string failedColumn_;
  std::string failedReason_;
  std::map<int, Oversized> oversized_;
};

}  // namespace orvik
