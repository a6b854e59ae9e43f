#pragma once
// Reads a file descriptor line by line from a given offset with positioned
// reads. The buffer starts small and doubles up to a ceiling; a line that
// does not fit in the largest buffer ends the reading.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orvik::monitor {

class LineReader {
 public:
  enum class Stop { None, EndOfFile, ReadError, LineTooLong };

  // The descriptor stays owned by the caller and must outlive the reader.
  LineReader(int fd, std::int64_t offset, std::size_t initialBuffer, std::size_t maxBuffer);

  // The next line without its line feed (carriage returns are kept). The
  // view is valid until the next call. False once reading has stopped; a
  // last line without a line feed is still returned first.
  bool Next(std::string_view& line);

  // Why reading stopped; None while it has not.
  Stop stopped() const { return stop_; }

 private:
  // Reads more bytes after end_; false at end of file or on an error.
  bool fill();

  int fd_;
  std::int64_t offset_;
  std::size_t maxBuffer_;
  std::vector<char> buf_;
  std::size_t begin_ = 0;    // first unread byte
  std::size_t scanned_ = 0;  // bytes from begin_ known to hold no line feed
  std::size_t end_ = 0;      // end of the bytes read so far
  bool atEOF_ = false;
  Stop stop_ = Stop::None;
};

}  // namespace orvik::monitor
