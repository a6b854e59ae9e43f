/*
 * Routes signals for one running loop through process-wide state. Install saves the previous
 * handlers and opens a non-blocking pipe. Loop signals set a pending flag and write a byte to the
 * pipe, and Take drains it and turns the flags into SignalEvents. Fatal signals, and a repeated
 * termination request, restore the terminal from what ArmEmergencyRestore stored, then die by the
 * default action. The destructor puts the saved handlers back and clears the single-instance flag
 * that Install sets.
 */
#include "tui/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "tui/terminal.h"

namespace orvik::tui {

namespace {

// Everything here is touched by signal handlers, hence global, and either
// lock-free atomic or written only while no handler can read it.
static_assert(std::atomic<int>::is_always_lock_free);

constexpr std::array<int, 7> kLoopSignals = {SIGWINCH, SIGINT,  SIGTERM, SIGHUP,
                                             SIGQUIT,  SIGTSTP, SIGCONT};
constexpr std::array<int, 7> kFatalSignals = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                              SIGABRT, SIGTRAP, SIGSYS};
// Pending flags and saved actions are indexed by signal number; only numbers below this get a
// flag.
constexpr int kMaxSignal = 65;

std::atomic<bool> gInstalled{false};
std::atomic<int> gWriteFd{-1};
std::array<std::atomic<int>, kMaxSignal> gPending{};
std::atomic<int> gTerminations{0};

// gArmed is cleared before gInFd, gOutFd and gSaved are written and set after, so a handler that
// sees it set reads complete values.
std::atomic<bool> gArmed{false};
int gInFd = -1;
int gOutFd = -1;
struct termios gSaved {};

std::array<struct sigaction, kMaxSignal> gPrevious{};

bool isTermination(int sig) {
  return sig == SIGINT || sig == SIGTERM || sig == SIGHUP || sig == SIGQUIT;
}

void emergencyRestore() {
  // The exchange makes the restore run at most once per arming, even if another fatal signal
  // arrives during it.
  if (!gArmed.exchange(false)) return;
  std::string_view seq = kRestoreSequence;
  const char* p = seq.data();
  std::size_t left = seq.size();
  // write may take fewer bytes than asked, so the rest is written in a loop. An interrupted write
  // is retried, and any other failure gives up.
  while (left > 0) {
    ssize_t n = write(gOutFd, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  tcsetattr(gInFd, TCSANOW, &gSaved);
}

// Inside its own handler a loop signal is blocked, so it is reset to the default action and
// unblocked before raise, which then ends the process.
void dieBy(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

void onLoopSignal(int sig) {
  int savedErrno = errno;
  // fetch_add returns the previous count, so only the first request is queued. gTerminations is
  // reset only by Install, so every later termination request takes this path.
  if (isTermination(sig) && gTerminations.fetch_add(1) > 0) {
    // The loop has not acted on the first request: it is stuck, so give the
    // terminal back from here and leave.
    emergencyRestore();
    dieBy(sig);
  }
  if (sig > 0 && sig < kMaxSignal) gPending[static_cast<std::size_t>(sig)].store(1);
  int fd = gWriteFd.load();
  if (fd >= 0) {
    // The byte only wakes poll; the pending flags record which signals arrived.
    char b = static_cast<char>(sig);
    [[maybe_unused]] ssize_t n = write(fd, &b, 1);  // a full pipe already wakes the loop
  }
  errno = savedErrno;
}

void onFatalSignal(int sig) {
  emergencyRestore();
  dieBy(sig);
}

void install(int sig, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, previous);
}

}  // namespace

Result<std::unique_ptr<SignalWatcher>> SignalWatcher::Install() {
  // The exchange sets the flag and reports whether it was already set, so a second Install fails
  // before touching any handler.
  if (gInstalled.exchange(true)) return Error("a program loop is already running");
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    gInstalled = false;
    return Error(std::string("signal pipe: ") + std::strerror(errno));
  }
  for (auto& p : gPending) p.store(0);
  gTerminations = 0;
  gWriteFd = fds[1];
  for (int sig : kLoopSignals) {
    install(sig, onLoopSignal, SA_RESTART, &gPrevious[static_cast<std::size_t>(sig)]);
  }
  for (int sig : kFatalSignals) {
    // SA_RESETHAND restores the default action on entry and SA_NODEFER leaves the signal
    // unblocked, so a repeat during the restore takes the default course at once.
    install(sig, onFatalSignal, SA_RESETHAND | SA_NODEFER,
            &gPrevious[static_cast<std::size_t>(sig)]);
  }
  return std::unique_ptr<SignalWatcher>(new SignalWatcher(fds[0]));
}

SignalWatcher::~SignalWatcher() {
  for (int sig : kLoopSignals) sigaction(sig, &gPrevious[static_cast<std::size_t>(sig)], nullptr);
  for (int sig : kFatalSignals) sigaction(sig, &gPrevious[static_cast<std::size_t>(sig)], nullptr);
  // The write end leaves gWriteFd before it is closed, so a handler running meanwhile sees -1
  // rather than a closed descriptor.
  int w = gWriteFd.exchange(-1);
  close(w);
  close(readFd_);
  gInstalled = false;
}

SignalEvents SignalWatcher::Take() {
  char buf[64];
  // Reads until the non-blocking pipe is empty; the flags, not the bytes, decide the result.
  while (read(readFd_, buf, sizeof buf) > 0) {
  }
  auto take = [](int sig) { return gPending[static_cast<std::size_t>(sig)].exchange(0) != 0; };
  SignalEvents ev;
  ev.resized = take(SIGWINCH);
  ev.suspend = take(SIGTSTP);
  ev.continued = take(SIGCONT);
  // With several pending, the first in this order is reported, yet take runs for each, so all four
  // flags are cleared.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    if (take(sig) && ev.terminate == 0) ev.terminate = sig;
  }
  return ev;
}

void SignalWatcher::StopProcess() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, nullptr);
  raise(SIGTSTP);  // returns once continued (at once in an orphaned process group)
  // Reinstalled without saving, so gPrevious keeps the handler from before Install.
  install(SIGTSTP, onLoopSignal, SA_RESTART, nullptr);
  // The caller takes the terminal back itself; the SIGCONT of this very
  // stop needs no second round.
  gPending[SIGCONT].store(0);
}

void ArmEmergencyRestore(int inFd, int outFd, const struct termios& saved) {
  gArmed = false;
  gInFd = inFd;
  gOutFd = outFd;
  gSaved = saved;
  gArmed = true;
}

void DisarmEmergencyRestore() {
  gArmed = false;
}

std::string_view SignalName(int sig) {
  switch (sig) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    default:
      return "a signal";
  }
}

}  // namespace orvik::tui
