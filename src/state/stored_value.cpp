/*
 * Copies a column's value together with its storage class, and orders such values as SQLite does.
 * Values are ranked by class first: NULL, then numbers, then text, then BLOB. Within a rank,
 * numbers compare by value, and text and BLOBs compare by bytes. Values come from a result column
 * or from the four factories, and BindTo hands each one back to a statement in the same class.
 */
#include "state/stored_value.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace orvik {

namespace {

// An integer against a real the way SQLite compares them: through a long
// double, which holds every 64-bit integer exactly.
int compareIntReal(std::int64_t i, double r) {
  // With a long double no wider than double, the integer 2^53+1 would round to 2^53 and compare
  // equal to the real 2^53.
  static_assert(sizeof(long double) > sizeof(double), "an int64 must convert exactly");
  const long double x = static_cast<long double>(i);
  if (x < r) return -1;
  if (x > r) return 1;
  return 0;
}

int compareBytes(const std::string& a, const std::string& b) {
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c != 0) return c;
  // With an equal common prefix, the shorter value sorts first, so "ab" sorts before "abc".
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

StoredValue::StoredValue(const SQLite::Column& c) {
  switch (c.getType()) {
    case SQLITE_INTEGER:
      kind_ = Kind::Integer;
      integer_ = c.getInt64();
      break;
    case SQLITE_FLOAT:
      kind_ = Kind::Real;
      real_ = c.getDouble();
      break;
    case SQLITE_TEXT:
      kind_ = Kind::Text;
      bytes_.assign(c.getText(), static_cast<std::size_t>(c.getBytes()));
      break;
    case SQLITE_BLOB:
      kind_ = Kind::Blob;
      bytes_.assign(static_cast<const char*>(c.getBlob()), static_cast<std::size_t>(c.getBytes()));
      break;
    // SQLITE_NULL, or any other type code, leaves the default NULL kind.
    default:
      break;
  }
}

StoredValue StoredValue::Integer(std::int64_t v) {
  StoredValue s;
  s.kind_ = Kind::Integer;
  s.integer_ = v;
  return s;
}

StoredValue StoredValue::Real(double v) {
  StoredValue s;
  s.kind_ = Kind::Real;
  s.real_ = v;
  return s;
}

StoredValue StoredValue::Text(std::string v) {
  StoredValue s;
  s.kind_ = Kind::Text;
  s.bytes_ = std::move(v);
  return s;
}

StoredValue StoredValue::Blob(std::string v) {
  StoredValue s;
  s.kind_ = Kind::Blob;
  s.bytes_ = std::move(v);
  return s;
}

void StoredValue::BindTo(SQLite::Statement& st, int index) const {
  switch (kind_) {
    case Kind::Integer:
      st.bind(index, static_cast<int64_t>(integer_));
      break;
    case Kind::Real:
      st.bind(index, real_);
      break;
    case Kind::Text:
      st.bind(index, bytes_);
      break;
    case Kind::Blob:
      // Bound with its explicit size so that it keeps the BLOB class instead of becoming text.
      st.bind(index, bytes_.data(), static_cast<int>(bytes_.size()));
      break;
    case Kind::Null:
      st.bind(index);
      break;
  }
}

int CompareStored(const StoredValue& a, const StoredValue& b) {
  using Kind = StoredValue::Kind;
  // Integers and reals share one rank: they compare by value.
  auto rank = [](Kind k) {
    switch (k) {
      case Kind::Null:
        return 0;
      case Kind::Integer:
      case Kind::Real:
        return 1;
      case Kind::Text:
        return 2;
      case Kind::Blob:
        return 3;
    }
    return 0;
  };
  const int ra = rank(a.kind_);
  const int rb = rank(b.kind_);
  // A difference in rank decides on its own: Integer 5 sorts before Text "1".
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (a.kind_) {
    case Kind::Null:
      return 0;
    case Kind::Integer:
      if (b.kind_ == Kind::Real) return compareIntReal(a.integer_, b.real_);
      return a.integer_ < b.integer_ ? -1 : a.integer_ > b.integer_ ? 1 : 0;
    case Kind::Real:
      // Negated because compareIntReal takes the integer first. For Real 2.5 against Integer 3,
      // compareIntReal(3, 2.5) gives 1, so the result is -1.
      if (b.kind_ == Kind::Integer) return -compareIntReal(b.integer_, a.real_);
      return a.real_ < b.real_ ? -1 : a.real_ > b.real_ ? 1 : 0;
    case Kind::Text:
    case Kind::Blob:
      // Equal ranks mean b has the same kind as a here, so only text meets text and only BLOB
      // meets BLOB.
      return compareBytes(a.bytes_, b.bytes_);
  }
  return 0;
}

}  // namespace orvik
