// The event mirror reader: parseJSONL on one line, and readJSONLTail on a
// whole file, compared with parsing the file line by line.
//
// Input layout: byte 0 holds flags, bytes 1-2 a shift, the rest is the file.
// When the flags' low three bits are 1 (one input in eight, since a long file
// is slow to read) a long junk line follows the input, so that the 256 KiB
// tail window starts inside the input (at the shift, modulo its length).
// Flag 8 sets lastSeq to 1.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz_check.h"
#include "json/json.h"
#include "monitor/sources/mirrors.h"

using namespace orvik;
using monitor::Event;

namespace {

// Every event the file's lines hold, in order, as the reader would see them
// if it read the whole file.
std::vector<Event> parseAll(std::string_view file, std::int64_t lastSeq) {
  std::vector<Event> out;
  std::size_t from = 0;
  while (from < file.size()) {
    std::size_t nl = file.find('\n', from);
    if (nl == std::string_view::npos) nl = file.size();
    std::string_view line = file.substr(from, nl - from);
    from = nl + 1;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (auto e = monitor::parseJSONL(line); e && e->Seq > lastSeq) out.push_back(std::move(*e));
  }
  return out;
}

// Equal events; data compared in its compact form, where a NaN (which
// equals nothing) reads the same as another NaN.
bool sameEvent(const Event& a, const Event& b) {
  Event x = a;
  Event y = b;
  x.Data.clear();
  y.Data.clear();
  return x == y && CompactJSON(a.Data) == CompactJSON(b.Data);
}

bool endsWith(const std::vector<Event>& all, const std::vector<Event>& tail, std::size_t skip) {
  if (tail.size() - skip > all.size()) return false;
  return std::equal(tail.begin() + static_cast<std::ptrdiff_t>(skip), tail.end(),
                    all.end() - static_cast<std::ptrdiff_t>(tail.size() - skip), sameEvent);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::ScratchFile scratch;
  if (size < 3) return 0;
  const std::uint8_t flags = data[0];
  const std::size_t shift = data[1] | (data[2] << 8);
  const std::string_view body = fuzz::AsText(data + 3, size - 3);

  // One line on its own.
  if (const std::optional<Event> e = monitor::parseJSONL(body)) {
    FUZZ_CHECK(e->Seq > 0 && !e->Type.empty());
  }

  // Kept between runs: its capacity spares a large allocation per run.
  static std::string file;
  file.assign(body);
  if ((flags & 7) == 1 && !body.empty()) {
    // A long malformed line after the input pushes the start of the tail
    // window to `shift` bytes into it (modulo its length). One line that the
    // decoder rejects at its first byte, because a quarter of a million
    // empty lines (or blanks) would slow each run down a lot.
    const std::size_t want =
        static_cast<std::size_t>(monitor::jsonlTailBytes) + shift % body.size() + 1;
    if (file.size() + 2 < want) {
      file += '\n';
      file.append(want - file.size() - 1, 'x');
      file += '\n';
    }
  }
  const std::int64_t lastSeq = (flags & 8) ? 1 : 0;

  std::int64_t malformed = 0;
  const std::vector<Event> got = monitor::readJSONLTail(scratch.Write(file), lastSeq, malformed);
  FUZZ_CHECK(malformed >= 0 && malformed <= monitor::maxMalformedWarnings);
  for (const Event& e : got) FUZZ_CHECK(e.Seq > lastSeq && !e.Type.empty());

  const std::vector<Event> all = parseAll(file, lastSeq);
  if (file.size() <= static_cast<std::size_t>(monitor::jsonlTailBytes)) {
    FUZZ_CHECK(std::equal(got.begin(), got.end(), all.begin(), all.end(), sameEvent));
  } else {
    // Only the tail window is read; its first line may be the cut-off end of
    // an older line, which counts only when it stands as an event of its own.
    FUZZ_CHECK(endsWith(all, got, 0) || (!got.empty() && endsWith(all, got, 1)));
  }
  return 0;
}
