/*
 * Reads what the kernel reports about processes and terminals, from /proc files and the tty
 * device. FindDescendant walks the process tree breadth-first through each thread's children list,
 * and WaitForDescendant and WaitForEnd poll it every 20 ms until a deadline. ProcessState,
 * ProcessEnded and CpuSeconds share statFields, which splits /proc/<pid>/stat after the command
 * name. TerminalModes reads a tty's termios, CookedFlags renders five of its flags as stty does,
 * and KillOnExit sends SIGKILL from its destructor to a process that has not ended.
 */
#include "e2e/os_probe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace orvik::e2e {

namespace fs = std::filesystem;

namespace {

// An unreadable or missing file gives "", so a process that has gone reads as having no children,
// no name and no stat.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The children of every thread of the process: a multi-threaded parent
// may have forked from any of them.
std::vector<int> childrenOf(int pid) {
  std::vector<int> out;
  std::error_code ec;
  // The error_code form makes a vanished pid yield no entries instead of throwing.
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::istringstream in(readFile(task.path().string() + "/children"));
    int child = 0;
    while (in >> child) out.push_back(child);
  }
  return out;
}

// The fields of /proc/<pid>/stat after the command name, which may itself
// hold spaces and parentheses: field 3 (the state) is the first.
std::optional<std::vector<std::string>> statFields(int pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  // The last ')' closes the command name even when the name holds ')' itself.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream in(stat.substr(close + 1));
  std::vector<std::string> fields;
  std::string f;
  while (in >> f) fields.push_back(f);
  // CpuSeconds reads index 12, so shorter lines are refused here.
  if (fields.size() < 13) return std::nullopt;
  return fields;
}

}  // namespace

// Each level of children is checked before any grandchild; a matching child is returned, not
// searched below. The trailing newline of comm is trimmed before comparing.
std::optional<int> FindDescendant(int root, std::string_view comm) {
  std::deque<int> queue(1, root);
  while (!queue.empty()) {
    const int pid = queue.front();
    queue.pop_front();
    for (int child : childrenOf(pid)) {
      std::string name = readFile("/proc/" + std::to_string(child) + "/comm");
      while (!name.empty() && name.back() == '\n') name.pop_back();
      if (name == comm) return child;
      queue.push_back(child);
    }
  }
  return std::nullopt;
}

std::optional<int> WaitForDescendant(int root, std::string_view comm,
                                     std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (auto pid = FindDescendant(root, comm)) return pid;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::optional<char> ProcessState(int pid) {
  auto fields = statFields(pid);
  if (!fields) return std::nullopt;
  // The state is the first field after the name, e.g. "S" gives 'S'.
  return (*fields)[0].empty() ? std::nullopt : std::optional<char>((*fields)[0][0]);
}

bool ProcessEnded(int pid) {
  auto state = ProcessState(pid);
  // No readable stat counts as ended, as do a zombie (Z) and a dead task (X).
  return !state || *state == 'Z' || *state == 'X';
}

bool WaitForEnd(int pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!ProcessEnded(pid)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::optional<double> CpuSeconds(int pid) {
  auto fields = statFields(pid);
  if (!fields) return std::nullopt;
  // utime and stime are fields 14 and 15 of the whole line.
  const double ticks = std::stod((*fields)[11]) + std::stod((*fields)[12]);
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::optional<struct termios> TerminalModes(const std::string& ttyPath) {
  // O_NOCTTY keeps the tty from becoming the test's controlling terminal; O_NONBLOCK keeps the
  // open from waiting.
  const int fd = ::open(ttyPath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct termios t {};
  // The descriptor is closed whether or not tcgetattr succeeded.
  const bool ok = ::tcgetattr(fd, &t) == 0;
  ::close(fd);
  if (!ok) return std::nullopt;
  return t;
}

std::string CookedFlags(const struct termios& t) {
  auto flag = [](bool on, const char* name) { return std::string(on ? "" : "-") + name; };
  // A terminal in raw mode gives "-icanon -echo -isig -icrnl -opost".
  return flag(t.c_lflag & ICANON, "icanon") + " " + flag(t.c_lflag & ECHO, "echo") + " " +
         flag(t.c_lflag & ISIG, "isig") + " " + flag(t.c_iflag & ICRNL, "icrnl") + " " +
         flag(t.c_oflag & OPOST, "opost");
}

KillOnExit::~KillOnExit() {
  // A pid of 0 or below is skipped, since kill would then reach a whole process group.
  if (pid_ > 0 && !ProcessEnded(pid_)) ::kill(pid_, SIGKILL);
}

}  // namespace orvik::e2e
