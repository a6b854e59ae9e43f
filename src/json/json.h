#pragma once
// Decoding and encoding of JSON text: every number decodes to a 64-bit float,
// duplicate keys keep their last value, and invalid UTF-8 inside text values
// becomes U+FFFD instead of failing the whole document.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "json/value.h"

namespace orvik {

// What the bare words NaN, Infinity and -Infinity, which some writers emit
// for non-finite floats, are where they stand as a value: an error, as
// strict JSON has it, or the numbers they name. A metric that went NaN must
// arrive as NaN, not as a broken event.
enum class NonFiniteWords { refuse, numbers };

// Decodes text that must hold exactly one JSON value (surrounding white
// space allowed). A number beyond the float range, such as 1e400, is an
// error; an integer too long for 64 bits becomes the nearest float.
Result<JsonValue> DecodeJSON(std::string_view text, NonFiniteWords words = NonFiniteWords::refuse);

// One member of a decoded object, remembering whether its literal was an
// integer that fits a signed 64-bit integer (no fraction, no exponent).
struct JsonField {
  JsonValue Value;
  bool IsInteger = false;
  std::int64_t Integer = 0;
};
using JsonFields = std::map<std::string, JsonField, std::less<>>;

// Decodes text that must be one JSON object and returns its top-level
// members; nested values decode as in DecodeJSON. Readers that need exact
// integers (sequence numbers) use this instead of DecodeJSON.
Result<JsonFields> DecodeJSONFields(std::string_view text,
                                    NonFiniteWords words = NonFiniteWords::refuse);

// The result of sanitizeJSONNumbers: a view of the input when nothing had to
// be replaced, otherwise an owned, rewritten copy.
class SanitizedJSON {
 public:
  explicit SanitizedJSON(std::string_view original) : view_(original) {}
  explicit SanitizedJSON(std::string rewritten)
      : owned_(std::move(rewritten)), view_(owned_), copied_(true) {}
  SanitizedJSON(const SanitizedJSON& other) { *this = other; }
  SanitizedJSON& operator=(const SanitizedJSON& other);

  std::string_view text() const { return view_; }
  bool copied() const { return copied_; }

 private:
  std::string owned_;
  std::string_view view_;
  bool copied_ = false;
};

// Replaces the non-standard words NaN, Infinity and -Infinity by null where
// they stand as a value, so that a strict decoder accepts the text. Returns
// the input uncopied when it contains neither "NaN" nor "Infinity".
SanitizedJSON sanitizeJSONNumbers(std::string_view raw);

// The same words replaced by marker strings instead, which the decoder reads
// back as NaN, +Inf and -Inf in its NonFiniteWords::numbers mode. A marker
// holds an escape ("\!") that no valid JSON text contains, so no text of the
// input can pass for one; in the refusing mode a marker is an error.
inline constexpr std::string_view nonFiniteMarkNaN = R"("\!NaN")";
inline constexpr std::string_view nonFiniteMarkInf = R"("\!Inf")";
inline constexpr std::string_view nonFiniteMarkNegInf = R"("\!-Inf")";
SanitizedJSON markNonFiniteWords(std::string_view raw);

// Decodes an event's data text into a map, the bare words NaN, Infinity and
// -Infinity as the numbers they name. The empty text and the JSON null give
// an empty map and ok; anything that is not an object gives an empty map and
// not ok.
std::pair<JsonObject, bool> decodeData(std::string_view raw);

// Keeps the parser and its padded input buffer from one document to the
// next. A reader that decodes thousands of small documents in a row (the
// data of each event of a pass) would otherwise set both up for each one.
// Decodes exactly like the free functions. Not for use by two threads at
// once.
class JSONDecoder {
 public:
  JSONDecoder();
  ~JSONDecoder();
  JSONDecoder(const JSONDecoder&) = delete;
  JSONDecoder& operator=(const JSONDecoder&) = delete;

  Result<JsonValue> Decode(std::string_view text, NonFiniteWords words = NonFiniteWords::refuse);
  Result<JsonFields> DecodeFields(std::string_view text,
                                  NonFiniteWords words = NonFiniteWords::refuse);
  std::pair<JsonObject, bool> DecodeData(std::string_view raw);

  struct State;  // the parser and the buffer

 private:
  std::unique_ptr<State> state_;
};

// The one-line JSON form of a data map: keys in byte order at every level,
// no white space, shortest round-trip numbers, <, > and & escaped. The empty
// map gives "".
std::string CompactJSON(const JsonObject& data);

// Cuts every text in a data map, keys included, as a text field is cut when
// it is read (CapText): an event's data is drawn on every frame, so what is
// kept of it must be bounded by what can be shown.
void CapDataTexts(JsonObject& data);

}  // namespace orvik
