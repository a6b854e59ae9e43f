/*
 * Checks the job record helpers with tables. DurationSeconds turns a start and end stamp, with
 * offsets and fractions, into seconds, and gives nothing for a reversed, empty or malformed pair.
 * DisplayName trims ASCII and Unicode white space and falls back to the job id. Points built from
 * one stamp share it while their sequence number matches, and get a copy of its texts otherwise.
 */
#include "monitor/records/records.h"

#include <gtest/gtest.h>

namespace orvik::monitor {
namespace {

// The +02:00 start is 08:00 UTC, so an end one second later gives 1.0. A tenth fractional digit is
// not kept, and a space in place of T is refused.
TEST(DurationSeconds, Table) {
  struct Case {
    std::string start, end;
    std::optional<double> want;
  } cases[] = {
      {"2024-01-01T10:00:00Z", "2024-01-01T10:01:30.5Z", 90.5},
      {"2024-01-01T10:00:00+02:00", "2024-01-01T08:00:01Z", 1.0},
      {"2024-01-01T10:00:00Z", "2024-01-01T10:00:00Z", 0.0},
      // Equal spans give equal doubles, so they tie in the slowest runs.
      {"2024-01-01T10:00:00.9Z", "2024-01-01T10:00:01.1Z", 0.2},
      {"2024-01-01T10:00:00Z", "2024-01-01T10:00:00.2Z", 0.2},
      {"2024-01-01T10:00:00Z", "2024-01-01T10:00:00.1234567891Z", 0.123456789},
      {"2024-01-01T10:00:01Z", "2024-01-01T10:00:00Z", std::nullopt},
      {"", "2024-01-01T10:00:00Z", std::nullopt},
      {"2024-01-01T10:00:00Z", "", std::nullopt},
      {"2024-01-01 10:00:00", "2024-01-01T10:00:00Z", std::nullopt},
      {"2024-01-01T10:00:00Z", "yesterday", std::nullopt},
  };
  for (const auto& c : cases) {
    JobSummary j;
    j.StartedAt = c.start;
    j.EndedAt = c.end;
    // The optional is compared exactly, so each duration must equal the double the table writes.
    EXPECT_EQ(DurationSeconds(j), c.want) << c.start << " .. " << c.end;
  }
}

// Only the ends are trimmed, so the no-break space inside "a b" stays. U+200B and the lone invalid
// byte are not white space and survive.
TEST(DisplayName, TrimsOrFallsBackToID) {
  struct Case {
    std::string name, want;
  } cases[] = {
      {"  train  ", "train"},
      {"   ", "job-1"},
      {"", "job-1"},
      {"\ta b\n", "a b"},
      // Unicode white space: U+3000, U+00A0, U+2003, U+205F, U+0085, U+2028.
      {"\u3000\u3000", "job-1"},
      {"\u00a0train\u00a0", "train"},
      {"\u2003a\u00a0b\u205f", "a\u00a0b"},
      {"\u0085\u2028x\u202f\u1680\u200a", "x"},
      // Not white space: U+200B (zero width space) and an invalid byte.
      {"\u200bx", "\u200bx"},
      {" \xff ", "\xff"},
  };
  for (const auto& c : cases) {
    JobSummary j;
    j.JobID = "job-1";
    j.Name = c.name;
    EXPECT_EQ(DisplayName(j), c.want) << c.name;
  }
}

TEST(RefreshResult, StartsAsSqliteWithNothing) {
  RefreshResult r;
  EXPECT_EQ(r.Mode, "sqlite");
  EXPECT_FALSE(r.JobsOK || r.Stale || r.Fallback || r.Empty);
  EXPECT_TRUE(r.Events.empty() && r.Points.empty() && r.LastSeq.empty());
  EXPECT_EQ(r.Warnings, 0);
  EXPECT_EQ(r.Malformed, 0);
}

TEST(Point, SharesItsStampAndReadsEmptyWithout) {
  Point p = MakePoint("ev-1", 3, 1.5, 2.5, "2024-01-01T00:00:00Z", "train");
  // With the stamp's own sequence number, q reuses p's stamp object instead of making one.
  Point q(p.Stamp(), 3, 1.5, 7.0);
  EXPECT_EQ(q.EventID(), "ev-1");
  EXPECT_EQ(q.Stage(), "train");
  EXPECT_EQ(p.Stamp().get(), q.Stamp().get());
  Point none;
  EXPECT_EQ(none.EventID(), "");
  EXPECT_EQ(none.At(), "");
}

TEST(Point, CarriesItsEventsSequenceNumber) {
  const Point p = MakePoint("ev-1", 3, 1.5, 2.5, "2024-01-01T00:00:00Z", "train");
  EXPECT_EQ(p.Seq(), 3);
  // Another number than the stamp's gives the point a stamp of its own with
  // the same texts.
  const Point q(p.Stamp(), 9, 1.5, 7.0);
  EXPECT_EQ(q.Seq(), 9);
  EXPECT_EQ(p.Seq(), 3);
  EXPECT_NE(p.Stamp().get(), q.Stamp().get());
  EXPECT_EQ(q.EventID(), "ev-1");
  EXPECT_EQ(q.At(), "2024-01-01T00:00:00Z");
  EXPECT_EQ(q.Stage(), "train");
  EXPECT_TRUE(SameStage(p, q));
  EXPECT_FALSE(SameStage(p, MakePoint("ev-2", 4, 2, 2, "", "eval")));
  // A point made without a stage matches a default Point.
  EXPECT_TRUE(SameStage(MakePoint("a", 1, 0, 0), Point()));
}

TEST(Point, StampOutlivesTheFirstPointThatHeldIt) {
  Point kept;
  {
    const Point first = MakePoint("ev-7", 7, 1, 1, "2024-01-01T00:00:07Z", "eval");
    // The form with only x and y keeps the stamp's sequence number, 7.
    kept = Point(first.Stamp(), 2, 3);
  }
  EXPECT_EQ(kept.EventID(), "ev-7");
  EXPECT_EQ(kept.Stage(), "eval");
  EXPECT_EQ(kept.Seq(), 7);
}

// Two keys built apart with equal texts land in one entry.
TEST(SeriesKey, HashesByValue) {
  SeriesMap m;
  m[SeriesKey{"a", "loss"}].push_back(MakePoint("e", 1, 1, 1));
  m[SeriesKey{"a", "loss"}].push_back(MakePoint("e", 2, 2, 2));
  m[SeriesKey{"b", "loss"}].push_back(MakePoint("e", 1, 1, 1));
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(m.at(SeriesKey{"a", "loss"}).size(), 2u);
}

}  // namespace
}  // namespace orvik::monitor
