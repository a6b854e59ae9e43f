#pragma once
// A copy of one stored value with its storage class, and SQLite's own order
// of such values: what ORDER BY gives for a column of BINARY collation in a
// UTF-8 database. Lets rows be sorted outside SQLite exactly as a statement
// would sort them, or a value be bound back where a statement compares with
// it.

#include <cstdint>
#include <string>

namespace SQLite {
class Column;
class Statement;
}  // namespace SQLite

namespace orvik {

class StoredValue {
 public:
  StoredValue() = default;  // NULL
  explicit StoredValue(const SQLite::Column& c);
  static StoredValue Integer(std::int64_t v);
  static StoredValue Real(double v);
  static StoredValue Text(std::string v);
  static StoredValue Blob(std::string v);

  // Binds the value as it was stored, so that a comparison in a statement
  // orders it as an index does.
  void BindTo(SQLite::Statement& st, int index) const;
  bool IsNull() const { return kind_ == Kind::Null; }

  // Below zero, zero or above zero as a sorts before, with or after b:
  // NULL first, then numbers by value (an integer against a real exactly),
  // then texts, then BLOBs, each of these by their bytes.
  friend int CompareStored(const StoredValue& a, const StoredValue& b);

 private:
  enum class Kind { Null, Integer, Real, Text, Blob };
  Kind kind_ = Kind::Null;
  std::int64_t integer_ = 0;
  double real_ = 0;
  std::string bytes_;
};

}  // namespace orvik
