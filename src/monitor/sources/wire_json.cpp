/*
 * Builds the protocol's JSON text by hand and reads decoded objects back within bounds.
 * ObjectWriter appends into a caller's string: the constructor writes the opening brace, each
 * member goes through raw, which places the comma and the quoted key, and close adds the closing
 * brace, so a nested record is written by handing raw's string to another writer before the outer
 * one closes. The readers turn a missing or mistyped member into an empty, false or nullopt result
 * instead of an error, and cap every text, so a peer's line cannot fail a decode or grow it
 * without bound. Times travel both ways as whole microseconds and are read back through integerOf.
 */
#include "monitor/sources/wire_json.h"

#include <cmath>
#include <string>

#include "base/text_cap.h"
#include "json/json.h"
#include "json/string_literal.h"

namespace orvik::monitor::wire {

namespace {

// 2^53: every whole number up to it is exact in a double.
constexpr double maxExact = 9007199254740992.0;

// A null result stands for an absent key; each reader below starts from it, so absence and a wrong
// type end the same way.
const JsonValue* member(const JsonObject& o, std::string_view key) {
  const auto it = o.find(key);
  return it == o.end() ? nullptr : &it->second;
}

}  // namespace

// first_ puts a comma before every key but the first. The caller must append exactly one JSON
// value to the returned string before the next member or close(), or the object is malformed.
std::string& ObjectWriter::raw(std::string_view key) {
  if (!first_) out_.push_back(',');
  first_ = false;
  AppendJSONString(out_, key);
  out_.push_back(':');
  return out_;
}

ObjectWriter& ObjectWriter::text(std::string_view key, std::string_view value) {
  AppendJSONString(raw(key), value);
  return *this;
}

ObjectWriter& ObjectWriter::textIf(std::string_view key, std::string_view value) {
  if (!value.empty()) text(key, value);
  return *this;
}

ObjectWriter& ObjectWriter::integer(std::string_view key, std::int64_t value) {
  raw(key) += std::to_string(value);
  return *this;
}

ObjectWriter& ObjectWriter::number(std::string_view key, double value) {
  appendNumber(raw(key), value);
  return *this;
}

ObjectWriter& ObjectWriter::flag(std::string_view key, bool value) {
  raw(key) += value ? "true" : "false";
  return *this;
}

ObjectWriter& ObjectWriter::texts(std::string_view key, const std::vector<std::string>& values) {
  std::string& out = raw(key);
  out.push_back('[');
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out.push_back(',');
    AppendJSONString(out, values[i]);
  }
  out.push_back(']');
  return *this;
}

void appendNumber(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value > 0 ? "Infinity" : "-Infinity";
  } else {
    // An object of one number in the compact form: its digits round-trip.
    const std::string obj = CompactJSON(JsonObject{{"v", JsonValue(value)}});
    // The compact text of {"v":x} is the five characters {"v": then the digits, then }, so cutting
    // five in front and one behind leaves the digits: {"v":1.5} has 9 characters, and 3 from
    // offset 5 give 1.5.
    out.append(obj, 5, obj.size() - 6);  // {"v": ... }
  }
}

std::string textOf(const JsonObject& o, std::string_view key) {
  const JsonValue* v = member(o, key);
  const std::string* s = v ? v->AsString() : nullptr;
  return s ? CapText(*s) : std::string();
}

std::optional<double> numberOf(const JsonObject& o, std::string_view key) {
  const JsonValue* v = member(o, key);
  const double* d = v ? v->AsNumber() : nullptr;
  if (!d) return std::nullopt;
  return *d;
}

std::optional<std::int64_t> integerOf(const JsonObject& o, std::string_view key) {
  const auto d = numberOf(o, key);
  // !(fabs <= maxExact) also rejects NaN, since every comparison with NaN is false, as well as the
  // infinities; 3.5 or 2^60 give nullopt, never a truncated or wrapped integer.
  if (!d || !(std::fabs(*d) <= maxExact) || std::trunc(*d) != *d) return std::nullopt;
  return static_cast<std::int64_t>(*d);
}

bool flagOf(const JsonObject& o, std::string_view key) {
  const JsonValue* v = member(o, key);
  const bool* b = v ? v->AsBool() : nullptr;
  // Only a JSON true counts: 1, "true" or a missing member read as false.
  return b && *b;
}

std::vector<std::string> textsOf(const JsonObject& o, std::string_view key, std::size_t cap) {
  std::vector<std::string> out;
  const JsonArray* a = arrayOf(o, key);
  if (!a) return out;
  for (const JsonValue& v : *a) {
    // The cap counts kept texts: entries that are not strings are skipped and do not use up the
    // cap.
    if (out.size() >= cap) break;
    if (const std::string* s = v.AsString()) out.push_back(CapText(*s));
  }
  return out;
}

const JsonArray* arrayOf(const JsonObject& o, std::string_view key) {
  const JsonValue* v = member(o, key);
  return v ? v->AsArray() : nullptr;
}

const JsonObject* objectOf(const JsonObject& o, std::string_view key) {
  const JsonValue* v = member(o, key);
  return v ? v->AsObject() : nullptr;
}

std::int64_t microsOf(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

std::optional<std::chrono::system_clock::time_point> timeOf(const JsonObject& o,
                                                            std::string_view key) {
  // A fractional or out-of-range value gives nullopt. The cast to the clock's duration truncates
  // when that clock is coarser than a microsecond.
  const auto us = integerOf(o, key);
  if (!us) return std::nullopt;
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::microseconds(*us)));
}

}  // namespace orvik::monitor::wire
