#pragma once
// Texts as the job service stores them: JSON pieces and RFC 3339 times.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvik::demo {

// Milliseconds since the Unix epoch, the demo's one clock unit.
using Millis = std::int64_t;

// "2025-06-01T12:00:00.250Z": always UTC and always three fractional digits,
// so the database can order the texts.
std::string Timestamp(Millis at);

// A JSON string literal, quotes included.
std::string JsonString(std::string_view text);

// A JSON number rounded to the given number of decimals, without trailing
// zeros ("0.25", "3", "-1.5").
std::string JsonNumber(double value, int decimals = 6);

// Builds one JSON object from already encoded member values, in the order
// added.
class JsonWriter {
 public:
  JsonWriter& Raw(std::string_view key, std::string encodedValue);
  JsonWriter& Str(std::string_view key, std::string_view value);
  JsonWriter& Num(std::string_view key, double value, int decimals = 6);
  JsonWriter& Int(std::string_view key, std::int64_t value);
  std::string Text() const;

 private:
  std::vector<std::pair<std::string, std::string>> members_;
};

// ["a","b"]
std::string JsonStringArray(const std::vector<std::string>& items);

}  // namespace orvik::demo
