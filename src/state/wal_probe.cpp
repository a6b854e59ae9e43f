#include "state/wal_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace orvik {

namespace {

bool headerSaysWAL(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  std::array<unsigned char, 20> header{};
  ssize_t n = ::pread(fd, header.data(), header.size(), 0);
  ::close(fd);
  if (n != static_cast<ssize_t>(header.size())) return false;
  static constexpr char magic[] = "SQLite format 3";  // followed by a NUL byte
  if (std::memcmp(header.data(), magic, sizeof magic) != 0) return false;
  return header[18] == 2 && header[19] == 2;
}

}  // namespace

bool IsWALWithoutShm(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (!headerSaysWAL(path)) return false;
  std::string shm = path + "-shm";
  return ::lstat(shm.c_str(), &st) != 0;
}

}  // namespace orvik
