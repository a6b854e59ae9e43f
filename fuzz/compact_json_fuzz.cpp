// CompactJSON round trips: every decoded data map survives being written in
// the compact form and read back, and the compact form is a fixed point.

#include <cstddef>
#include <cstdint>

#include "base/utf8.h"
#include "fuzz_check.h"
#include "json/json.h"

using namespace orvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto [object, ok] = decodeData(fuzz::AsText(data, size));
  if (!ok) return 0;

  const std::string compact = CompactJSON(object);
  if (object.empty()) {
    FUZZ_CHECK(compact.empty());
    return 0;
  }
  // One line of valid UTF-8 without markup characters or raw controls.
  FUZZ_CHECK(RepairUTF8(compact) == compact);
  for (const char c : compact) {
    const auto b = static_cast<unsigned char>(c);
    FUZZ_CHECK(b >= 0x20 && c != '<' && c != '>' && c != '&');
  }

  // NaN and the infinities are written as the words that event data reads
  // back; a NaN equals nothing, so the maps are compared in their compact
  // form, which is a fixed point.
  const auto again = DecodeJSON(compact, NonFiniteWords::numbers);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(again->AsObject() != nullptr);
  FUZZ_CHECK(CompactJSON(*again->AsObject()) == compact);
  return 0;
}
