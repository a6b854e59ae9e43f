/*
 * Runs a program in a child made by fork and execve, with /dev/null as input, and collects its
 * standard output and error through two pipes. Both pipes are read to end of file before waitpid,
 * so a child that fills one pipe is never left blocked while the parent waits on it.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace orvik::testing {

namespace {

// Polls both descriptors and appends whatever each read returns to its string. A descriptor is
// closed once a read reports end of file or fails with anything but EINTR, and the loop ends when
// both are closed.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  int open = 2;
  char buf[4096];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? out : err).append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

ProcessOutput RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env,
                         const std::optional<std::string>& workingDir) {
  ProcessOutput result;
  int outPipe[2];
  int errPipe[2];
  // If a pipe cannot be made, the result keeps exitCode -1 and empty output.
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return result;

  std::vector<std::string> envText;
  for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
  std::vector<char*> cargv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  std::vector<char*> cenv;
  for (auto& e : envText) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    if (workingDir && chdir(workingDir->c_str()) != 0) _exit(127);
    execve(cargv[0], cargv.data(), cenv.data());
    _exit(127);
  }
  // The parent must close its own write ends, or drain would never see end of file after the child
  // exits.
  close(outPipe[1]);
  close(errPipe[1]);
  drain(outPipe[0], errPipe[0], result.out, result.err);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A signal death reports -1. Exit code 127 also comes from a failed chdir or execve in the
  // child.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string BuiltProgram(const std::string& name) {
#ifdef ORVIK_BUILD_DIR
  return std::string(ORVIK_BUILD_DIR) + "/" + name;
#else
  return name;
#endif
}

}  // namespace orvik::testing
