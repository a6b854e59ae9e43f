/*
 * Owns one non-blocking eventfd: Wake adds to its counter so poll sees it readable, and Clear
 * reads the counter back to zero.
 */
#include "tui/waker.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace orvik::tui {

Waker::Waker() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Waker::~Waker() {
  if (fd_ >= 0) close(fd_);
}

void Waker::Wake() {
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(fd_, &one, sizeof one);  // a saturated counter still wakes
}

void Waker::Clear() {
  std::uint64_t value = 0;
  [[maybe_unused]] ssize_t n = read(fd_, &value, sizeof value);
}

}  // namespace orvik::tui
