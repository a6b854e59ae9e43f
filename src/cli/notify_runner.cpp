/*
 * Starts the notification program once per job signal with posix_spawnp, adding the signal's
 * variables to a copy of the monitor's environment. It caps the work at maxRunning children and
 * maxWaiting queued signals, and kills each child after timeLimit. All mutable state sits under
 * mu_. Run starts or queues under the lock, then wakes the supervisor thread, which polls every 50
 * ms while children run and sleeps while none do. Each reap frees places that are filled from the
 * queue in arrival order. The destructor stops the supervisor before killing and reaping what is
 * left.
 */
#include "cli/notify_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

extern char** environ;

namespace orvik::cli {

namespace {

using namespace std::chrono_literals;

// How often a running command is looked at while the supervisor waits.
constexpr auto reapEvery = 50ms;

// True for an entry naming a variable that signalEnv sets, with the names taken from a default
// JobSignal. This keeps inherited copies out of the child's environment alongside the fresh ones.
// E.g. for a name FOO, "FOO=1" matches, but "FOOBAR=1" and "FOO" do not.
bool isOurs(std::string_view entry) {
  for (const auto& [name, value] : monitor::signalEnv(monitor::JobSignal{})) {
    if (entry.size() > name.size() && entry.substr(0, name.size()) == name &&
        entry[name.size()] == '=') {
      return true;
    }
  }
  return false;
}

// Ends a child that was just killed, or that has ended, for good.
void waitFor(pid_t pid) {
  // Retries only on EINTR; any other waitpid failure ends the wait.
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Attributes that keep the command out of the monitor's way: a process
// group of its own (the terminal's job-control signals to the monitor do not
// reach it) and the default action for every signal the monitor handles or
// ignores.
class SpawnAttrs {
 public:
  SpawnAttrs() {
    posix_spawnattr_init(&attr_);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT,
                    SIGWINCH, SIGCHLD, SIGUSR1, SIGUSR2}) {
      sigaddset(&defaults, sig);
    }
    // An empty mask: the child starts with no signal blocked, whatever the spawning thread blocks.
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
    posix_spawnattr_setpgroup(&attr_, 0);
    posix_spawnattr_setflags(
        &attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    posix_spawn_file_actions_init(&files_);
    // Output is discarded and nothing is read from the terminal.
    posix_spawn_file_actions_addopen(&files_, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files_, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files_, 2, "/dev/null", O_WRONLY, 0);
  }
  ~SpawnAttrs() {
    posix_spawn_file_actions_destroy(&files_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnAttrs(const SpawnAttrs&) = delete;
  SpawnAttrs& operator=(const SpawnAttrs&) = delete;

  const posix_spawnattr_t* attr() const { return &attr_; }
  const posix_spawn_file_actions_t* files() const { return &files_; }

 private:
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t files_;
};

// The pointers point into the buffers of texts and end with the null that argv and envp need.
// texts must outlive the result and must not be resized.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

NotifyRunner::NotifyRunner(Options opts) : opts_(std::move(opts)) {
  // Copied once; later changes to the process environment do not reach the children.
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (!isOurs(*e)) baseEnv_.emplace_back(*e);
  }
  if (opts_.supervise) supervisor_ = std::thread([this] { supervise(); });
}

NotifyRunner::~NotifyRunner() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
    // Clearing the queue together with stop_ keeps reapLocked from starting anything new.
    waiting_.clear();
  }
  wake_.notify_all();
  // Joined outside the lock, because the supervisor needs mu_ to see stop_ and return.
  if (supervisor_.joinable()) supervisor_.join();
  std::lock_guard<std::mutex> lock(mu_);
  for (const Child& c : running_) {
    kill(c.pid, SIGKILL);
    waitFor(c.pid);
  }
  running_.clear();
}

bool NotifyRunner::Run(const monitor::JobSignal& s) {
  bool tell = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stop_) return false;
    reapLocked();
    startOrQueue(s);
    // Only one failure is ever reported. The first Run after a failed start returns true, and
    // since told_ is never reset, later failures stay silent.
    if (failedUntold_ && !told_) {
      told_ = true;
      tell = true;
    }
  }
  wake_.notify_all();
  return tell;
}

void NotifyRunner::startOrQueue(const monitor::JobSignal& s) {
  // When every place is taken, the signal is queued if there is room, else dropped. E.g. with 4
  // running and 64 waiting, the next signal is lost.
  if (running_.size() < opts_.maxRunning) {
    start(s);
  } else if (waiting_.size() < opts_.maxWaiting) {
    waiting_.push_back(s);
  }
}

void NotifyRunner::start(const monitor::JobSignal& s) {
  std::vector<std::string> argv = {opts_.program};
  for (std::string& a : monitor::signalArgs(s)) argv.push_back(std::move(a));
  std::vector<std::string> env = baseEnv_;
  for (const auto& [name, value] : monitor::signalEnv(s)) env.push_back(name + "=" + value);
  std::vector<char*> argp = pointers(argv);
  std::vector<char*> envp = pointers(env);

  // Built on first use and shared by every start.
  static const SpawnAttrs attrs;
  pid_t pid = -1;
  const int err = posix_spawnp(&pid, opts_.program.c_str(), attrs.files(), attrs.attr(),
                               argp.data(), envp.data());
  if (err != 0) {
    // No entry in running_; the flag is the only trace of the failure.
    failedUntold_ = true;
    return;
  }
  // The deadline comes from the injected clock, so tests can move time.
  running_.push_back(Child{pid, opts_.now() + opts_.timeLimit});
}

void NotifyRunner::Reap() {
  std::lock_guard<std::mutex> lock(mu_);
  reapLocked();
}

void NotifyRunner::reapLocked() {
  const Clock::time_point now = opts_.now();
  std::erase_if(running_, [now](const Child& c) {
    const pid_t done = waitpid(c.pid, nullptr, WNOHANG);
    // The child has ended, or ECHILD leaves nothing to wait for under this pid; either way it is
    // dropped.
    if (done == c.pid || (done < 0 && errno == ECHILD)) return true;
    if (now < c.deadline) return false;
    kill(c.pid, SIGKILL);
    waitFor(c.pid);
    return true;
  });
  // Queued signals start from the front, in arrival order. A start that fails leaves its place
  // free, so the loop goes on.
  while (!stop_ && !waiting_.empty() && running_.size() < opts_.maxRunning) {
    const monitor::JobSignal next = std::move(waiting_.front());
    waiting_.pop_front();
    start(next);
  }
}

void NotifyRunner::WaitAll() {
  std::unique_lock<std::mutex> lock(mu_);
  while (!running_.empty()) {
    // waitpid blocks with mu_ held, so Run and the supervisor wait as well. The reap then starts
    // queued signals, and the loop repeats until the queue has drained.
    for (const Child& c : running_) waitFor(c.pid);
    running_.clear();
    reapLocked();
  }
}

std::vector<pid_t> NotifyRunner::Running() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<pid_t> out;
  for (const Child& c : running_) out.push_back(c.pid);
  return out;
}

std::size_t NotifyRunner::Waiting() const {
  std::lock_guard<std::mutex> lock(mu_);
  return waiting_.size();
}

void NotifyRunner::supervise() {
  std::unique_lock<std::mutex> lock(mu_);
  while (!stop_) {
    if (running_.empty()) {
      wake_.wait(lock, [this] { return stop_ || !running_.empty(); });
    } else {
      // Timed wait, so deadlines are checked even while no child ends.
      wake_.wait_for(lock, reapEvery);
    }
    if (!stop_) reapLocked();
  }
}

}  // namespace orvik::cli
