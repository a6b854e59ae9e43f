#pragma once
// A file the service named, opened for reading only when it is a regular
// file. Opening a device can have effects of its own (a pseudo-terminal
// master allocates a terminal, a tape rewinds), so the type is checked on
// the path before the open, and the descriptor is checked to be that same
// file after it, in case the path was swapped in between.

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvik::monitor {

inline constexpr const char* DatabaseFileText = "a file of the job database, not read";

class RegularFile {
 public:
  // With databasePath, a path that names that SQLite database or its
  // "-wal" or "-shm" file (same device and inode, through any link) is
  // refused unopened: closing a descriptor of a file releases every POSIX
  // lock this process holds on it, and the database's reader relies on its
  // locks.
  explicit RegularFile(const std::string& path, const std::string& databasePath = {});
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The size when the file was opened.
  std::int64_t size() const { return size_; }
  // The file's identity, so that a reader can tell a file put in its place.
  std::uint64_t dev() const { return dev_; }
  std::uint64_t ino() const { return ino_; }

  // The bytes from `start` up to the size the file had when opened, read
  // with positioned reads; a file cut short meanwhile just gives fewer. 0, or
  // the errno of a failed read.
  int readFrom(std::int64_t start, std::string& out) const;

  // Nothing exists at the path (or the path is empty).
  bool missing() const { return err_ == ENOENT; }
  // Why the file was not opened: the system's reason, "not a regular file"
  // for a FIFO, socket or device, or DatabaseFileText.
  std::string reason() const;

 private:
  int fd_ = -1;
  int err_ = 0;            // an errno value; 0 with no descriptor means not regular
  bool database_ = false;  // refused as a file of the database
  std::int64_t size_ = 0;
  std::uint64_t dev_ = 0;
  std::uint64_t ino_ = 0;
};

}  // namespace orvik::monitor
