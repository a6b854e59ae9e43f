/*
 * Tests ColumnReader, which reads the current row of a stepped SQLite statement as text, integers,
 * optional integers or documents. Instead of throwing, it keeps the first failed conversion, and
 * error() then returns a message naming the column's index and name. Text reads are capped at
 * kMaxTextBytes and end with kCutMark. Document reads give an empty string when the value is too
 * long to cut, and TextView returns the value whole.
 */
#include "state/column_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "base/text_cap.h"

namespace orvik {
namespace {

using ::testing::HasSubstr;

class ColumnReaderTest : public ::testing::Test {
 protected:
  // A fresh in-memory database for each test, used only to evaluate SELECT expressions.
  SQLite::Database db{":memory:", SQLite::OPEN_READWRITE};
};

TEST_F(ColumnReaderTest, ConvertsWhatConvertsAndRefusesNull) {
  // The integer 42 also reads as text, and the float 3.0 converts because it is integral. The
  // strings '12' and '+7' convert, and the blob reads as its bytes.
  SQLite::Statement st(db, "SELECT 'x', NULL, 42, 3.0, '12', '+7', NULL, x'6869'");
  ASSERT_TRUE(st.executeStep());
  ColumnReader col(st);
  EXPECT_EQ(col.Text(0), "x");
  EXPECT_EQ(col.TextOrEmpty(1), "");
  EXPECT_EQ(col.Text(2), "42");
  EXPECT_EQ(col.Int(2), 42);
  EXPECT_EQ(col.Int(3), 3);
  EXPECT_EQ(col.Int(4), 12);
  EXPECT_EQ(col.Int(5), 7);
  EXPECT_EQ(col.OptionalInt(6), std::nullopt);
  EXPECT_EQ(col.OptionalInt(2), 42);
  EXPECT_EQ(col.Text(7), "hi");
  EXPECT_FALSE(col.error());
}

TEST_F(ColumnReaderTest, FirstFailureIsKeptWithColumnName) {
  struct Case {
    std::string select;
    std::function<void(ColumnReader&)> read;
    std::string message;
  };
  // A leading space, a 20-digit number beyond int64, and 1e19 beyond the int64 range are all
  // refused.
  const std::vector<Case> cases = {
      {"SELECT NULL AS tags_json", [](ColumnReader& c) { c.Text(0); },
       "scan column 0 (tags_json): converting NULL to string is unsupported"},
      {"SELECT NULL AS seq", [](ColumnReader& c) { c.Int(0); }, "converting NULL to int64"},
      {"SELECT 3.5 AS pid", [](ColumnReader& c) { c.OptionalInt(0); }, "non-integral float"},
      {"SELECT 'abc' AS pid", [](ColumnReader& c) { c.OptionalInt(0); },
       "converting \"abc\" to int64"},
      {"SELECT ' 12' AS pid", [](ColumnReader& c) { c.Int(0); }, "to int64"},
      {"SELECT '99999999999999999999' AS pid", [](ColumnReader& c) { c.Int(0); }, "to int64"},
      {"SELECT 1e19 AS pid", [](ColumnReader& c) { c.Int(0); }, "non-integral float"},
      {"SELECT NULL AS a, NULL AS b",
       [](ColumnReader& c) {
         // Column 1 fails first, so the message must name b; the later failure on column 0 does
         // not replace it.
         c.Text(1);
         c.Text(0);
       },
       "(b)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select);
    SQLite::Statement st(db, c.select);
    ASSERT_TRUE(st.executeStep());
    ColumnReader col(st);
    c.read(col);
    ASSERT_TRUE(col.error());
    EXPECT_THAT(col.error()->message(), HasSubstr(c.message));
  }
}

// A field of any size costs what a screen can show of it: texts are cut to
// the cap with the cut marked, documents too long to cut are empty, and a
// bad value is quoted only in part. Only the view reads a text whole.
TEST_F(ColumnReaderTest, CapsTextsAsTheyAreRead) {
  SQLite::Statement st(db,
                       "SELECT printf('%.*c', 10485760, 'n') AS name, 'short' AS status, "
                       "NULL AS notes, '[' || printf('%.*c', 70000, ' ') || ']' AS run_json, "
                       "'[\"a\"]' AS tags_json, printf('%.*c', 1000000, 'x') AS pid");
  ASSERT_TRUE(st.executeStep());
  ColumnReader col(st);
  const std::string name = col.Text(0);
  // A ten-megabyte text comes back as exactly kMaxTextBytes of it plus the cut mark.
  EXPECT_EQ(name, std::string(kMaxTextBytes, 'n') + std::string(kCutMark));
  EXPECT_EQ(col.TextOrEmpty(0), name);
  EXPECT_EQ(col.TextView(0).size(), std::size_t{10485760});
  EXPECT_EQ(col.Text(1), "short");
  EXPECT_EQ(col.TextOrEmpty(2), "");
  EXPECT_EQ(col.DocumentOrEmpty(2), "");
  // The 70002-byte JSON array is too long to cut, so it reads as empty, and without setting an
  // error (checked below).
  EXPECT_EQ(col.DocumentOrEmpty(3), "");
  EXPECT_EQ(col.Document(3), "");
  EXPECT_EQ(col.Document(4), "[\"a\"]");
  EXPECT_FALSE(col.error());
  col.Int(5);
  ASSERT_TRUE(col.error());
  // Quoting the million-byte value keeps the message under 200 bytes, with the quoted part ending
  // in "xxx…".
  EXPECT_LT(col.error()->message().size(), std::size_t{200});
  EXPECT_THAT(col.error()->message(), HasSubstr("xxx…\" to int64"));
}

}  // namespace
}  // namespace orvik
