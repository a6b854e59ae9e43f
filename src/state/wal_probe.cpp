#include "state/wal_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "state/wal_format.h"

namespace orvik {

namespace {

// A log holds frames when its header is a WAL header and the first frame
// after it is complete and carries the header's salts; frames left over from
// before the last reset carry older salts.
bool walHoldsFrames(const std::string& walPath) {
  int fd = ::open(walPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  std::array<unsigned char, WalHeaderBytes + WalFrameHeaderBytes> head{};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            ::pread(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size());
  ::close(fd);
  if (!ok) return false;
  auto be32 = [&](std::size_t at) { return WalNumber(head.data() + at); };
  const std::uint32_t magic = be32(WalMagicAt);
  if (magic != WalMagicLittle && magic != WalMagicBig) return false;
  const std::uint32_t pageSize = be32(WalPageSizeAt);
  if (pageSize < 512 || pageSize > 65536) return false;
  if (st.st_size < static_cast<off_t>(WalHeaderBytes + WalFrameHeaderBytes + pageSize))
    return false;
  return std::memcmp(head.data() + WalSaltAt, head.data() + WalHeaderBytes + WalFrameSaltAt, 8) ==
         0;
}

}  // namespace

bool WALHoldsFrames(const std::string& dbPath) {
  return walHoldsFrames(dbPath + "-wal");
}

}  // namespace orvik
