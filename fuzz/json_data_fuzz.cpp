// sanitizeJSONNumbers, the non-finite words and decodeData over arbitrary event
// data text.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "json/json.h"

using namespace orvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw = fuzz::AsText(data, size);

  const SanitizedJSON clean = sanitizeJSONNumbers(raw);
  if (!clean.copied()) FUZZ_CHECK(clean.text().data() == raw.data());
  // A copy must not point into the original's buffer.
  const SanitizedJSON copy = clean;
  FUZZ_CHECK(copy.text() == clean.text());
  if (copy.copied()) FUZZ_CHECK(copy.text().data() != clean.text().data());
  // The rewrite only removes the non-standard words, so a second pass finds
  // nothing more to do.
  FUZZ_CHECK(sanitizeJSONNumbers(clean.text()).text() == clean.text());

  const auto strict = DecodeJSON(raw);
  // Standard JSON has those words only inside strings, which stay untouched.
  if (strict) FUZZ_CHECK(clean.text() == raw);

  const auto fields = DecodeJSONFields(raw);
  if (fields) {
    FUZZ_CHECK(strict && strict->AsObject() != nullptr);
    const JsonObject& obj = *strict->AsObject();
    FUZZ_CHECK(obj.size() == fields->size());
    for (const auto& [key, field] : *fields) {
      auto it = obj.find(key);
      FUZZ_CHECK(it != obj.end() && it->second == field.Value);
      if (field.IsInteger) {
        FUZZ_CHECK(field.Value.AsNumber() != nullptr);
      }
    }
  }

  auto [object, ok] = decodeData(raw);
  if (!ok) FUZZ_CHECK(object.empty());
  if (ok && !raw.empty()) {
    // decodeData reads the words as the numbers they name where the rewrite
    // has null; the document is the same otherwise.
    const auto sane = DecodeJSON(clean.text());
    FUZZ_CHECK(sane && (sane->IsNull() || sane->AsObject() != nullptr));
    if (sane->AsObject() != nullptr) FUZZ_CHECK(sane->AsObject()->size() == object.size());
  }
  // What the numbers mode reads, the refusing mode refuses only for the words.
  if (const auto marked = DecodeJSON(raw, NonFiniteWords::numbers); !marked) FUZZ_CHECK(!strict);
  return 0;
}
