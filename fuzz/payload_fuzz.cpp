// extractPayloadString over arbitrary payloads and keys. The first input
// byte chooses how long the key is; the key is taken from the bytes after it.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "monitor/sources/remote_shadows.h"

using namespace orvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest = fuzz::AsText(data + 1, size - 1);
  const std::size_t keyLen = std::min<std::size_t>(data[0] % 16, rest.size());
  const std::string_view key = rest.substr(0, keyLen);
  const std::string_view payload = rest.substr(keyLen);

  const std::string value = monitor::extractPayloadString(payload, key);
  if (value.empty()) return 0;

  // The value is the bytes right after the first `"<key>":"`.
  const std::string needle = "\"" + std::string(key) + "\":\"";
  const std::size_t at = payload.find(needle);
  FUZZ_CHECK(at != std::string_view::npos);
  FUZZ_CHECK(payload.substr(at + needle.size(), value.size()) == value);
  // It stops before the first quote that is not escaped.
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '"') FUZZ_CHECK(i > 0 && value[i - 1] == '\\');
  }

  FUZZ_CHECK(monitor::extractPayloadName(payload) ==
             monitor::extractPayloadString(payload, "name"));
  return 0;
}
