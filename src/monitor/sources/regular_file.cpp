#include "monitor/sources/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace orvik::monitor {

RegularFile::RegularFile(const std::string& path) {
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) {
    err_ = errno;
    return;
  }
  if (S_ISDIR(named.st_mode)) {
    err_ = EISDIR;
    return;
  }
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
  if (!S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
    ::close(fd);
    return;
  }
  fd_ = fd;
  size_ = opened.st_size;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string RegularFile::reason() const {
  if (fd_ >= 0) return {};
  if (err_ == 0) return "not a regular file";
  return std::error_code(err_, std::generic_category()).message();
}

}  // namespace orvik::monitor
