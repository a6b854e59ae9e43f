#pragma once
// File permissions, as a test needs them to matter: root reads and writes
// any file, so a test process running as root acts as an ordinary user
// while one of these lives (effective user and group only; the saved ids
// stay root, which takes them back). Not root: nothing changes.

namespace orvik::testing {

class Unprivileged {
 public:
  Unprivileged();
  ~Unprivileged();
  Unprivileged(const Unprivileged&) = delete;
  Unprivileged& operator=(const Unprivileged&) = delete;

  // False when the process is root and could not drop its rights: the
  // test's permissions do not apply then.
  bool ok() const { return ok_; }

 private:
  bool dropped_ = false;
  bool ok_ = true;
};

}  // namespace orvik::testing
