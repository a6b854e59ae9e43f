#include "state/column_reader.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <charconv>
#include <cmath>
#include <string_view>

namespace orvik {

bool ColumnReader::isNull(int index) const {
  return st_.getColumn(index).isNull();
}

std::string ColumnReader::Text(int index) {
  // One column object per read: each one holds a counted reference to the
  // statement, and a pass reads hundreds of thousands of columns.
  SQLite::Column col = st_.getColumn(index);
  if (col.isNull()) {
    fail(index, "converting NULL to string is unsupported");
    return {};
  }
  return col.getString();
}

std::string_view ColumnReader::TextView(int index) {
  SQLite::Column col = st_.getColumn(index);
  if (col.isNull()) {
    fail(index, "converting NULL to string is unsupported");
    return {};
  }
  // The text first, then its length, as SQLite asks.
  const char* text = col.getText();
  return std::string_view(text, static_cast<std::size_t>(col.getBytes()));
}

std::string ColumnReader::TextOrEmpty(int index) {
  SQLite::Column col = st_.getColumn(index);
  if (col.isNull()) return {};
  return col.getString();
}

std::int64_t ColumnReader::Int(int index) {
  if (isNull(index)) {
    fail(index, "converting NULL to int64 is unsupported");
    return 0;
  }
  return convertInt(index);
}

std::optional<std::int64_t> ColumnReader::OptionalInt(int index) {
  if (isNull(index)) return std::nullopt;
  return convertInt(index);
}

std::int64_t ColumnReader::convertInt(int index) {
  SQLite::Column col = st_.getColumn(index);
  if (col.isInteger()) return col.getInt64();
  if (col.isFloat()) {
    double d = col.getDouble();
    // 2^63 itself is out of range; everything below converts exactly.
    if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
      return static_cast<std::int64_t>(d);
    }
    fail(index, "converting a non-integral float to int64 is unsupported");
    return 0;
  }
  std::string text = col.getString();
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
    fail(index, "converting \"" + text + "\" to int64 is unsupported");
    return 0;
  }
  return v;
}

void ColumnReader::fail(int index, const std::string& what) {
  if (err_) return;
  err_ =
      Error("scan column " + std::to_string(index) + " (" + st_.getColumnName(index) + "): " + what,
            ErrorKind::Data);
}

}  // namespace orvik
