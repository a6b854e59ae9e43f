// Decoding JSON text into JsonValue with simdjson's on-demand parser. Every
// value is visited, so the whole document is validated, not only the parts
// read. Strings are unescaped here rather than by simdjson so that an escaped
// lone surrogate becomes U+FFFD instead of failing the document.

#include <simdjson.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/hex.h"
#include "base/utf8.h"
#include "json/json.h"

namespace orvik {

namespace ondemand = simdjson::ondemand;

struct JSONDecoder::State {
  ondemand::parser parser;
  std::string buffer;
};

namespace {

// More nested levels than this are refused. It bounds the recursion of the walk and
// stays below the parser's own limit (1024), which simdjson asserts on in
// unoptimised builds instead of reporting an error.
constexpr int maxDepth = 1000;

Error decodeError(simdjson::error_code code) {
  return Error(std::string("invalid JSON: ") + simdjson::error_message(code));
}

bool readHex4(const char*& p, char32_t& out) {
  out = 0;
  for (int i = 0; i < 4; ++i) {
    const int h = HexDigitValue(p[i]);
    if (h < 0) return false;
    out = (out << 4) | static_cast<char32_t>(h);
  }
  p += 4;
  return true;
}

// Unescapes the string whose first byte (after the opening quote) is at p.
// The input is padded and its quotes were matched by the structural pass,
// so the closing quote is always there.
bool unescapeString(const char* p, std::string& out) {
  out.clear();
  const char* run = p;
  for (;;) {
    const char c = *p;
    if (c == '"') {
      out.append(run, p);
      return true;
    }
    if (c != '\\') {
      ++p;
      continue;
    }
    out.append(run, p);
    ++p;
    switch (*p++) {
      case '"':
        out.push_back('"');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case '/':
        out.push_back('/');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'u': {
        char32_t cp = 0;
        if (!readHex4(p, cp)) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF && p[0] == '\\' && p[1] == 'u') {
          const char* q = p + 2;
          char32_t low = 0;
          if (readHex4(q, low) && low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            p = q;
          }
        }
        // A surrogate left unpaired here is written as U+FFFD.
        AppendRune(out, cp);
        break;
      }
      default:
        return false;
    }
    run = p;
  }
}

// The number a marker of markNonFiniteWords stands for, when the string
// whose first byte is at p is one. The input is padded, so reading a few
// bytes past a short string's closing quote stays inside the buffer.
std::optional<double> nonFiniteMark(const char* p) {
  for (const std::string_view mark : {nonFiniteMarkNaN, nonFiniteMarkInf, nonFiniteMarkNegInf}) {
    const std::string_view inner = mark.substr(1);  // after the opening quote
    if (std::memcmp(p, inner.data(), inner.size()) != 0) continue;
    if (mark == nonFiniteMarkNaN) return std::numeric_limits<double>::quiet_NaN();
    return mark == nonFiniteMarkInf ? std::numeric_limits<double>::infinity()
                                    : -std::numeric_limits<double>::infinity();
  }
  return std::nullopt;
}

// A string value; under NonFiniteWords::numbers a marker becomes its number.
template <class V>
simdjson::error_code readString(V& v, JsonValue& out, NonFiniteWords words) {
  ondemand::raw_json_string raw;
  if (auto err = v.get_raw_json_string().get(raw)) return err;
  if (words == NonFiniteWords::numbers) {
    if (const std::optional<double> d = nonFiniteMark(raw.raw())) {
      out = JsonValue(*d);
      return simdjson::SUCCESS;
    }
  }
  std::string s;
  if (!unescapeString(raw.raw(), s)) return simdjson::STRING_ERROR;
  out = JsonValue(std::move(s));
  return simdjson::SUCCESS;
}

// Works on the document (the root) and on nested values alike.
template <class V>
simdjson::error_code convert(V& v, JsonValue& out, int depth, NonFiniteWords words) {
  if (depth >= maxDepth) return simdjson::DEPTH_ERROR;
  ondemand::json_type type;
  if (auto err = v.type().get(type)) return err;
  switch (type) {
    case ondemand::json_type::array: {
      ondemand::array arr;
      if (auto err = v.get_array().get(arr)) return err;
      JsonArray items;
      for (auto item : arr) {
        ondemand::value elem;
        if (auto err = std::move(item).get(elem)) return err;
        JsonValue decoded;
        if (auto err = convert(elem, decoded, depth + 1, words)) return err;
        items.push_back(std::move(decoded));
      }
      out = JsonValue(std::move(items));
      return simdjson::SUCCESS;
    }
    case ondemand::json_type::object: {
      ondemand::object obj;
      if (auto err = v.get_object().get(obj)) return err;
      JsonObject members;
      std::string key;
      for (auto member : obj) {
        ondemand::field field;
        if (auto err = std::move(member).get(field)) return err;
        if (!unescapeString(field.key().raw(), key)) return simdjson::STRING_ERROR;
        JsonValue decoded;
        ondemand::value value = field.value();
        if (auto err = convert(value, decoded, depth + 1, words)) return err;
        // Assignment, not insertion: with duplicate keys the last one wins.
        members[key] = std::move(decoded);
      }
      out = JsonValue(std::move(members));
      return simdjson::SUCCESS;
    }
    case ondemand::json_type::number: {
      double d = 0;
      if (auto err = v.get_double().get(d)) return err;
      out = JsonValue(d);
      return simdjson::SUCCESS;
    }
    case ondemand::json_type::string:
      return readString(v, out, words);
    case ondemand::json_type::boolean: {
      bool b = false;
      if (auto err = v.get_bool().get(b)) return err;
      out = JsonValue(b);
      return simdjson::SUCCESS;
    }
    case ondemand::json_type::null: {
      bool isNull = false;
      if (auto err = v.is_null().get(isNull)) return err;
      if (!isNull) return simdjson::N_ATOM_ERROR;
      out = JsonValue(nullptr);
      return simdjson::SUCCESS;
    }
  }
  return simdjson::INCORRECT_TYPE;
}

// An integer literal (no fraction, no exponent) that fits int64.
bool integerLiteral(std::string_view token, std::int64_t& out) {
  while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' ||
                            token.back() == '\r')) {
    token.remove_suffix(1);
  }
  if (token.find_first_of(".eE") != std::string_view::npos) return false;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), out);
  return ec == std::errc() && end == token.data() + token.size();
}

