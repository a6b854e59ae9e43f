/*
 * Runs a child program and exchanges lines with it: its standard input and output share one end of
 * a Unix socket pair, and its standard error goes to a pipe. Send writes from the caller's thread,
 * while the reader thread in run hands each reply line to handlers_.line and, once both streams
 * close, reaps the child and calls handlers_.end. Stop must run before destruction to join that
 * thread.
 */
#include "monitor/sources/child_link.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace orvik::monitor {

namespace {

// What is kept of the child's standard error: its last lines say why it
// ended.
constexpr std::size_t errKeep = 4096;

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

Result<std::unique_ptr<ChildLink>> ChildLink::Start(const std::vector<std::string>& argv,
                                                    Handlers handlers, std::size_t maxLine) {
  if (argv.empty()) return Error("no program to start");
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    return Error(std::string("socketpair: ") + std::strerror(errno));
  }
  int ep[2];
  if (::pipe2(ep, O_CLOEXEC) != 0) {
    ::close(sv[0]);
    ::close(sv[1]);
    return Error(std::string("pipe: ") + std::strerror(errno));
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, sv[1], 0);
  posix_spawn_file_actions_adddup2(&fa, sv[1], 1);
  posix_spawn_file_actions_adddup2(&fa, ep[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  // The child starts with no blocked signals, every signal at its default action, and in its own
  // session, whatever the monitor had set.
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, args[0], &fa, &attr, args.data(), environ);
  // The parent then closes its copies of the child's ends, so reads on in_ and err_ see end of
  // file once the child side is closed.
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(sv[1]);
  ::close(ep[1]);
  if (rc != 0) {
    ::close(sv[0]);
    ::close(ep[0]);
    return Error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
  std::unique_ptr<ChildLink> link(new ChildLink());
  link->pid_ = pid;
  link->in_ = sv[0];
  link->err_ = ep[0];
  link->maxLine_ = maxLine;
  link->handlers_ = std::move(handlers);
  ::fcntl(link->in_, F_SETFL, ::fcntl(link->in_, F_GETFL) | O_NONBLOCK);
  link->reader_ = std::thread([l = link.get()] { l->run(); });
  return link;
}

ChildLink::~ChildLink() {
  Stop();
}

bool ChildLink::Send(std::string_view line) {
  if (killed_) return false;
  std::string buf(line);
  buf.push_back('\n');
  std::size_t done = 0;
  while (done < buf.size()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error rather than a SIGPIPE that would end
    // the monitor.
    const ssize_t n = ::send(in_, buf.data() + done, buf.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A request is small; a child that leaves the socket's buffer full is
    // not reading.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void ChildLink::Kill() {
  // The exchange lets only the first caller, whether the reader on an overlong line or Stop, shut
  // the socket and send the signal.
  if (killed_.exchange(true)) return;
  ::shutdown(in_, SHUT_WR);
  // Only a child not yet reaped: its pid cannot have been given to another.
  std::lock_guard<std::mutex> lock(pidMu_);
  if (pid_ > 0) ::kill(pid_, SIGTERM);
}

void ChildLink::Stop() {
  Kill();
  // Stop may run on the reader thread itself, from a handler, and a thread cannot join itself, so
  // it is left unjoined there.
  if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id()) reader_.join();
  closeFd(in_);
  closeFd(err_);
}

void ChildLink::run() {
  std::string out;
  std::string err;
  bool outOpen = true;
  bool errOpen = true;
  bool tooLong = false;
  char buf[65536];
  while (outOpen || errOpen) {
    pollfd fds[2] = {{outOpen ? in_ : -1, POLLIN, 0}, {errOpen ? err_ : -1, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) {
      const ssize_t n = ::read(in_, buf, sizeof buf);
      if (n <= 0) {
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        outOpen = false;
      } else {
        out.append(buf, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
          // The view points into out, which is erased right after, so a handler that keeps a line
          // must copy it.
          if (!killed_) handlers_.line(std::string_view(out).substr(start, nl - start));
        }
        out.erase(0, start);
        // What is left after the last newline is an unfinished line; past maxLine_ the child is
        // killed once, and later input is dropped so out stays bounded.
        if (out.size() > maxLine_ && !tooLong) {
          tooLong = true;
          err += "\nreply line too long";
          Kill();
        }
        if (tooLong) out.clear();
      }
    }
    if (fds[1].revents != 0) {
      const ssize_t n = ::read(err_, buf, sizeof buf);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        errOpen = false;
      } else {
        err.append(buf, static_cast<std::size_t>(n));
        if (err.size() > errKeep) err.erase(0, err.size() - errKeep);
      }
    }
  }
  siginfo_t info{};
  // WNOWAIT waits for the exit without reaping it, so pidMu_ is not held while blocking and Kill
  // can still take it.
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  int status = 0;
  {
    std::lock_guard<std::mutex> lock(pidMu_);
    // Reaping and clearing pid_ under pidMu_ keeps Kill from signalling a pid the system may have
    // given to another process.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  handlers_.end(status, std::move(err));
}

}  // namespace orvik::monitor
