#include "support/unprivileged.h"

#include <unistd.h>

namespace orvik::testing {

namespace {

// The traditional unprivileged ids; they need not name an account.
constexpr uid_t nobodyUser = 65534;
constexpr gid_t nobodyGroup = 65534;

}  // namespace

Unprivileged::Unprivileged() {
  if (::geteuid() != 0) return;
  if (::setegid(nobodyGroup) != 0) {
    ok_ = false;
    return;
  }
  if (::seteuid(nobodyUser) != 0) {
    (void)::setegid(0);
    ok_ = false;
    return;
  }
  dropped_ = true;
}

Unprivileged::~Unprivileged() {
  if (!dropped_) return;
  // Back to root first: only root may take back root's group.
  (void)::seteuid(0);
  (void)::setegid(0);
}

}  // namespace orvik::testing
