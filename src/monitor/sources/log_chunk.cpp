#include "monitor/sources/log_chunk.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <system_error>
#include <vector>

#include "monitor/sources/regular_file.h"
#include "monitor/sources/terminal_line.h"

namespace orvik::monitor {

namespace {

// Where this read starts, and what happened to the file since the cursor.
std::int64_t readStart(const LogCursor& cursor, const RegularFile& file, LogChange& change) {
  if (!cursor.started || !cursor.present) return 0;
  if (cursor.dev != file.dev() || cursor.ino != file.ino()) {
    change = LogChange::replaced;
    return 0;
  }
  if (file.size() < cursor.offset) {
    change = LogChange::truncated;
    return 0;
  }
  return cursor.offset;
}

}  // namespace

LogChunk ReadLogChunk(const std::string& path, const LogCursor& cursor, std::int64_t byteLimit,
                      std::int64_t lineLimit, const std::string& databasePath) {
  LogChunk chunk;
  chunk.Next = cursor;
  const RegularFile file(path, databasePath);
  if (!file.ok()) {
    if (file.missing()) {
      if (cursor.started && cursor.present) chunk.Change = LogChange::removed;
      chunk.Next = LogCursor{.started = true};
    } else {
      chunk.Err = file.reason();
    }
    return chunk;
  }

  const std::int64_t from = readStart(cursor, file, chunk.Change);
  const std::int64_t size = std::max<std::int64_t>(0, file.size());
  const std::int64_t start = std::max(from, size - std::max<std::int64_t>(0, byteLimit));
  std::string block;
  if (const int err = file.readFrom(start, block); err != 0) {
    chunk.Err = std::error_code(err, std::generic_category()).message();
    return chunk;
  }

  std::string_view text(block);
  std::size_t skipped = 0;
  if (start > from && !cursor.started) {
    // A tail that starts inside a line does not show that line's end; a
    // later read that skips ahead does, since that end is the newest state
    // of a line redrawn with carriage returns.
    const auto nl = text.find('\n');
    if (nl != std::string_view::npos) skipped = nl + 1;
  }
  text.remove_prefix(skipped);

  const auto lastNL = text.rfind('\n');
  std::vector<std::string> lines;
  if (lastNL != std::string_view::npos) {
    std::string_view complete = text.substr(0, lastNL + 1);
    while (!complete.empty()) {
      const auto nl = complete.find('\n');
      lines.emplace_back(terminalLine(complete.substr(0, nl)));
      complete.remove_prefix(nl + 1);
    }
  }
  const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(0, lineLimit));
  if (lines.size() > keep)
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(keep));
  chunk.Lines = std::move(lines);

  const std::string_view partial =
      lastNL == std::string_view::npos ? text : text.substr(lastNL + 1);
  chunk.Partial = std::string(terminalLine(partial));

  // The next read starts after the last line feed, so a line still being
  // written is read again whole; one that outgrew the byte limit is read
  // from where its newest bytes begin.
  chunk.Next.started = true;
  chunk.Next.present = true;
  chunk.Next.dev = file.dev();
  chunk.Next.ino = file.ino();
  if (lastNL != std::string_view::npos) {
    chunk.Next.offset = start + static_cast<std::int64_t>(skipped + lastNL + 1);
  } else {
    chunk.Next.offset = from;
  }
  return chunk;
}

}  // namespace orvik::monitor
