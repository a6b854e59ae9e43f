// The log tail splitter: ReadLogTail on a file holding the input, with byte
// and line limits taken from the first two input bytes, compared with
// splitting the same bytes in memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "monitor/sources/log_tail.h"

using namespace orvik;

namespace {

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t nl = text.find('\n', from);
    if (nl == std::string_view::npos) nl = text.size();
    lines.emplace_back(text.substr(from, nl - from));
    from = nl + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::ScratchFile scratch;
  if (size < 2) return 0;
  // 0 means "no limit worth speaking of" for the bytes; negative limits are
  // tried too.
  const std::int64_t byteLimit = data[0] == 0 ? 1 << 20 : static_cast<std::int8_t>(data[0]);
  const std::int64_t lineLimit = static_cast<std::int8_t>(data[1]);
  const std::string_view file = fuzz::AsText(data + 2, size - 2);

  const monitor::LogTail tail = monitor::ReadLogTail(scratch.Write(file), byteLimit, lineLimit);
  FUZZ_CHECK(!tail.Err.has_value());

  // The expected tail: the last byteLimit bytes, minus the partial first line
  // when the window starts inside the file, then the last lineLimit lines.
  const std::size_t window = static_cast<std::size_t>(std::max<std::int64_t>(0, byteLimit));
  std::string_view text = file;
  if (file.size() > window) {
    text = file.substr(file.size() - window);
    const std::size_t nl = text.find('\n');
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
  }
  std::vector<std::string> want = splitLines(text);
  const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(0, lineLimit));
  if (want.size() > keep) want.erase(want.begin(), want.end() - static_cast<std::ptrdiff_t>(keep));
  FUZZ_CHECK(tail.Lines == want);
  for (const std::string& line : tail.Lines) FUZZ_CHECK(line.find('\n') == std::string::npos);
  return 0;
}
