// Stored values sorted outside SQLite in exactly SQLite's ORDER BY order,
// and bound back as they were stored.

#include "state/stored_value.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvik {
namespace {

// Values whose order is easy to get wrong: storage classes against each
// other, integers against reals near where a double stops being exact,
// negative zero, texts and BLOBs that are prefixes of each other or hold
// bytes above 0x7f or NUL.
const std::vector<std::string> mixedValues = {"NULL",
                                              "0",
                                              "-0.0",
                                              "0.0",
                                              "1",
                                              "1.5",
                                              "-1",
                                              "-1.5",
                                              "9223372036854775807",
                                              "-9223372036854775808",
                                              "9223372036854775807.0",
                                              "-9223372036854775808.0",
                                              "9007199254740993",
                                              "9007199254740992.0",
                                              "9007199254740992",
                                              "1e300",
                                              "-1e300",
                                              "''",
                                              "'a'",
                                              "'ab'",
                                              "'a' || char(0) || 'b'",
                                              "'b'",
                                              "'B'",
                                              "'0'",
                                              "'10'",
                                              "'9'",
                                              "'é'",
                                              "'z'",
                                              "x''",
                                              "x'00'",
                                              "x'61'",
                                              "x'6162'",
                                              "x'ff'",
                                              "'2026-01-01T00:00:00Z'",
                                              "'2026-01-01T00:00:00.5Z'",
                                              "NULL",
                                              "1",
                                              "'a'"};

// Builds each mixed value into an untyped column and reads it back as a StoredValue paired with
// its rowid. It then requires that a stable sort by CompareStored gives the same rowid order as
// SQLite's ORDER BY, ascending and descending.
TEST(StoredValueTest, SortsAsSQLiteOrdersAColumn) {
  SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
  db.exec("CREATE TABLE t (v)");
  // The entries are SQL expressions spliced into the statement, so forms such as x'ff' and char(0)
  // keep their storage class.
  for (const std::string& v : mixedValues) db.exec("INSERT INTO t (v) VALUES (" + v + ")");
  std::vector<std::pair<StoredValue, std::int64_t>> values;
  {
    // Reading in rowid order pairs each StoredValue with the rowid that links it to SQLite's sort.
    SQLite::Statement st(db, "SELECT v, rowid FROM t ORDER BY rowid");
    while (st.executeStep())
      values.emplace_back(StoredValue(st.getColumn(0)), st.getColumn(1).getInt64());
  }
  for (bool descending : {false, true}) {
    SCOPED_TRACE(descending ? "DESC" : "ASC");
    std::vector<std::int64_t> want;
    // ", rowid" breaks ties between equal values, such as the repeated NULL, 1 and 'a', and
    // numbers SQLite treats as equal, like 0 and 0.0. The stable sort below keeps those ties in
    // the same rowid order.
    SQLite::Statement st(db, std::string("SELECT rowid FROM t ORDER BY v ") +
                                 (descending ? "DESC" : "ASC") + ", rowid");
    while (st.executeStep()) want.push_back(st.getColumn(0).getInt64());
    auto sorted = values;
    // The descending case flips the test to c > 0 instead of reversing the sorted list. Ties
    // therefore stay in ascending rowid order, matching the ascending ", rowid" in the query.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
      const int c = CompareStored(a.first, b.first);
      return descending ? c > 0 : c < 0;
    });
    std::vector<std::int64_t> got;
    for (const auto& [value, rowid] : sorted) got.push_back(rowid);
    EXPECT_EQ(got, want);
  }
}

// Each value is bound back as ?1. typeof(?1) must match the storage class it was read with, and "v
// IS ?1" must select exactly its own row. So 7, '7' and x'37' stay distinct, and NULL matches only
// NULL because IS, unlike =, matches NULL.
TEST(StoredValueTest, BindsAValueBackAsItWasStored) {
  SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
  db.exec("CREATE TABLE t (v)");
  db.exec("INSERT INTO t VALUES (NULL), (7), (2.5), ('7'), (x'37'), ('é'), ('')");
  SQLite::Statement st(db, "SELECT v, typeof(v), rowid FROM t");
  while (st.executeStep()) {
    const StoredValue value(st.getColumn(0));
    // IsNull has to agree with the column itself before binding is checked.
    EXPECT_EQ(value.IsNull(), st.getColumn(0).isNull());
    SQLite::Statement back(db,
                           "SELECT typeof(?1), (SELECT group_concat(rowid) FROM t WHERE v IS ?1)");
    value.BindTo(back, 1);
    ASSERT_TRUE(back.executeStep());
    EXPECT_EQ(back.getColumn(0).getString(), st.getColumn(1).getString());
    EXPECT_EQ(back.getColumn(1).getString(), st.getColumn(2).getString());
  }
}

}  // namespace
}  // namespace orvik
