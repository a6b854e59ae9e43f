/*
 * Turns epoch times and values into the texts the job service stores. Timestamp formats
 * milliseconds as UTC, and JsonString and JsonNumber encode single values. JsonWriter keeps key
 * and value pairs in the order they were added. Str, Num and Int all go through Raw, so each value
 * is encoded when it is added, while keys are encoded only when Text joins the pairs.
 */
#include "text_format.h"

#include "json/string_literal.h"

#include <fmt/format.h>

#include <cmath>
#include <ctime>

namespace orvik::demo {

std::string Timestamp(Millis at) {
  // Rounds down rather than toward zero for times before the epoch: at = -1 gives seconds = -1 and
  // millis = 999, where plain division would give 0 and -1.
  Millis seconds = at >= 0 ? at / 1000 : (at - 999) / 1000;
  Millis millis = at - seconds * 1000;
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
}

std::string JsonString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  AppendJSONString(out, text);
  return out;
}

std::string JsonNumber(double value, int decimals) {
  if (!std::isfinite(value)) return "null";
  std::string text = fmt::format("{:.{}f}", value, decimals);
  // Zeros are trimmed only after a decimal point, so with decimals = 0 the value 10 stays "10"
  // instead of becoming "1".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // Rounding can leave a negative zero: -0.0000001 at 6 decimals prints "-0.000000" and trims to
  // "-0".
  if (text == "-0") text = "0";
  return text;
}

JsonWriter& JsonWriter::Raw(std::string_view key, std::string encodedValue) {
  members_.emplace_back(std::string(key), std::move(encodedValue));
  return *this;
}

JsonWriter& JsonWriter::Str(std::string_view key, std::string_view value) {
  return Raw(key, JsonString(value));
}

JsonWriter& JsonWriter::Num(std::string_view key, double value, int decimals) {
  return Raw(key, JsonNumber(value, decimals));
}

JsonWriter& JsonWriter::Int(std::string_view key, std::int64_t value) {
  return Raw(key, std::to_string(value));
}

std::string JsonWriter::Text() const {
  std::string out = "{";
  // Keys are not checked for repeats, so adding the same key twice writes it twice; with no
  // members the result is "{}".
  for (size_t i = 0; i < members_.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += JsonString(members_[i].first);
    out.push_back(':');
    out += members_[i].second;
  }
  out.push_back('}');
  return out;
}

std::string JsonStringArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += JsonString(items[i]);
  }
  out.push_back(']');
  return out;
}

}  // namespace orvik::demo
