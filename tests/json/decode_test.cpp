/*
 * Tests DecodeJSON and DecodeJSONFields: the kinds of value accepted, numbers read as doubles, the
 * inputs rejected, a nesting limit, duplicate keys, string unescaping, and invalid UTF-8 replaced
 * byte by byte. A seeded mutation test feeds damaged variants of one document to DecodeJSON,
 * decodeData and DecodeJSONFields. Whatever decodes to a non-empty object is round-tripped through
 * CompactJSON. DecodeJSONFields is checked to keep, beside the double, whether a number literal
 * was an integer and its exact int64 value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "json/json.h"

namespace orvik {
namespace {

// A failed decode records a test failure and returns a default JsonValue, so the caller's
// comparison fails too instead of reading an error.
JsonValue mustDecode(std::string_view text) {
  auto r = DecodeJSON(text);
  EXPECT_TRUE(r.ok()) << "text: " << text << " error: " << (r.ok() ? "" : r.error().message());
  return r.ok() ? *r : JsonValue();
}

struct ValueCase {
  std::string text;
  JsonValue want;
};

TEST(DecodeJSON, DecodesEveryKindOfValue) {
  // Whitespace around the value is allowed, and an empty key is a valid key.
  const ValueCase cases[] = {
      {"null", nullptr},
      {" null \n", nullptr},
      {" true ", true},
      {"false", false},
      {"5", 5.0},
      {"-2.5", -2.5},
      {"1e3", 1000.0},
      {"\"text\"", "text"},
      {"[]", JsonArray{}},
      {"{}", JsonObject{}},
      {"\n\t[1, \"a\", null, [true]]\r\n", JsonArray{1, "a", nullptr, JsonArray{true}}},
      {R"({"a": {"b": [1, {"c": false}]}})",
       JsonObject{{"a", JsonObject{{"b", JsonArray{1, JsonObject{{"c", false}}}}}}}},
      {R"({"":1})", JsonObject{{"", 1}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mustDecode(c.text), c.want) << c.text;
  }
}

TEST(DecodeJSON, NumbersBecomeFloats) {
  struct Case {
    std::string text;
    double want;
  };
  // Numbers decode to doubles. The cases past 64 bits round, and 1e-400 underflows to 0 without an
  // error, while the 1e400 case in RejectsInvalidText shows that overflow is rejected.
  const Case cases[] = {
      {"9223372036854775807", 9223372036854775807.0},
      {"18446744073709551615", 18446744073709551615.0},
      // Integers too long for 64 bits are not errors: they round to a float.
      {"18446744073709551616", 18446744073709551616.0},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"1e-400", 0.0},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"0.1", 0.1},
  };
  for (const auto& c : cases) {
    const JsonValue v = mustDecode(c.text);
    ASSERT_NE(v.AsNumber(), nullptr) << c.text;
    EXPECT_EQ(*v.AsNumber(), c.want) << c.text;
  }
  // -0 keeps its sign, which EXPECT_EQ on doubles cannot tell from 0.
  const JsonValue negZero = mustDecode("-0");
  ASSERT_NE(negZero.AsNumber(), nullptr);
  EXPECT_TRUE(std::signbit(*negZero.AsNumber()));
}

TEST(DecodeJSON, RejectsInvalidText) {
  // The cases span overflowing numbers, and NaN and Infinity at top level and nested. They also
  // include truncated literals, missing or trailing commas and colons, more than one top-level
  // value, non-string keys, single quotes, leading zeros, a bare dot or sign, hex, bad escapes, a
  // raw tab inside a string, and bytes before the object.
  const std::string cases[] = {
      "",
      "   ",
      "1e400",
      "-1e400",
      "[1, 1E999]",
      R"({"a": 1e400})",
      "NaN",
      "[NaN]",
      "[Infinity]",
      "{",
      "[1,]",
      R"({"a":1,})",
      R"({"a" 1})",
      R"({"a":1 "b":2})",
      "[1 2]",
      "{1:2}",
      "tru",
      "nul",
      "nul ",
      "null x",
      "nulll",
      "1 2",
      "[] []",
      "{}x",
      R"({"a":1}})",
      "\"open",
      "'single'",
      "01",
      "1.",
      "-",
      ".5",
      "+1",
      "0x10",
      R"(["\x"])",
      R"(["\u12G4"])",
      "[\"tab\there\"]",
      "\xef\xbb\xbf{}",
  };
  for (const auto& text : cases) {
    EXPECT_FALSE(DecodeJSON(text).ok()) << "accepted: " << text;
  }
}

std::string repeatText(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(DecodeJSON, DeepNestingIsAnErrorNotACrash) {
  // 100000 levels must fail cleanly rather than exhaust the stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(DecodeJSON(deep).ok());
  // 1000 levels pass and 1001 fail, for arrays and objects alike, so the depth limit lies between
  // them.
  for (int depth : {1001, 1023, 1024, 1025, 2000}) {
    const std::string nested = std::string(depth, '[') + std::string(depth, ']');
    EXPECT_FALSE(DecodeJSON(nested).ok()) << depth;
    // Builds {"a":{"a":...1...}} with depth levels of objects.
    const std::string objects = repeatText("{\"a\":", depth) + "1" + std::string(depth, '}');
    EXPECT_FALSE(DecodeJSON(objects).ok()) << depth;
  }
  const std::string fine = std::string(1000, '[') + std::string(1000, ']');
  EXPECT_TRUE(DecodeJSON(fine).ok());
}

TEST(DecodeJSON, RandomAndMutatedInputNeverCrashes) {
  // The fixed seed 7 makes the 3000 mutated inputs the same on every run.
  std::mt19937 rng(7);
  const std::string seed = R"({"a":[1,-2.5e3,"x\u00e9\n",true,null,{"b":{}}],"c":"NaN"})";
  const std::string alphabet = "{}[]:,\"\\ -+.0123456789eEtrufalsnNI\x80\xff\xc3\xa9u";
  for (int i = 0; i < 3000; ++i) {
    std::string text = seed;
    // Each of one to four edits inserts, replaces or erases a byte at a random position; the
    // position can equal the size, where only an insert does anything.
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < edits; ++k) {
      const std::size_t at = rng() % (text.size() + 1);
      const char c = alphabet[rng() % alphabet.size()];
      switch (rng() % 3) {
        case 0:
          text.insert(at, 1, c);
          break;
        case 1:
          if (at < text.size()) text[at] = c;
          break;
        default:
          if (at < text.size()) text.erase(at, 1);
      }
    }
    auto r = DecodeJSON(text);
    if (r.ok()) {
      // Whatever decodes must encode and read back unchanged.
      if (const JsonObject* obj = r->AsObject(); obj != nullptr && !obj->empty()) {
        auto back = DecodeJSON(CompactJSON(*obj));
        ASSERT_TRUE(back.ok()) << text;
        EXPECT_EQ(*back, *r) << text;
      }
    }
    (void)decodeData(text);
    (void)DecodeJSONFields(text);
  }
}

TEST(DecodeJSON, DuplicateKeysKeepTheLastValue) {
  // A repeated key replaces the earlier value entirely: the nested case keeps only y, with no
  // merge of x.
  const JsonValue flat = JsonObject{{"a", 3}, {"b", 2}};
  EXPECT_EQ(mustDecode(R"({"a":1,"b":2,"a":3})"), flat);
  const JsonValue nested = JsonObject{{"o", JsonObject{{"y", 2}}}};
  EXPECT_EQ(mustDecode(R"({"o":{"x":1},"o":{"y":2}})"), nested);
}

TEST(DecodeJSON, UnescapesStrings) {
  struct Case {
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {R"("a\"b\\c\/d")", "a\"b\\c/d"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("caf\u00e9")", "caf\xc3\xa9"},
      {R"("\u0000")", std::string(1, '\0')},
      {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
      // Unpaired surrogates cannot be encoded in UTF-8: each becomes U+FFFD.
      {R"("\ud800x")", "\xef\xbf\xbdx"},
      {R"("\udc00\ud800")", "\xef\xbf\xbd\xef\xbf\xbd"},
      {R"("\ud800\u0041")",
       "\xef\xbf\xbd"
       "A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mustDecode(c.text), JsonValue(c.want)) << c.text;
  }
  // Escapes in keys are decoded the same way as in values.
  const JsonValue key = JsonObject{{"k\xc3\xa9", 1}};
  EXPECT_EQ(mustDecode(R"({"k\u00e9":1})"), key);
}

TEST(DecodeJSON, InvalidUTF8BecomesOneReplacementPerBadByte) {
  const std::string fffd = "\xef\xbf\xbd";
  struct Case {
    std::string text;
    JsonValue want;
  };
  // Each invalid byte inside a string is replaced on its own, so the number of replacement
  // characters equals the number of bad bytes.
  const Case cases[] = {
      {"\"a\xff"
       "b\"",
       "a" + fffd + "b"},
      // A truncated three-byte sequence: both bytes are bad.
      {"\"\xe2\x82x\"", fffd + fffd + "x"},
      // An encoded surrogate and an overlong form are invalid byte by byte.
      {"\"\xed\xa0\x80\"", fffd + fffd + fffd},
      {"\"\xc0\x80\"", fffd + fffd},
      {"\"\xf4\x90\x80\x80\"", fffd + fffd + fffd + fffd},
      {"{\"k\xfe\":\"v\"}", JsonObject{{"k" + fffd, "v"}}},
      // Valid multi-byte text next to a bad byte is kept as it is.
      {"[\"\xc3\xa9\xff\"]", JsonArray{"\xc3\xa9" + fffd}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mustDecode(c.text), c.want) << c.text;
  }
  // Outside a string a bad byte is still a syntax error.
  EXPECT_FALSE(DecodeJSON("[\xff]").ok());
}

TEST(DecodeJSONFields, RemembersIntegerLiterals) {
  struct Case {
    std::string literal;
    bool isInteger;
    std::int64_t integer;
    double value;
  };
  // IsInteger holds only for a literal with no fraction or exponent that fits in int64. INT64_MAX
  // and INT64_MIN qualify, one past either does not, and 3.0 and 1e3 do not either, though their
  // values are whole. Value is a double in every case.
  const Case cases[] = {
      {"3", true, 3, 3.0},
      {"-5", true, -5, -5.0},
      {"0", true, 0, 0.0},
      {"9223372036854775807", true, INT64_MAX, 9223372036854775807.0},
      {"-9223372036854775808", true, INT64_MIN, -9223372036854775808.0},
      {"9223372036854775808", false, 0, 9223372036854775808.0},
      {"-9223372036854775809", false, 0, -9223372036854775809.0},
      {"3.0", false, 0, 3.0},
      {"1e3", false, 0, 1000.0},
      {"1E3", false, 0, 1000.0},
      {"2.5", false, 0, 2.5},
  };
  for (const auto& c : cases) {
    // Spaces around the literal and a member after it check that the literal is read exactly and
    // ends where it should.
    auto r = DecodeJSONFields("{\"seq\": " + c.literal + " , \"x\": 1}");
    ASSERT_TRUE(r.ok()) << c.literal;
    const JsonField& f = r->at("seq");
    EXPECT_EQ(f.IsInteger, c.isInteger) << c.literal;
    if (c.isInteger) {
      EXPECT_EQ(f.Integer, c.integer) << c.literal;
    }
    EXPECT_EQ(f.Value, JsonValue(c.value)) << c.literal;
  }
}

TEST(DecodeJSONFields, DecodesMembersAndRejectsNonObjects) {
  // The repeated key s collapses to its last value, so three members remain.
  auto r = DecodeJSONFields(R"({"s":"x","n":null,"d":{"a":[1]},"s":"y"})");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->size(), 3u);
  EXPECT_EQ(r->at("s").Value, JsonValue("y"));
  EXPECT_TRUE(r->at("n").Value.IsNull());
  EXPECT_FALSE(r->at("n").IsInteger);
  EXPECT_EQ(r->at("d").Value, JsonValue(JsonObject{{"a", JsonArray{1}}}));

  // Anything but a single object at top level fails, as do NaN inside an object and the empty
  // string.
  for (const std::string text : {"[]", "1", "null", "\"s\"", "{} {}", "{\"a\":NaN}", ""}) {
    EXPECT_FALSE(DecodeJSONFields(text).ok()) << text;
  }
}

}  // namespace
}  // namespace orvik
