/*
 * Tests CompactJSON, which writes a JSON object as one line, and CapDataTexts. The cases pin down
 * several behaviours: key order by bytes, escaping of markup characters and of control and invalid
 * bytes, and shortest number spelling, including the non-JSON NaN and Infinity. They also check
 * that an empty map is written as no text at all and that DecodeJSON reads the output back to an
 * equal value. The last test checks that every text and key, at any depth, is cut to kMaxTextBytes
 * followed by kCutMark.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/text_cap.h"
#include "json/json.h"

namespace orvik {
namespace {

TEST(CompactJSON, EmptyMapGivesEmptyText) {
  // An empty map gives an empty string, not {}.
  EXPECT_EQ(CompactJSON({}), "");
}

TEST(CompactJSON, SortsKeysAndEscapesMarkup) {
  EXPECT_EQ(CompactJSON({{"b", 2}, {"a", "x<y"}}), R"({"a":"x\u003cy","b":2})");
  const JsonObject nested{{"z", JsonObject{{"b", true}, {"a", nullptr}}},
                          {"B", JsonArray{1, JsonObject{}, JsonArray{}}},
                          {"\xc3\xa9", 1},
                          {"a", 1}};
  // Byte order: upper case before lower case, multi-byte text last.
  EXPECT_EQ(CompactJSON(nested),
            "{\"B\":[1,{},[]],\"a\":1,\"z\":{\"a\":null,\"b\":true},\"\xc3\xa9\":1}");
}

TEST(CompactJSON, WritesShortestNumbers) {
  struct Case {
    double value;
    std::string want;
  };
  // Plain notation covers 1e-6 up to 1e20; 1e21 and above, and anything below 1e-6, take exponent
  // form, as the neighbouring pairs show. 9007199254740993.0 is not representable as a double, so
  // it is written as the value it rounds to.
  const Case cases[] = {
      {2, "2"},
      {0, "0"},
      {-0.0, "-0"},
      {0.5, "0.5"},
      {0.1, "0.1"},
      {-3.25, "-3.25"},
      {1.0 / 3.0, "0.3333333333333333"},
      {123456789.125, "123456789.125"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {1e-6, "0.000001"},
      {1e-7, "1e-7"},
      {-1.25e-10, "-1.25e-10"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {9007199254740993.0, "9007199254740992"},
      // Above 2^53 the shortest digits are padded with zeros, not the
      // binary value's every digit.
      {1700000000123456789.0, "1700000000123456800"},
      {-1700000000123456789.0, "-1700000000123456800"},
      {12345678901234567890.0, "12345678901234567000"},
      {123456789012345680000.0, "123456789012345680000"},
      {9.999999999999999e20, "999999999999999900000"},
      {1e16, "10000000000000000"},
      {0.000123, "0.000123"},
      {100.25, "100.25"},
      // No JSON form: spelt as the writers that emit them spell them, so the
      // event table shows what the job wrote.
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) {
    // Each value is wrapped in a one-key object, because CompactJSON takes only an object.
    EXPECT_EQ(CompactJSON({{"v", c.value}}), "{\"v\":" + c.want + "}") << c.want;
  }
}

TEST(CompactJSON, EscapesStrings) {
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"q\"b\\s/", R"(q\"b\\s/)"},
      {"a&b>c", R"(a\u0026b\u003ec)"},
      {"\n\r\t\b\f", R"(\n\r\t\b\f)"},
      {std::string("\x01\x1f\0", 3), R"(\u0001\u001f\u0000)"},
      {"\x7f", "\x7f"},
      {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
      {"\xe2\x80\xa8\xe2\x80\xa9", R"(\u2028\u2029)"},
      {"bad\xff", R"(bad\ufffd)"},
      {"\xed\xa0\x80", R"(\ufffd\ufffd\ufffd)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompactJSON({{"s", c.in}}), "{\"s\":\"" + c.want + "\"}") << c.want;
  }
  // Keys go through the same escaping as values.
  EXPECT_EQ(CompactJSON({{"<k>", 1}}), R"({"\u003ck\u003e":1})");
}

TEST(CompactJSON, ReadsBackToTheSameMap) {
  const JsonObject data{{"loss", 0.123456789},
                        {"tiny", 3e-9},
                        {"huge", 4.5e22},
                        {"list", JsonArray{"a\nb", -1, false}},
                        {"o", JsonObject{{"k", "<&>"}}}};
  // The values are chosen so the output needs exponents, escapes and nesting.
  auto back = DecodeJSON(CompactJSON(data));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, JsonValue(data));
}

// Data is drawn on every frame: no text in it, at any depth and keys
// included, stays longer than a text field may be.
TEST(CapDataTexts, CutsEveryLongTextAndKeepsTheRest) {
  const std::string longText(kMaxTextBytes + 10, 'v');
  const std::string cut = std::string(kMaxTextBytes, 'v') + std::string(kCutMark);
  const std::string longKey(kMaxTextBytes + 1, 'k');
  const std::string cutKey = std::string(kMaxTextBytes, 'k') + std::string(kCutMark);
  // Two keys differ only past the limit, so both cut to cutKey. The expected map keeps the value 1
  // of the key that sorts first and drops the other.
  JsonObject data{
      {"loss", 0.5},      {"short", "text"},
      {"long", longText}, {"list", JsonArray{longText, 1, JsonObject{{"deep", longText}}}},
      {longKey, 1},       {longKey + "x", 2},
      {"zz", nullptr},
  };
  // Modifies data in place.
  CapDataTexts(data);
  const JsonObject want{
      {"loss", 0.5}, {"short", "text"},
      {"long", cut}, {"list", JsonArray{cut, 1, JsonObject{{"deep", cut}}}},
      {cutKey, 1},   {"zz", nullptr},
  };
  EXPECT_EQ(data, want);
}

}  // namespace
}  // namespace orvik
