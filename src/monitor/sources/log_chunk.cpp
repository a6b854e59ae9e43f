#include "monitor/sources/log_chunk.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string_view>
#include <system_error>
#include <vector>

#include "monitor/sources/regular_file.h"
#include "monitor/sources/terminal_line.h"

namespace orvik::monitor {

namespace {

// Whether the file still holds `bytes` just before `offset`. A read that
// fails says nothing of the content and is taken as a yes; the read of the
// new bytes reports it.
bool stillHolds(const RegularFile& file, std::int64_t offset, std::string_view bytes) {
  const auto n = static_cast<std::int64_t>(bytes.size());
  if (n == 0) return true;
  if (offset < n) return false;
  std::string got(bytes.size(), '\0');
  std::size_t have = 0;
  while (have < got.size()) {
    const ssize_t r = ::pread(file.fd(), got.data() + have, got.size() - have,
                              static_cast<off_t>(offset - n + static_cast<std::int64_t>(have)));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return true;
    if (r == 0) break;
    have += static_cast<std::size_t>(r);
  }
  return have == got.size() && got == bytes;
}

// Where this read starts, and what happened to the file since the cursor.
std::int64_t readStart(const LogCursor& cursor, const RegularFile& file, LogChange& change) {
  if (!cursor.started || !cursor.present) return 0;
  if (cursor.dev != file.dev() || cursor.ino != file.ino()) {
    change = LogChange::replaced;
    return 0;
  }
  // A file cut and refilled past the offset between two reads is no
  // shorter, but the bytes before the offset are others now: reading on
  // from there would join the new text's middle to the old lines.
  if (file.size() < cursor.offset || !stillHolds(file, cursor.offset, cursor.before)) {
    change = LogChange::truncated;
    return 0;
  }
  return cursor.offset;
}

// The last logCursorCheckBytes bytes of `earlier` followed by `read`.
std::string lastBytes(std::string_view earlier, std::string_view read) {
  if (read.size() >= logCursorCheckBytes) {
    return std::string(read.substr(read.size() - logCursorCheckBytes));
  }
  const std::size_t fromEarlier = std::min(earlier.size(), logCursorCheckBytes - read.size());
  std::string out(earlier.substr(earlier.size() - fromEarlier));
  out += read;
  return out;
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
      chunk.Next = LogCursor{};
      chunk.Next.started = true;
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
    const std::size_t upTo = skipped + lastNL + 1;
    chunk.Next.offset = start + static_cast<std::int64_t>(upTo);
    // The block joins the bytes kept before `from` only when it starts there.
    const std::string_view earlier =
        start == from && from == cursor.offset ? std::string_view(cursor.before) : "";
    chunk.Next.before = lastBytes(earlier, std::string_view(block).substr(0, upTo));
  } else {
    chunk.Next.offset = from;
    if (from != cursor.offset) chunk.Next.before.clear();
  }
  return chunk;
}

}  // namespace orvik::monitor
