/*
 * Builds a throwaway OpenSSH setup for tests. Prepare checks that sshd, ssh and ssh-keygen can be
 * run, then works inside the instance's temporary directory: it makes a host key and a user key,
 * writes the server and client configurations and a wrapper script, and reserves one loopback port
 * per alias in ports_. Start then launches one sshd per alias on that port, waits for its
 * listening line in the log, and keeps the process in servers_; Stop and the destructor end those
 * processes. Start relies on the port and sshd_config that Prepare wrote.
 */
#include "e2e/test_sshd.h"

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/tmux_session.h"
#include "support/process.h"

namespace orvik::e2e {

namespace {

// Absolute paths, checked for execute permission by Prepare before anything else runs.
constexpr const char* sshd = "/usr/sbin/sshd";
constexpr const char* ssh = "/usr/bin/ssh";
constexpr const char* keygen = "/usr/bin/ssh-keygen";

// A port nothing listens on now: the kernel's choice for a socket bound to
// port 0, given back. Another program could take it before the server
// does; the server's start then fails and the test says so.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  ::close(fd);
  return port;
}

// The stream closes in its own scope before chmod, so the text is flushed first. Returns false
// when the write left the stream failed or when chmod fails; the mode defaults to owner-only read
// and write.
bool writeFile(const std::string& path, const std::string& text, mode_t mode = 0600) {
  {
    std::ofstream out(path, std::ios::trunc);
    out << text;
    if (!out) return false;
  }
  return ::chmod(path.c_str(), mode) == 0;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::unique_ptr<TestSshd> TestSshd::Prepare(const std::vector<std::string>& aliases,
                                            std::string& why) {
  for (const char* program : {sshd, ssh, keygen}) {
    if (::access(program, X_OK) != 0) {
      why = std::string(program) + " is not installed";
      return nullptr;
    }
  }
  // The server keeps its privilege separation here when run by root.
  if (::geteuid() == 0) ::mkdir("/run/sshd", 0755);
  // The constructor is private, so Prepare is the only way to get an instance; dir_ is created
  // with it and holds every file written below.
  std::unique_ptr<TestSshd> t(new TestSshd());
  for (const char* key : {"host_key", "user_key"}) {
    // An empty -N argument gives the key no passphrase, and -f names the private key file.
    // ssh-keygen writes the public half beside it with .pub appended, which the authorized_keys
    // and known_hosts lines below read back.
    auto r = orvik::testing::RunProcess(
        {keygen, "-q", "-t", "ed25519", "-N", "", "-f", t->dir_.Join(key)}, {});
    if (r.exitCode != 0) {
      why = "ssh-keygen: " + r.err;
      return nullptr;
    }
  }
  const passwd* pw = ::getpwuid(::getuid());
  if (pw == nullptr) {
    why = "no user name";
    return nullptr;
  }
  const std::string d = t->dir_.path();
  // known_hosts lists the host key under the single name orvik-test-host, which the client sets as
  // HostKeyAlias, so every alias and port checks against that one entry. The && chain stops at the
  // first failed write.
  bool ok = writeFile(d + "/authorized_keys", readFile(d + "/user_key.pub")) &&
            writeFile(d + "/known_hosts", "orvik-test-host " + readFile(d + "/host_key.pub")) &&
            writeFile(d + "/sshd_config",
                      "ListenAddress 127.0.0.1\n"
                      "HostKey " +
                          d +
                          "/host_key\n"
                          "AuthorizedKeysFile " +
                          d +
                          "/authorized_keys\n"
                          "PidFile none\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n"
                          "KbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
                          "PermitRootLogin prohibit-password\n");
  std::string client;
  for (const std::string& alias : aliases) {
    // Each alias gets its own port, so each server can be started and stopped apart from the
    // others.
    const int port = freePort();
    if (port <= 0) {
      why = "no free port";
      return nullptr;
    }
    t->ports_[alias] = port;
    client += "Host " + alias + "\n  HostName 127.0.0.1\n  Port " + std::to_string(port) + "\n";
  }
  // Host * follows the per-alias blocks: ssh keeps the first value it obtains for each option, so
  // the blocks above set host and port and this one supplies the rest.
  client += std::string("Host *\n  User ") + pw->pw_name + "\n  IdentityFile " + d +
            "/user_key\n  IdentitiesOnly yes\n  UserKnownHostsFile " + d +
            "/known_hosts\n  GlobalKnownHostsFile /dev/null\n  StrictHostKeyChecking yes\n"
            "  HostKeyAlias orvik-test-host\n  ControlMaster no\n";
  // The wrapper passes every argument through after -F, so whatever runs it as ssh reads only this
  // configuration.
  ok = ok && writeFile(d + "/ssh_config", client) &&
       writeFile(d + "/ssh",
                 "#!/bin/sh\nexec " + std::string(ssh) + " -F " + ShellQuote(d + "/ssh_config") +
                     " \"$@\"\n",
                 0755);
  if (!ok) {
    why = "cannot write the ssh files";
    return nullptr;
  }
  return t;
}

TestSshd::~TestSshd() {
  // Stops each server still held; Stop has already erased the entries of those ended earlier.
  for (auto& [alias, server] : servers_) {
    if (server) server->Stop();
  }
}

bool TestSshd::Start(const std::string& alias, std::string& why) {
  // Any server already running for this alias ends first, so calling Start again restarts it on
  // the same port. ports_.at throws for an alias Prepare was not given.
  Stop(alias);
  const std::string log = dir_.Join("sshd-" + alias + ".log");
  // -d keeps sshd in the foreground in debug mode and -e sends its log to stderr; the loop below
  // reads that output through Log() to find the listening line.
  auto p = BackgroundProcess::Start(
      {sshd, "-d", "-e", "-f", dir_.Join("sshd_config"), "-p", std::to_string(ports_.at(alias))},
      log);
  if (!p) {
    why = "sshd did not start";
    return false;
  }
  // Listening is logged; a connection made to find out would be the one
  // connection the server takes.
  const auto until = std::chrono::steady_clock::now() + kWaitTimeout;
  while (p->Log().find("Server listening on 127.0.0.1") == std::string::npos) {
    // Gives up with whatever sshd logged as the reason, either when it exits (a taken port, a bad
    // config) or after kWaitTimeout.
    if (!p->Running() || std::chrono::steady_clock::now() > until) {
      why = "sshd: " + p->Log();
      p->Stop();
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // Only a server that reached its listening line is kept.
  servers_[alias] = std::move(p);
  return true;
}

void TestSshd::Stop(const std::string& alias) {
  auto it = servers_.find(alias);
  // An unknown alias, or one whose server is already gone, is a no-op.
  if (it == servers_.end() || !it->second) return;
  it->second->Stop();
  servers_.erase(it);
}

}  // namespace orvik::e2e
