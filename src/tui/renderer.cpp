/*
 * Sends encoded frames and raw control sequences to a terminal descriptor, writing in a loop until
 * every byte has gone.
 */
#include "tui/renderer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace orvik::tui {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // On a non-blocking descriptor that is full, waits up to a second for room. A timeout also
    // just retries.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 1000) < 0 && errno != EINTR) return false;
      continue;
    }
    // A write of zero bytes, or any other error, ends the attempt.
    return false;
  }
  return true;
}

TerminalRenderer::TerminalRenderer(int fd, ColorProfile profile, int height, bool scrollRegion)
    : fd_(fd), encoder_(profile, height, scrollRegion) {}

void TerminalRenderer::Render(const View& view) {
  out_.clear();
  encoder_.Encode(view, out_);
  // An encoder that produced no bytes (the view was already shown) costs no system call.
  if (!out_.empty()) WriteAll(fd_, out_);
}

void TerminalRenderer::Resize(int, int height) {
  encoder_.Resize(height);
}

void TerminalRenderer::Invalidate() {
  encoder_.Invalidate();
}

void TerminalRenderer::SendControl(std::string_view seq) {
  WriteAll(fd_, seq);
}

}  // namespace orvik::tui
