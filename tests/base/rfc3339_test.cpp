#include "base/rfc3339.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace orvik {
namespace {

TEST(ParseRFC3339, AcceptsAndConverts) {
  struct Case {
    std::string text;
    std::int64_t seconds;
    std::int32_t nanos;
  } cases[] = {
      {"1970-01-01T00:00:00Z", 0, 0},
      {"2024-01-01T10:00:00Z", 1704103200, 0},
      {"2024-01-01T10:01:30.5Z", 1704103290, 500'000'000},
      {"2024-01-01T12:00:00+02:00", 1704103200, 0},
      {"2024-01-01T05:30:00-04:30", 1704103200, 0},
      {"2024-02-29T00:00:00Z", 1709164800, 0},
      {"2024-05-01T12:34:56.123456789Z", 1714566896, 123'456'789},
      {"1969-12-31T23:59:59.000000001Z", -1, 1},
      // Digits past the ninth are dropped, not rounded.
      {"2024-01-01T10:00:00.1234567891Z", 1704103200, 123'456'789},
      {"2024-01-01T10:00:00.99999999999999999999+00:00", 1704103200, 999'999'999},
  };
  for (const auto& c : cases) {
    auto t = ParseRFC3339(c.text);
    ASSERT_TRUE(t.has_value()) << c.text;
    EXPECT_EQ(t->seconds, c.seconds) << c.text;
    EXPECT_EQ(t->nanos, c.nanos) << c.text;
  }
}

TEST(ParseRFC3339, RejectsEverythingElse) {
  const char* bad[] = {
      "",
      "2024-01-01",
      "2024-01-01T10:00:00",             // no zone
      "2024-01-01 10:00:00Z",            // space instead of T
      "2024-01-01t10:00:00Z",            // lower-case t
      "2024-01-01T10:00:00z",            // lower-case z
      "2024-13-01T10:00:00Z",            // month
      "2023-02-29T10:00:00Z",            // not a leap year
      "2024-01-01T24:00:00Z",            // hour
      "2024-01-01T10:60:00Z",            // minute
      "2024-01-01T10:00:60Z",            // leap second
      "2024-01-01T10:00:00.Z",           // empty fraction
      "2024-01-01T10:00:00.1234567890",  // long fraction, no zone
      "2024-01-01T10:00:00.1234567890xZ",
      "2024-01-01T10:00:00+0200",   // offset without colon
      "2024-01-01T10:00:00+24:00",  // offset hour
      "2024-01-01T10:00:00Zjunk",
      "+024-01-01T10:00:00Z",
      "2024-1-01T10:00:00Z",
  };
  for (const char* s : bad) EXPECT_FALSE(ParseRFC3339(s).has_value()) << s;
}

// The clock's nanosecond range ends in 2262; later (and much earlier) years
// are valid timestamps all the same and must not overflow.
TEST(InstantTimePoint, SaturatesOutsideTheClockRange) {
  using std::chrono::system_clock;
  const auto at = [](const char* text) { return ParseRFC3339(text)->TimePoint(); };
  EXPECT_EQ(at("9999-12-31T23:59:59.999999999Z"), system_clock::time_point::max());
  EXPECT_EQ(at("2263-01-01T00:00:00Z"), system_clock::time_point::max());
  EXPECT_EQ(at("0000-01-01T00:00:00+23:59"), system_clock::time_point::min());
  EXPECT_EQ(at("2262-04-11T23:47:15.5Z"),
            system_clock::time_point(system_clock::duration(9223372035500000000)));
  EXPECT_EQ(at("1969-12-31T23:59:59.5Z"),
            system_clock::time_point(std::chrono::milliseconds(-500)));
}

TEST(SecondsBetween, NanosecondPrecision) {
  auto a = *ParseRFC3339("2024-01-01T10:00:00.75Z");
  auto b = *ParseRFC3339("2024-01-01T10:00:02.25Z");
  EXPECT_DOUBLE_EQ(SecondsBetween(a, b), 1.5);
  EXPECT_DOUBLE_EQ(SecondsBetween(b, a), -1.5);
  // The nanosecond part is normalised before it is added, so equal spans
  // give the very same double whatever the fractions they start from.
  const auto at = [](const char* text) { return *ParseRFC3339(text); };
  EXPECT_EQ(SecondsBetween(at("2024-01-01T10:00:00.9Z"), at("2024-01-01T10:00:01.1Z")), 0.2);
}

}  // namespace
}  // namespace orvik
