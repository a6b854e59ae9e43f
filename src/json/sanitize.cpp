// Non-standard number words (NaN, Infinity, -Infinity) that some writers emit
// for non-finite floats are turned into null, or into a marker that only the
// decoder's non-finite mode reads back as the number, so that a strict
// decoder accepts the text.

#include <string>
#include <string_view>

#include "json/json.h"

namespace orvik {

SanitizedJSON& SanitizedJSON::operator=(const SanitizedJSON& other) {
  if (this == &other) return *this;
  owned_ = other.owned_;
  copied_ = other.copied_;
  view_ = copied_ ? std::string_view(owned_) : other.view_;
  return *this;
}

namespace {

bool isJSONSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether a word starting at pos stands where a value may begin: at the
// start of the text or after , : [ { (white space between is skipped).
bool atValuePosition(std::string_view raw, std::size_t pos) {
  while (pos > 0 && isJSONSpace(raw[pos - 1])) --pos;
  if (pos == 0) return true;
  const char before = raw[pos - 1];
  return before == ',' || before == ':' || before == '[' || before == '{';
}

// Every replacement starts at a "NaN" or an "Infinity", so text holding
// neither is returned as it is without the character-by-character walk.
bool hasCandidateByte(std::string_view raw) {
  return raw.find("NaN") != std::string_view::npos ||
         raw.find("Infinity") != std::string_view::npos;
}

bool startsWithAt(std::string_view raw, std::size_t pos, std::string_view word) {
  return raw.substr(pos, word.size()) == word;
}

// The three texts a replaced word becomes, in the order NaN, Infinity,
// -Infinity.
struct replacements {
  std::string_view nan, inf, negInf;
  // Markers hold the escape "\!", which valid JSON never does; an input that
  // holds it anyway must stay broken rather than pass for a marker, so each
  // such escape gets a second "!".
  bool breakMarkEscapes = false;
};

SanitizedJSON replaceWords(std::string_view raw, const replacements& with) {
  const bool markEscape = with.breakMarkEscapes && raw.find("\\!") != std::string_view::npos;
  if (!hasCandidateByte(raw) && !markEscape) return SanitizedJSON(raw);

  std::string out;
  out.reserve(raw.size());
  bool inString = false;
  bool escaped = false;
  std::size_t i = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    if (inString) {
      out.push_back(c);
      if (escaped) {
        if (c == '!' && with.breakMarkEscapes) out.push_back('!');
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      ++i;
      continue;
    }
    if (c == '"') {
      inString = true;
      out.push_back(c);
      ++i;
      continue;
    }
    if (c == '-' && startsWithAt(raw, i + 1, "Infinity") && atValuePosition(raw, i)) {
      out += with.negInf;
      i += 9;
      continue;
    }
    if (c == 'I' && startsWithAt(raw, i, "Infinity") && atValuePosition(raw, i)) {
      out += with.inf;
      i += 8;
      continue;
    }
    if (c == 'N' && startsWithAt(raw, i, "NaN") && atValuePosition(raw, i)) {
      out += with.nan;
      i += 3;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return SanitizedJSON(std::move(out));
}

}  // namespace

SanitizedJSON sanitizeJSONNumbers(std::string_view raw) {
  return replaceWords(raw, {"null", "null", "null"});
}

SanitizedJSON markNonFiniteWords(std::string_view raw) {
  return replaceWords(raw, {nonFiniteMarkNaN, nonFiniteMarkInf, nonFiniteMarkNegInf, true});
}

}  // namespace orvik
