#include <gtest/gtest.h>

#include <string>

#include "json/json.h"

namespace orvik {
namespace {

TEST(SanitizeJSONNumbers, ReplacesWordsOnlyAtValuePositions) {
  struct Case {
    std::string raw;
    std::string want;
  };
  const Case cases[] = {
      {R"({"a":NaN,"b":[Infinity,-Infinity]})", R"({"a":null,"b":[null,null]})"},
      {"NaN", "null"},
      {" \t\r\nNaN", " \t\r\nnull"},
      {R"({"a": 	NaN})", R"({"a": 	null})"},
      {R"([1, NaN ,2])", R"([1, null ,2])"},
      // Inside strings nothing changes, escaped quotes included.
      {R"({"a":"NaN"})", R"({"a":"NaN"})"},
      {R"({"a":"x\"NaN","b":NaN})", R"({"a":"x\"NaN","b":null})"},
      {R"({"a":"x\\","b":NaN})", R"({"a":"x\\","b":null})"},
      {R"({"NaN":1})", R"({"NaN":1})"},
      // Not at a value position.
      {"[1NaN]", "[1NaN]"},
      {"[1-Infinity]", "[1-Infinity]"},
      {"[+Infinity]", "[+Infinity]"},
      {"[- Infinity]", "[- Infinity]"},
      // The bytes after a replaced word are not looked at.
      {"[NaNx]", "[nullx]"},
      {"[NaNNaN]", "[nullNaN]"},
      {"[Infinit]", "[Infinit]"},
      {"[nan, inf]", "[nan, inf]"},
      {"[true,false,null]", "[true,false,null]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sanitizeJSONNumbers(c.raw).text(), c.want) << c.raw;
  }
}

TEST(SanitizeJSONNumbers, ReturnsTheInputUncopiedWhenNoWordCanOccur) {
  const std::string raw = R"({"loss":0.25,"step":[1,2,3]})";
  const SanitizedJSON s = sanitizeJSONNumbers(raw);
  EXPECT_FALSE(s.copied());
  EXPECT_EQ(s.text().data(), raw.data());

  // Letters of the words alone do not force a copy; the words do, even
  // where they stand inside a text and nothing gets replaced.
  const SanitizedJSON t = sanitizeJSONNumbers(R"({"fn":"Nine Infinite"})");
  EXPECT_FALSE(t.copied());
  const SanitizedJSON u = sanitizeJSONNumbers(R"({"w":"NaN"})");
  EXPECT_TRUE(u.copied());
  EXPECT_EQ(u.text(), R"({"w":"NaN"})");
}

TEST(SanitizeJSONNumbers, CopiesStayValidOnTheirOwn) {
  SanitizedJSON copy(std::string_view{});
  {
    const SanitizedJSON original = sanitizeJSONNumbers("[NaN]");
    copy = original;
  }
  EXPECT_EQ(copy.text(), "[null]");
  const SanitizedJSON second(copy);
  EXPECT_EQ(second.text(), "[null]");
  EXPECT_NE(second.text().data(), copy.text().data());
}

TEST(DecodeData, MapsEveryInputToAMapAndAFlag) {
  struct Case {
    std::string raw;
    JsonObject want;
    bool ok;
  };
  const Case cases[] = {
      {"", {}, true},
      {"null", {}, true},
      {" null ", {}, true},
      {"{}", {}, true},
      {R"({"loss":0.25,"stage":"train"})", {{"loss", 0.25}, {"stage", "train"}}, true},
      {R"({"a":NaN,"b":-Infinity})", {{"a", nullptr}, {"b", nullptr}}, true},
      {"[1,2]", {}, false},
      {"1", {}, false},
      {R"("text")", {}, false},
      {"not json", {}, false},
      {R"({"a":1e400})", {}, false},
      {R"({"a":1)", {}, false},
      {" ", {}, false},
  };
  for (const auto& c : cases) {
    const auto [data, ok] = decodeData(c.raw);
    EXPECT_EQ(ok, c.ok) << c.raw;
    EXPECT_EQ(data, c.want) << c.raw;
  }
}

}  // namespace
}  // namespace orvik
