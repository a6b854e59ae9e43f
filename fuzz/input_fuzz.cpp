// The terminal input decoder: any byte stream decodes without harm, gives
// sane events, and decodes the same whether it arrives at once or in chunks.
//
// Input layout: byte 0 sets the chunk size (1..8) for the chunked run; the
// rest is what the terminal sent.

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "base/utf8.h"
#include "fuzz_check.h"
#include "tui/input.h"

using namespace orvik;
using tui::InputEvent;

namespace {

std::vector<InputEvent> decode(std::string_view bytes, std::size_t chunk) {
  tui::InputDecoder decoder;
  std::vector<InputEvent> out;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    decoder.Feed(bytes.substr(at, chunk), out);
  }
  // The time-out path: whatever is left is given up.
  if (decoder.Pending()) FUZZ_CHECK(decoder.FlushDeadline().has_value());
  decoder.Flush(out);
  FUZZ_CHECK(!decoder.Pending());
  return out;
}

std::string describe(const InputEvent& e) {
  if (const auto* k = std::get_if<tui::KeyMsg>(&e)) return "key " + k->text;
  if (const auto* m = std::get_if<tui::MouseMsg>(&e)) {
    return "mouse " + std::to_string(m->x) + "," + std::to_string(m->y) + " " +
           std::to_string(static_cast<int>(m->button)) + " " +
           std::to_string(static_cast<int>(m->action)) + " " + std::to_string(m->shift) +
           std::to_string(m->alt) + std::to_string(m->ctrl);
  }
  if (const auto* p = std::get_if<tui::PasteMsg>(&e)) return "paste " + p->text;
  const auto& c = std::get<tui::BackgroundColorMsg>(e);
  return "colour " + std::to_string(c.ok) + " " + std::to_string(c.r) + " " + std::to_string(c.g) +
         " " + std::to_string(c.b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = data[0] % 8 + 1;
  const std::string_view bytes = fuzz::AsText(data + 1, size - 1);

  const std::vector<InputEvent> whole = decode(bytes, bytes.size() + 1);
  for (const InputEvent& e : whole) {
    if (const auto* k = std::get_if<tui::KeyMsg>(&e)) {
      FUZZ_CHECK(!k->text.empty());
      // Key texts reach the model as text: never broken UTF-8.
      FUZZ_CHECK(RepairUTF8(k->text) == k->text);
    } else if (const auto* m = std::get_if<tui::MouseMsg>(&e)) {
      FUZZ_CHECK(m->x >= 0 && m->y >= 0);
    }
  }

  const std::vector<InputEvent> chunked = decode(bytes, chunk);
  FUZZ_CHECK(whole.size() == chunked.size());
  for (std::size_t i = 0; i < whole.size(); ++i) {
    FUZZ_CHECK(describe(whole[i]) == describe(chunked[i]));
  }
  return 0;
}