simdjson::error_code convertFields(ondemand::document& doc, JsonFields& out, NonFiniteWords words) {
  ondemand::object obj;
  if (auto err = doc.get_object().get(obj)) return err;
  std::string key;
  for (auto member : obj) {
    ondemand::field field;
    if (auto err = std::move(member).get(field)) return err;
    if (!unescapeString(field.key().raw(), key)) return simdjson::STRING_ERROR;
    ondemand::value value = field.value();
    JsonField decoded;
    ondemand::json_type type;
    if (auto err = value.type().get(type)) return err;
    if (type == ondemand::json_type::number) {
      decoded.IsInteger = integerLiteral(value.raw_json_token(), decoded.Integer);
    }
    if (auto err = convert(value, decoded.Value, 1, words)) return err;
    out[key] = std::move(decoded);
  }
  return simdjson::SUCCESS;
}

// GCC 12 reports a spurious maybe-uninitialized warning when a JsonValue
// (a std::variant) is moved into a Result here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Runs decodeFn over the text with the decoder's parser. Text that is not
// valid UTF-8 is repaired and decoded again; only that rare case pays for the
// second pass.
template <class T, class Fn>
Result<T> decodeText(JSONDecoder::State& state, std::string_view text, Fn decodeFn) {
  auto attempt = [&](std::string_view input, T& out) -> simdjson::error_code {
    // The parser reads up to SIMDJSON_PADDING bytes past the end.
    state.buffer.resize(input.size() + simdjson::SIMDJSON_PADDING);
    std::memcpy(state.buffer.data(), input.data(), input.size());
    std::memset(state.buffer.data() + input.size(), 0, simdjson::SIMDJSON_PADDING);
    ondemand::document doc;
    if (auto err =
            state.parser.iterate(state.buffer.data(), input.size(), state.buffer.size()).get(doc)) {
      return err;
    }
    if (auto err = decodeFn(doc, out)) return err;
    const char* rest = nullptr;
    if (doc.current_location().get(rest) != simdjson::OUT_OF_BOUNDS) {
      return simdjson::TRAILING_CONTENT;
    }
    return simdjson::SUCCESS;
  };
  // Trailing white space never changes the meaning, and simdjson 3.0.1
  // misreads a root null that is followed by some.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                           text.back() == '\r')) {
    text.remove_suffix(1);
  }
  T out{};
  auto err = attempt(text, out);
  if (err == simdjson::UTF8_ERROR) {
    T repaired{};
    err = attempt(RepairUTF8(text), repaired);
    if (!err) return Result<T>(std::move(repaired));
  } else if (!err) {
    return Result<T>(std::move(out));
  }
  return decodeError(err);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The text to parse: with the non-finite words marked when they are numbers.
SanitizedJSON prepared(std::string_view text, NonFiniteWords words) {
  return words == NonFiniteWords::numbers ? markNonFiniteWords(text) : SanitizedJSON(text);
}

}  // namespace

JSONDecoder::JSONDecoder() : state_(std::make_unique<State>()) {}
JSONDecoder::~JSONDecoder() = default;

Result<JsonValue> JSONDecoder::Decode(std::string_view text, NonFiniteWords words) {
  const SanitizedJSON input = prepared(text, words);
  return decodeText<JsonValue>(
      *state_, input.text(),
      [words](ondemand::document& doc, JsonValue& out) { return convert(doc, out, 0, words); });
}

Result<JsonFields> JSONDecoder::DecodeFields(std::string_view text, NonFiniteWords words) {
  const SanitizedJSON input = prepared(text, words);
  return decodeText<JsonFields>(
      *state_, input.text(),
      [words](ondemand::document& doc, JsonFields& out) { return convertFields(doc, out, words); });
}

Result<JsonValue> DecodeJSON(std::string_view text, NonFiniteWords words) {
  JSONDecoder decoder;
  return decoder.Decode(text, words);
}

Result<JsonFields> DecodeJSONFields(std::string_view text, NonFiniteWords words) {
  JSONDecoder decoder;
  return decoder.DecodeFields(text, words);
}

}  // namespace orvik
