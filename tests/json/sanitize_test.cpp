/*
 * Tests how the bare words NaN, Infinity and -Infinity in JSON text are handled.
 * sanitizeJSONNumbers rewrites them to null only where a value may begin and outside strings. Its
 * SanitizedJSON result either views the input or owns a copy, and copies of it own their own text.
 * decodeData maps any input to an object and an ok flag, reading the words as the numbers they
 * name. DecodeJSON refuses them unless given NonFiniteWords::numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/json.h"

namespace orvik {
namespace {

TEST(SanitizeJSONNumbers, ReplacesWordsOnlyAtValuePositions) {
  struct Case {
    std::string raw;
    std::string want;
  };
  // A value position is the start of the text, or a point after a colon, comma or opening bracket
  // with only whitespace between; a minus counts only when it touches Infinity. Inside a string, a
  // backslash pair as in "x\\" closes the escape, so the quote after it ends the string and the
  // NaN that follows is replaced.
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
  // Equal data pointers prove the result is a view of raw, not an equal copy.
  EXPECT_EQ(s.text().data(), raw.data());

  // Letters of the words alone do not force a copy; the words do, even
  // where they stand inside a text and nothing gets replaced.
  const SanitizedJSON t = sanitizeJSONNumbers(R"({"fn":"Nine Infinite"})");
  EXPECT_FALSE(t.copied());
  const SanitizedJSON u = sanitizeJSONNumbers(R"({"w":"NaN"})");
  // The check for a copy looks for the whole word anywhere, strings included, so this input is
  // copied even though its text comes back unchanged.
  EXPECT_TRUE(u.copied());
  EXPECT_EQ(u.text(), R"({"w":"NaN"})");
}

TEST(SanitizeJSONNumbers, CopiesStayValidOnTheirOwn) {
  SanitizedJSON copy(std::string_view{});
  {
    const SanitizedJSON original = sanitizeJSONNumbers("[NaN]");
    // The original is destroyed at the end of this block, so the check below passes only if
    // assignment gave the copy its own buffer.
    copy = original;
  }
  EXPECT_EQ(copy.text(), "[null]");
  const SanitizedJSON second(copy);
  EXPECT_EQ(second.text(), "[null]");
  // Copy construction also allocates: the two texts are equal in content but differ in address.
  EXPECT_NE(second.text().data(), copy.text().data());
}

TEST(DecodeData, MapsEveryInputToAMapAndAFlag) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string raw;
    JsonObject want;
    bool ok;
  };
  // Whitespace around null still gives an empty object with ok set, but whitespace alone fails;
  // every failing case also yields an empty map.
  const Case cases[] = {
      {"", {}, true},
      {"null", {}, true},
      {" null ", {}, true},
      {"{}", {}, true},
      {R"({"loss":0.25,"stage":"train"})", {{"loss", 0.25}, {"stage", "train"}}, true},
      // The bare words are the numbers they name, at any depth.
      {R"({"a":Infinity,"b":-Infinity})", {{"a", inf}, {"b", -inf}}, true},
      {R"({"a":[1,-Infinity],"b":{"c":Infinity}})",
       {{"a", JsonArray{1, -inf}}, {"b", JsonObject{{"c", inf}}}},
       true},
      {R"({"a":"Infinity"})", {{"a", "Infinity"}}, true},
      // Only those words, spelt so, where a value stands.
      {R"({"a":infinity})", {}, false},
      {R"({"a":+Infinity})", {}, false},
      {R"({"a":Infinityx})", {}, false},
      {R"({Infinity:1})", {}, false},
      // The marker they become is no text of the input.
      {R"({"a":"\!Inf"})", {}, false},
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

TEST(DecodeData, ReadsNaNAsNaN) {
  // NaN never compares equal to itself, so its reading is checked with isnan rather than against a
  // JsonObject.
  const auto [data, ok] = decodeData(R"({"loss":NaN,"l":[ NaN ],"s":"NaN"})");
  ASSERT_TRUE(ok);
  const double* loss = data.at("loss").AsNumber();
  ASSERT_NE(loss, nullptr);
  EXPECT_TRUE(std::isnan(*loss));
  const double* inList = data.at("l").AsArray()->at(0).AsNumber();
  ASSERT_NE(inList, nullptr);
  EXPECT_TRUE(std::isnan(*inList));
  EXPECT_EQ(data.at("s"), JsonValue("NaN"));
}

TEST(DecodeJSON, RefusesTheWordsUnlessAskedToReadThem) {
  for (const std::string text : {"[NaN]", "[Infinity]", "[-Infinity]", R"(["\!NaN"])"}) {
    EXPECT_FALSE(DecodeJSON(text).ok()) << text;
  }
  // Only with NonFiniteWords::numbers does the bare word decode, here to negative infinity inside
  // the array.
  const auto r = DecodeJSON("[-Infinity]", NonFiniteWords::numbers);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, JsonValue(JsonArray{-std::numeric_limits<double>::infinity()}));
}

}  // namespace
}  // namespace orvik
