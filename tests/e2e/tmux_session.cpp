/*
 * Drives tmux as a child process for end-to-end tests. Every TmuxSession operation goes through
 * tmux(), which runs one tmux client against the session's private socket with a fixed, small
 * environment. It collects the client's exit code and output through numbered files in the
 * session's temporary directory. Start makes the server and its single window named e2e, and
 * records the pane process ids that the destructor kills after ending the server. Input maps to
 * send-keys, set-buffer/paste-buffer and resize-window; Capture and the waits read the pane back
 * with capture-pane and keep the latest screen in last_.
 */
#include "e2e/tmux_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace orvik::e2e {

namespace {

// Walks PATH as a shell does: an empty entry means the current directory, and an unset or empty
// PATH falls back to /usr/bin:/bin. Returns an empty string when no executable tmux is found.
std::string findTmux() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr && *path != '\0' ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = (dir.empty() ? "." : dir) + "/tmux";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Each file is read once and removed, so the session directory does not fill up with one pair per
// call.
std::string readAndRemove(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  ::unlink(path.c_str());
  return ss.str();
}

// Runs a tmux client to its end. Its output goes to files, not pipes: the
// client that starts the server hands its descriptors down to the server,
// which keeps them for its whole life, so a pipe would never see its end.
int runClient(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const std::string& outPath, const std::string& errPath) {
  // The argument and environment arrays are built before fork, so the child only opens, duplicates
  // and execs.
  std::vector<char*> cargv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  std::vector<char*> cenv;
  for (const auto& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
  cenv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Exit code 127 from the child marks a failed redirection or execve.
    if (in < 0 || out < 0 || err < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(cargv[0], cargv.data(), cenv.data());
    ::_exit(127);
  }
  int status = 0;
  // Retries only when a signal interrupted the wait.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A client ended by a signal reports -1, as a failed fork does.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Wraps the text in single quotes and turns each quote inside into '\'' (close, escaped quote,
// reopen): it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

std::unique_ptr<TmuxSession> TmuxSession::Start(const std::string& command, int cols, int rows) {
  std::unique_ptr<TmuxSession> s(new TmuxSession());
  s->tmuxPath_ = findTmux();
  if (s->tmuxPath_.empty()) {
    // ADD_FAILURE marks the test failed but lets it continue; the caller gets nullptr.
    ADD_FAILURE() << "tmux is not installed (scripts/install-deps.sh installs it)";
    return nullptr;
  }
  // The socket and every client output file live in this directory, so sessions running at the
  // same time never share a tmux server.
  s->dir_ = std::make_unique<orvik::testing::TempDir>("orvik-e2e-tmux");
  s->socket_ = s->dir_->Join("sock");
  const std::string w = std::to_string(cols);
  const std::string h = std::to_string(rows);
  // -d keeps the new session detached, because no terminal is attached here; the session name e2e
  // is the target of every later command.
  Output started = s->tmux({"new-session", "-d", "-x", w, "-y", h, "-s", "e2e", command});
  if (started.exitCode != 0) {
    ADD_FAILURE() << "tmux new-session failed: " << started.err;
    return nullptr;
  }
  // No status line, and exactly the requested size for the program.
  s->tmux({"set-option", "-g", "status", "off"});
  // Resizes once the status line is off, so the window is cols by rows as requested.
  s->Resize(cols, rows);
  // -a lists the panes of every session on this server; each output line is one pane's process id,
  // and empty lines are skipped.
  Output pids = s->tmux({"list-panes", "-a", "-F", "#{pane_pid}"});
  std::stringstream lines(pids.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty()) s->panePids_.push_back(std::atoi(line.c_str()));
  }
  return s;
}

TmuxSession::~TmuxSession() {
  // A session that never found tmux has no server to end.
  if (tmuxPath_.empty()) return;
  tmux({"kill-server"});
  // The panes' processes get SIGHUP from the closed terminal; whatever
  // ignores it must not outlive the test either. Each pane is a process
  // group of its own.
  for (int pid : panePids_) {
    // A negative pid sends SIGKILL to the whole process group led by that pane's process.
    if (pid > 0) ::kill(-pid, SIGKILL);
  }
}

TmuxSession::Output TmuxSession::tmux(const std::vector<std::string>& args) {
  // -S selects the private socket, and -f /dev/null keeps tmux from reading any configuration
  // file.
  std::vector<std::string> argv = {tmuxPath_, "-S", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  const char* path = std::getenv("PATH");
  // Only these reach the window: with HOME in the session's own directory
  // and no ORVIK_CONFIG or XDG_CONFIG_HOME, no user's settings file is read.
  const std::vector<std::string> env = {
      std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"), "SHELL=/bin/sh",
      "HOME=" + dir_->path(), "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  // calls_ numbers each call's output files, so no call reads another's.
  const std::string stem = dir_->Join("client-" + std::to_string(++calls_));
  Output r;
  r.exitCode = runClient(argv, env, stem + ".out", stem + ".err");
  r.out = readAndRemove(stem + ".out");
  r.err = readAndRemove(stem + ".err");
  return r;
}

bool TmuxSession::Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", "e2e"};
  args.insert(args.end(), keys.begin(), keys.end());
  return tmux(args).exitCode == 0;
}

bool TmuxSession::Type(const std::string& text) {
  return tmux({"send-keys", "-t", "e2e", "-l", text}).exitCode == 0;
}

bool TmuxSession::Paste(const std::string& text) {
  // The text goes into a named buffer first. paste-buffer -p then pastes it inside bracketed-paste
  // markers when the program enabled them, and -d deletes the buffer afterwards. The -- keeps text
  // that starts with a dash from being read as an option.
  return tmux({"set-buffer", "-b", "e2e", "--", text}).exitCode == 0 &&
         tmux({"paste-buffer", "-p", "-d", "-b", "e2e", "-t", "e2e"}).exitCode == 0;
}

bool TmuxSession::Bytes(const std::string& bytes) {
  std::vector<std::string> args = {"send-keys", "-t", "e2e", "-H"};
  // send-keys -H takes each byte as two hex digits: the text "A" is sent as 41.
  for (unsigned char b : bytes) args.push_back(fmt::format("{:02x}", b));
  return tmux(args).exitCode == 0;
}

bool TmuxSession::Click(int col, int row) {
  // A press followed by a release, at 1-based coordinates: cell (0,0) becomes ESC[<0;1;1M and then
  // ESC[<0;1;1m.
  return Bytes(fmt::format("\x1b[<0;{};{}M\x1b[<0;{};{}m", col + 1, row + 1, col + 1, row + 1));
}

bool TmuxSession::Wheel(int col, int row, bool up) {
  // Button code 64 for up and 65 for down, at the same 1-based cell as Click, with no release
  // report.
  return Bytes(fmt::format("\x1b[<{};{};{}M", up ? 64 : 65, col + 1, row + 1));
}

bool TmuxSession::Resize(int cols, int rows) {
  return tmux(
             {"resize-window", "-t", "e2e", "-x", std::to_string(cols), "-y", std::to_string(rows)})
             .exitCode == 0;
}

bool TmuxSession::Resizes(const std::vector<std::pair<int, int>>& sizes) {
  std::vector<std::string> args;
  for (const auto& [cols, rows] : sizes) {
    // A ; argument separates tmux commands within one client call, so the resizes run back to back
    // in a single process. An empty list runs nothing and counts as success.
    if (!args.empty()) args.push_back(";");
    args.insert(args.end(), {"resize-window", "-t", "e2e", "-x", std::to_string(cols), "-y",
                             std::to_string(rows)});
  }
  return args.empty() || tmux(args).exitCode == 0;
}

bool TmuxSession::KillServer() {
  return tmux({"kill-server"}).exitCode == 0;
}

Screen TmuxSession::Capture() {
  // Stores the capture in last_, which last() and the failure message of WaitUntil read.
  last_ = Screen(tmux({"capture-pane", "-p", "-t", "e2e"}).out);
  return last_;
}

std::string TmuxSession::CaptureStyled() {
  return tmux({"capture-pane", "-p", "-e", "-t", "e2e"}).out;
}

bool TmuxSession::PipeOutput(const std::string& path) {
  return tmux({"pipe-pane", "-O", "-t", "e2e", "cat >> " + ShellQuote(path)}).exitCode == 0;
}

std::string TmuxSession::Format(const std::string& format) {
  std::string out = tmux({"display-message", "-p", "-t", "e2e", format}).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

::testing::AssertionResult TmuxSession::WaitUntil(const std::string& what,
                                                  const std::function<bool(const Screen&)>& pred,
                                                  std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The screen is captured before the deadline is checked, so even a zero timeout gets one look.
  while (true) {
    if (pred(Capture())) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= deadline) {
      return ::testing::AssertionFailure() << "timed out after " << timeout.count()
                                           << " ms waiting for " << what << "; the screen was:\n"
                                           << last_.text();
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

::testing::AssertionResult TmuxSession::WaitForText(const std::string& text,
                                                    std::chrono::milliseconds timeout) {
  // The predicate captures text by reference, which is sound because it is used only during this
  // WaitUntil call.
  return WaitUntil(
      "\"" + text + "\"", [&](const Screen& s) { return s.Contains(text); }, timeout);
}

::testing::AssertionResult TmuxSession::WaitForTextGone(const std::string& text,
                                                        std::chrono::milliseconds timeout) {
  return WaitUntil(
      "\"" + text + "\" to go", [&](const Screen& s) { return !s.Contains(text); }, timeout);
}

}  // namespace orvik::e2e
