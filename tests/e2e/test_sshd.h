#pragma once
// A real OpenSSH server for end-to-end tests, on 127.0.0.1, with a host key
// and a user key made in a temporary directory, and the client side the
// dashboard needs: an ssh configuration with a host alias per server and a
// program that runs ssh with it. Each alias has a server of its own that
// serves one connection (sshd -d), so stopping it drops exactly that link.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/background_process.h"
#include "fixtures/state_home.h"

namespace orvik::e2e {

class TestSshd {
 public:
  // Keys, configurations and a free port per alias; why it cannot be done
  // when it cannot (no sshd installed, no key made).
  static std::unique_ptr<TestSshd> Prepare(const std::vector<std::string>& aliases,
                                           std::string& why);
  ~TestSshd();

  // Starts the alias's server and waits until it listens; false (with the
  // server's log in why) when it does not.
  bool Start(const std::string& alias, std::string& why);
  // Ends the alias's server and with it its connection.
  void Stop(const std::string& alias);

  // The program to give the dashboard as ORVIK_SSH.
  std::string sshProgram() const { return dir_.Join("ssh"); }

 private:
  TestSshd() = default;
  orvik::testing::TempDir dir_{"orvik-sshd"};
  std::map<std::string, int> ports_;
  std::map<std::string, std::unique_ptr<BackgroundProcess>> servers_;
};

}  // namespace orvik::e2e
