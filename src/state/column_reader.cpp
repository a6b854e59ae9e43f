/*
 * Each typed read first checks whether the column was marked oversized, then asks the statement
 * for a fresh column object. Failures go through fail, which keeps the row's first error, column
 * name and reason. Reads still return a value after a failure (empty or 0), so the caller checks
 * error() once after the row.
 */
#include "state/column_reader.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <charconv>
#include <cmath>
#include <string_view>

#include "base/text_cap.h"

namespace orvik {

namespace {

// Bytes of a bad value quoted in an error.
constexpr std::size_t kMaxQuotedBytes = 64;

// The column's text without a copy; the text first, then its length, as
// SQLite asks.
std::string_view viewOf(const SQLite::Column& col) {
  const char* text = col.getText();
  return std::string_view(text, static_cast<std::size_t>(col.getBytes()));
}

}  // namespace

bool ColumnReader::isNull(int index) const {
  // An oversized column holds a value, so it never counts as NULL, even when its prefix is empty.
  if (oversized(index) != nullptr) return false;
  return st_.getColumn(index).isNull();
}

void ColumnReader::SetOversized(int index, std::int64_t bytes, std::string prefix) {
  oversized_[index] = Oversized{bytes, std::move(prefix)};
}

const ColumnReader::Oversized* ColumnReader::oversized(int index) const {
  // With nothing marked, the map lookup is skipped.
  if (oversized_.empty()) return nullptr;
  auto it = oversized_.find(index);
  return it == oversized_.end() ? nullptr : &it->second;
}

std::string ColumnReader::Text(int index) {
  return CapText(TextView(index));
}

std::string_view ColumnReader::TextView(int index) {
  if (const Oversized* big = oversized(index)) return big->prefix;
  // One column object per read: each one holds a counted reference to the
  // statement, and a pass reads hundreds of thousands of columns.
  SQLite::Column col = st_.getColumn(index);
  if (col.isNull()) {
    fail(index, "converting NULL to string is unsupported");
    return {};
  }
  return viewOf(col);
}

std::string ColumnReader::TextOrEmpty(int index) {
  if (const Oversized* big = oversized(index)) return CapText(big->prefix);
  SQLite::Column col = st_.getColumn(index);
  if (col.isNull()) return {};
  return CapText(viewOf(col));
}

std::string ColumnReader::Document(int index) {
  // An oversized document is read as the empty text, without recording a failure.
  if (oversized(index) != nullptr) return {};
  return std::string(CapDocument(TextView(index)));
}

std::string ColumnReader::DocumentOrEmpty(int index) {
  if (oversized(index) != nullptr) return {};
  SQLite::Column col = st_.getColumn(index);
  if (col.isNull()) return {};
  return std::string(CapDocument(viewOf(col)));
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
  if (const Oversized* big = oversized(index)) {
    fail(index,
         "converting a value of " + std::to_string(big->bytes) + " bytes to int64 is unsupported");
    return 0;
  }
  SQLite::Column col = st_.getColumn(index);
  // Integers return as stored; floats convert only when integral and in range: 3.0 gives 3, while
  // 3.5 and 1e19 fail.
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
  // Anything else is read as text, which must be an optional plus sign, then a decimal integer
  // filling the whole text. "+42" gives 42 and "-7" gives -7; "42abc", "" and "+" fail, as does a
  // number beyond the int64 range.
  const std::string_view text = viewOf(col);
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
    // The bad text is quoted cut to 64 bytes, so a huge value cannot swell the message.
    fail(index, "converting \"" + CapText(text, kMaxQuotedBytes) + "\" to int64 is unsupported");
    return 0;
  }
  return v;
}

void ColumnReader::fail(int index, const std::string& what) {
  // Only the first failure of a row is kept; later ones leave it as it is.
  if (err_) return;
  failedColumn_ = st_.getColumnName(index);
  failedReason_ = what;
  err_ = Error("scan column " + std::to_string(index) + " (" + failedColumn_ + "): " + what,
               ErrorKind::Data);
}

}  // namespace orvik
