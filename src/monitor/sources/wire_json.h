#pragma once
// The small JSON writer and the bounded readers the protocol's records are
// built from (wire.h). Internal to the protocol's files.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "monitor/records/log_stream.h"
#include "monitor/records/records.h"

namespace orvik::monitor::wire {

// Appends members to one object: `{` on the first, `}` from close().
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_.push_back('{'); }
  ObjectWriter& text(std::string_view key, std::string_view value);
  // Left out when empty.
  ObjectWriter& textIf(std::string_view key, std::string_view value);
  ObjectWriter& integer(std::string_view key, std::int64_t value);
  // NaN and the infinities as the bare words the reader takes back.
  ObjectWriter& number(std::string_view key, double value);
  ObjectWriter& flag(std::string_view key, bool value);
  ObjectWriter& texts(std::string_view key, const std::vector<std::string>& values);
  // The key, then whatever the caller appends as its value.
  std::string& raw(std::string_view key);
  void close() { out_.push_back('}'); }

 private:
  std::string& out_;
  bool first_ = true;
};

void appendNumber(std::string& out, double value);

// Bounded reads of a decoded object: a missing or mistyped member is the
// default, texts are capped as a local read caps them.
std::string textOf(const JsonObject& o, std::string_view key);
std::optional<double> numberOf(const JsonObject& o, std::string_view key);
// A number that is a whole value within +-2^53, else nullopt.
std::optional<std::int64_t> integerOf(const JsonObject& o, std::string_view key);
bool flagOf(const JsonObject& o, std::string_view key);
// At most `cap` texts of a list, each capped.
std::vector<std::string> textsOf(const JsonObject& o, std::string_view key, std::size_t cap);
const JsonArray* arrayOf(const JsonObject& o, std::string_view key);
const JsonObject* objectOf(const JsonObject& o, std::string_view key);

// Time points travel as whole microseconds since the epoch.
std::int64_t microsOf(std::chrono::system_clock::time_point t);
std::optional<std::chrono::system_clock::time_point> timeOf(const JsonObject& o,
                                                            std::string_view key);

void appendJob(std::string& out, const JobSummary& job);
JobSummary decodeJob(const JsonObject& o);
void appendEvent(std::string& out, const Event& ev);
Event decodeEvent(const JsonObject& o, const std::string& jobID);
void appendWarning(std::string& out, const Warning& w);
std::optional<Warning> decodeWarning(const JsonObject& o);
void appendCursor(std::string& out, const LogCursor& c);
LogCursor decodeCursor(const JsonObject& o);
void appendChunk(std::string& out, const LogChunk& c);
LogChunk decodeChunk(const JsonObject& o, std::size_t lineCap);

}  // namespace orvik::monitor::wire
