#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json.h"

namespace orvik {
namespace {

// One decoder reused across documents must decode each exactly as a fresh
// one does, whatever the document before it was: larger, broken, repaired.
TEST(JSONDecoder, ReusedAcrossDocumentsDecodesEachAsTheFreeFunctions) {
  const std::vector<std::string> docs = {
      R"({"loss":0.25,"_step":10,"stage":"train"})",
      R"({"a":[1,2,{"b":"c"}],"long":")" + std::string(5000, 'x') + R"("})",
      R"({"short":1})",
      "{\"bad utf8\":\"\xff\xfe\"}",
      R"({"trailing":1} x)",
      R"({"inf":Infinity,"neg":-Infinity})",
      R"(null)",
      R"([1,2])",
      "",
      R"({"dup":1,"dup":2})",
  };
  JSONDecoder decoder;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& doc : docs) {
      const auto want = DecodeJSON(doc);
      const auto got = decoder.Decode(doc);
      ASSERT_EQ(got.ok(), want.ok()) << doc;
      if (want.ok()) {
        EXPECT_EQ(*got, *want) << doc;
      } else {
        EXPECT_EQ(got.error().message(), want.error().message()) << doc;
      }
      EXPECT_EQ(decoder.DecodeData(doc), decodeData(doc)) << doc;
    }
  }
}

}  // namespace
}  // namespace orvik
