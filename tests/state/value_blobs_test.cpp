// Sizes and first bytes of stored values through incremental BLOB I/O, and
// the column reader's view of a value too large to have been read.

#include "state/value_blobs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "base/text_cap.h"
#include "state/column_reader.h"

namespace orvik {
namespace {

using ::testing::HasSubstr;

class ValueBlobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.exec("CREATE TABLE t (a, b)");
    db.exec("INSERT INTO t VALUES ('héllo', NULL), (x'00ff', 7), ('', 'second')");
  }
  SQLite::Database db{":memory:", SQLite::OPEN_READWRITE};
};

TEST_F(ValueBlobsTest, SizesAndPrefixesOfTextAndBlobValues) {
  ValueBlobs blobs(db.getHandle(), "t");
  struct Case {
    std::string column;
    std::int64_t rowid;
    std::int64_t bytes;
    std::size_t max;
    std::string prefix;
  };
  const std::vector<Case> cases = {
      {"a", 1, 6, 100, "héllo"}, {"a", 1, 6, 2, "h\xc3"}, {"a", 2, 2, 8, std::string("\0\xff", 2)},
      {"a", 3, 0, 8, ""},        {"b", 3, 6, 3, "sec"},
  };
  // One handle per column, moved from row to row and back.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.column + std::to_string(c.rowid));
      auto bytes = blobs.Bytes(c.column, c.rowid);
      ASSERT_TRUE(bytes.ok()) << bytes.error().message();
      EXPECT_EQ(*bytes, c.bytes);
      auto prefix = blobs.Prefix(c.column, c.rowid, c.max);
      ASSERT_TRUE(prefix.ok()) << prefix.error().message();
      EXPECT_EQ(*prefix, c.prefix);
    }
  }
}

TEST_F(ValueBlobsTest, ValuesThatAreNotTextOrBlobAndMissingRowsFail) {
  ValueBlobs blobs(db.getHandle(), "t");
  EXPECT_FALSE(blobs.Bytes("b", 1).ok());  // NULL
  EXPECT_FALSE(blobs.Bytes("b", 2).ok());  // integer
  EXPECT_FALSE(blobs.Bytes("a", 9).ok());  // no such row
  EXPECT_FALSE(blobs.Bytes("c", 1).ok());  // no such column
  // A failed move leaves the column usable.
  auto after = blobs.Bytes("b", 3);
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(*after, 6);
}

TEST(ColumnReaderOversized, TextsAreCutDocumentsEmptyIntegersFail) {
  SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
  SQLite::Statement st(db, "SELECT NULL AS name, NULL AS run_json, NULL AS pid, 'x' AS other");
  ASSERT_TRUE(st.executeStep());
  ColumnReader col(st);
  const std::string prefix(kMaxTextBytes + 1, 'n');
  col.SetOversized(0, 1 << 30, prefix);
  col.SetOversized(1, 1 << 30, "");
  col.SetOversized(2, 1 << 30, "");
  EXPECT_EQ(col.Text(0), std::string(kMaxTextBytes, 'n') + std::string(kCutMark));
  EXPECT_EQ(col.TextOrEmpty(0), col.Text(0));
  EXPECT_EQ(col.Document(1), "");
  EXPECT_EQ(col.DocumentOrEmpty(1), "");
  EXPECT_EQ(col.Text(3), "x");
  EXPECT_FALSE(col.error());
  EXPECT_EQ(col.OptionalInt(2), 0);
  ASSERT_TRUE(col.error());
  EXPECT_THAT(col.error()->message(), HasSubstr("(pid): converting a value of 1073741824 bytes"));
}

}  // namespace
}  // namespace orvik
