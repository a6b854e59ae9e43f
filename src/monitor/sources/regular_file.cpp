/*
 * Opens a named path for reading only after stat shows a regular file that is not the job database
 * or its "-wal" or "-shm" file. It then uses fstat to confirm that the descriptor is the same
 * device and inode. On any refusal fd_ stays -1, and err_ or database_ records why for reason().
 */
#include "monitor/sources/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace orvik::monitor {

namespace {

bool namesDatabaseFile(const struct stat& named, const std::string& databasePath) {
  // With no database path there is nothing to compare against.
  if (databasePath.empty()) return false;
  // A sibling that does not exist fails stat and is skipped, so only existing files can match.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    struct stat st {};
    if (::stat((databasePath + suffix).c_str(), &st) == 0 && st.st_dev == named.st_dev &&
        st.st_ino == named.st_ino) {
      return true;
    }
  }
  return false;
}

}  // namespace

RegularFile::RegularFile(const std::string& path, const std::string& databasePath) {
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) {
    err_ = errno;
    return;
  }
  if (namesDatabaseFile(named, databasePath)) {
    database_ = true;
    return;
  }
  if (S_ISDIR(named.st_mode)) {
    err_ = EISDIR;
    return;
  }
  // A FIFO, socket or device leaves err_ at 0, which reason() reports as "not a regular file".
  if (!S_ISREG(named.st_mode)) return;
  // Non-blocking and never a controlling terminal, should the path be
  // replaced by something else between the two checks.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    err_ = errno;
    return;
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    err_ = errno;
    ::close(fd);
    return;
  }
  // A different or non-regular file behind the descriptor is refused the same way, with err_ still
  // 0.
  if (!S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
    ::close(fd);
    return;
  }
  fd_ = fd;
  size_ = opened.st_size;
  dev_ = static_cast<std::uint64_t>(opened.st_dev);
  ino_ = static_cast<std::uint64_t>(opened.st_ino);
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

int RegularFile::readFrom(std::int64_t start, std::string& out) const {
  // Clamped at zero: with size_ 100, start 40 reads 60 bytes; a start of 100 or more gives an
  // empty out and 0.
  out.assign(static_cast<std::size_t>(std::max<std::int64_t>(0, size_ - start)), '\0');
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::pread(fd_, out.data() + got, out.size() - got,
                              static_cast<off_t>(start + static_cast<std::int64_t>(got)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // The file shrank since it was opened; keep what was read.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return 0;
}

std::string RegularFile::reason() const {
  if (fd_ >= 0) return {};
  if (database_) return DatabaseFileText;
  if (err_ == 0) return "not a regular file";
  return std::error_code(err_, std::generic_category()).message();
}

}  // namespace orvik::monitor
