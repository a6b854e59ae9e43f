/*
 * Runs a test's helper program in the background and stops it afterwards. Start forks and execs
 * the program with its output sent to a log file. Running is the only place the child is reaped
 * without blocking; Wait and Stop poll it every 20 ms. The destructor calls Stop, so a child still
 * running is sent SIGTERM and, after 10 s, SIGKILL.
 */
#include "e2e/background_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace orvik::e2e {

std::unique_ptr<BackgroundProcess> BackgroundProcess::Start(const std::vector<std::string>& argv,
                                                            const std::string& logPath) {
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<BackgroundProcess> p(new BackgroundProcess());
  p->logPath_ = logPath;
  std::vector<char*> cargv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  // The environment holds only PATH and is built before fork, so the child has little to do before
  // execve.
  char path[] = "PATH=/usr/bin:/bin";
  char* env[] = {path, nullptr};
  // O_CLOEXEC closes this descriptor at exec, but the copies dup2 makes on 1 and 2 do not keep the
  // flag, so output still reaches the log.
  const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log < 0) return nullptr;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(log);
    return nullptr;
  }
  // In the child, stdin is /dev/null. If execve fails, _exit(127) leaves without running the
  // parent's cleanup.
  if (pid == 0) {
    const int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    ::execve(cargv[0], cargv.data(), env);
    ::_exit(127);
  }
  ::close(log);
  p->pid_ = pid;
  return p;
}

BackgroundProcess::~BackgroundProcess() {
  Stop();
}

bool BackgroundProcess::Running() {
  if (reaped_ || pid_ <= 0) return false;
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    reaped_ = true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }
  return true;
}

// Checking Running first means a process already reaped, whose pid may have been reused, is never
// signalled.
bool BackgroundProcess::Signal(int sig) {
  return Running() && ::kill(pid_, sig) == 0;
}

std::optional<int> BackgroundProcess::Wait(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return exitCode_;
}

int BackgroundProcess::Stop() {
  if (!Running()) return exitCode_;
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      // A blocking wait after SIGKILL, retried when a signal interrupts it, so the child is reaped
      // before reaped_ is set.
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      reaped_ = true;
      exitCode_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return exitCode_;
}

// Reads the whole log file afresh on each call; a missing file gives an empty string.
std::string BackgroundProcess::Log() const {
  std::ifstream in(logPath_);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace orvik::e2e
