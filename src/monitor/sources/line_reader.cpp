/*
 * Splits a descriptor's bytes into lines, starting at a given offset. Next looks for a line feed
 * in the buffered bytes. Only when it finds none does it compact the buffer, double it up to
 * maxBuffer_, and call fill, which reads more with pread at offset_. The views Next returns point
 * into buf_, so the compaction or growth on a later call invalidates them.
 */
#include "monitor/sources/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvik::monitor {

// A maxBuffer of 0 is raised to 1, and the start size is held within 1..maxBuffer_, so buf_ is
// never empty and doubling always gains room.
LineReader::LineReader(int fd, std::int64_t offset, std::size_t initialBuffer,
                       std::size_t maxBuffer)
    : fd_(fd),
      offset_(offset),
      maxBuffer_(std::max<std::size_t>(maxBuffer, 1)),
      buf_(std::clamp<std::size_t>(initialBuffer, 1, maxBuffer_)) {}

bool LineReader::Next(std::string_view& line) {
  if (stop_ != Stop::None) return false;
  for (;;) {
    const char* from = buf_.data() + begin_ + scanned_;
    const auto* nl = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_ - scanned_));
    if (nl != nullptr) {
      const auto at = static_cast<std::size_t>(nl - buf_.data());
      line = std::string_view(buf_.data() + begin_, at - begin_);
      begin_ = at + 1;
      scanned_ = 0;
      return true;
    }
    // Records what was just searched, so the next loop scans only the bytes fill adds. For
    // example, 100 bytes without a line feed are not searched again after 50 more arrive; the
    // count stays valid after the memmove because it is relative to begin_.
    scanned_ = end_ - begin_;
    if (atEOF_) {
      if (begin_ < end_) {
        line = std::string_view(buf_.data() + begin_, end_ - begin_);
        begin_ = end_;
        scanned_ = 0;
        return true;
      }
      // A ReadError set by fill is kept here rather than overwritten.
      if (stop_ == Stop::None) stop_ = Stop::EndOfFile;
      return false;
    }
    if (begin_ > 0) {
      std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    if (end_ == buf_.size()) {
      if (buf_.size() >= maxBuffer_) {
        stop_ = Stop::LineTooLong;
        return false;
      }
      buf_.resize(std::min(buf_.size() * 2, maxBuffer_));
    }
    fill();
  }
}

bool LineReader::fill() {
  for (;;) {
    const ssize_t n = ::pread(fd_, buf_.data() + end_, buf_.size() - end_, offset_);
    if (n > 0) {
      end_ += static_cast<std::size_t>(n);
      offset_ += n;
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    // The bytes already read still yield their lines before the reader stops.
    atEOF_ = true;
    if (n < 0) stop_ = Stop::ReadError;
    return false;
  }
}

}  // namespace orvik::monitor
