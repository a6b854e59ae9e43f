// Drives the example program through a pseudo-terminal: keys in, frames out,
// and the terminal handed back on every way out.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/process.h"

namespace orvik::tui {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The example under a pty. With job control, the program runs in a process
// group of its own below a session leader that stays alive, as under a
// shell, so that a stop signal really stops it; otherwise it is the session
// leader itself (forkpty), whose group is orphaned.
// The rows of a cols x rows screen after `out`: cursor positioning, line and
// screen erasing and text; styling, modes and strings are skipped. Each cell
// holds one code point; the example program draws no wide characters.
std::vector<std::string> screenRows(const std::string& out, int cols, int rows) {
  std::vector<std::vector<std::string>> cells(static_cast<std::size_t>(std::max(rows, 1)),
                                              std::vector<std::string>(std::max(cols, 1), " "));
  int row = 0, col = 0;
  auto clear = [&](int r, int from) {
    if (r < 0 || r >= rows) return;
    for (int c = std::max(from, 0); c < cols; ++c) cells[r][c] = " ";
  };
  std::size_t i = 0;
  while (i < out.size()) {
    const unsigned char b = static_cast<unsigned char>(out[i]);
    if (b == 0x1b && i + 1 < out.size() && out[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < out.size() && (out[j] < 0x40 || out[j] > 0x7e)) ++j;
      if (j >= out.size()) break;
      const std::string params = out.substr(i + 2, j - i - 2);
      const char final = out[j];
      if (final == 'H') {
        const auto semi = params.find(';');
        row = params.empty() ? 0 : std::atoi(params.substr(0, semi).c_str()) - 1;
        col = semi == std::string::npos ? 0 : std::atoi(params.substr(semi + 1).c_str()) - 1;
      } else if (final == 'C') {
        col += params.empty() ? 1 : std::atoi(params.c_str());
      } else if (final == 'K') {
        if (params == "2") {
          clear(row, 0);
        } else {
          clear(row, col);
        }
      } else if (final == 'J' && params == "2") {
        for (int r = 0; r < rows; ++r) clear(r, 0);
      } else if ((final == 'h' || final == 'l') && params == "?1049") {
        for (int r = 0; r < rows; ++r) clear(r, 0);
      }
      i = j + 1;
    } else if (b == 0x1b && i + 1 < out.size() && out[i + 1] == ']') {
      std::size_t j = i + 2;
      while (j < out.size() && out[j] != '\x07' && !(out[j] == 0x1b && j + 1 < out.size())) ++j;
      i = j < out.size() && out[j] == '\x07' ? j + 1 : j + 2;
    } else if (b == 0x1b) {
      i += 2;
    } else if (b == '\r') {
      col = 0;
      ++i;
    } else if (b == '\n') {
      ++row;
      ++i;
    } else if (b < 0x20) {
      ++i;
    } else {
      std::size_t n = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
      if (row >= 0 && row < rows && col >= 0 && col < cols) cells[row][col] = out.substr(i, n);
      ++col;
      i += n;
    }
  }
  std::vector<std::string> text;
  for (const auto& r : cells) {
    std::string line;
    for (const auto& c : r) line += c;
    text.push_back(line);
  }
  return text;
}

class PtyProgram {
 public:
  ~PtyProgram() {
    if (leader_ > 0 && !exited_) {
      kill(program_, SIGKILL);
      kill(leader_, SIGKILL);
      waitpid(leader_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // The program's environment is TERM=xterm-256color and `extraEnv`.
  void Start(int cols, int rows, bool jobControl = false,
             const std::vector<std::string>& extraEnv = {}) {
    cols_ = cols;
    rows_ = rows;
    env_ = {"TERM=xterm-256color"};
    env_.insert(env_.end(), extraEnv.begin(), extraEnv.end());
    for (auto& e : env_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
    path_ = orvik::testing::BuiltProgram("orvik-tui-example");
    ASSERT_EQ(access(path_.c_str(), X_OK), 0)
        << path_ << " is missing: build the orvik-tui-example target";
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    if (!jobControl) {
      leader_ = forkpty(&master_, nullptr, nullptr, &ws);
      ASSERT_GE(leader_, 0);
      if (leader_ == 0) execProgram();
      program_ = leader_;
    } else {
      startUnderLeader(ws);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }

  void Send(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Waits until `needle` appears in the output after what earlier waits
  // matched.
  bool WaitFor(std::string_view needle, std::chrono::milliseconds timeout = 10s) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
      std::size_t at = output_.find(needle, mark_);
      if (at != std::string::npos) {
        mark_ = at + needle.size();
        return true;
      }
      if (Clock::now() >= deadline || !readSome(deadline)) return false;
    }
  }

  // Waits until some row of the screen, as the output so far paints it,
  // holds `needle`. The renderer writes only the cells that changed, so a
  // text that changed in part never appears whole in the output.
  bool WaitForScreen(std::string_view needle, std::chrono::milliseconds timeout = 10s) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
      if (!ScreenRow(needle).empty()) return true;
      if (Clock::now() >= deadline || !readSome(deadline)) return false;
    }
  }

  // The first row of the screen so far that holds `needle`; empty if none.
  std::string ScreenRow(std::string_view needle) const {
    for (const std::string& row : screenRows(output_, cols_, rows_)) {
      if (row.find(needle) != std::string::npos) return row;
    }
    return "";
  }

  // Waits for the program to end and collects the rest of its output.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = 10s) {
    auto deadline = Clock::now() + timeout;
    int status = 0;
    while (waitpid(leader_, &status, WNOHANG) == 0) {
      if (Clock::now() >= deadline) return std::nullopt;
      readSome(std::min(deadline, Clock::now() + 20ms));
    }
    exited_ = true;
    while (Clock::now() < deadline && readSome(deadline)) {
    }
    return status;
  }

  // The process state letter of /proc/<pid>/stat ('T' when stopped).
  char State() const {
    std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t paren = text.rfind(')');
    return paren == std::string::npos || paren + 2 >= text.size() ? '?' : text[paren + 2];
  }

  bool WaitForState(char want, std::chrono::milliseconds timeout = 10s) {
    auto deadline = Clock::now() + timeout;
    while (State() != want) {
      if (Clock::now() >= deadline) return false;
      readSome(std::min(deadline, Clock::now() + 10ms));
    }
    return true;
  }

  // The terminal's settings as the program left them.
  struct termios Settings() const {
    struct termios t {};
    int fd = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (fd >= 0) {
      tcgetattr(fd, &t);
      close(fd);
    }
    return t;
  }

  void Resize(int cols, int rows) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &ws);
  }

  pid_t pid() const { return program_; }
  const std::string& output() const { return output_; }

 private:
  [[noreturn]] void execProgram() {
    struct rlimit none {};
    setrlimit(RLIMIT_CORE, &none);  // the fatal-signal cases must not leave core files
    char* argv[] = {const_cast<char*>(path_.c_str()), nullptr};
    execve(path_.c_str(), argv, envp_.data());
    _exit(127);
  }

  void startUnderLeader(const struct winsize& ws) {
    int slave = -1;
    ASSERT_EQ(openpty(&master_, &slave, nullptr, nullptr, &ws), 0);
    int report[2], go[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(go), 0);
    leader_ = fork();
    ASSERT_GE(leader_, 0);
    if (leader_ == 0) {
      close(master_);
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      pid_t child = fork();
      if (child == 0) {
        setpgid(0, 0);
        char b;
        while (read(go[0], &b, 1) < 0 && errno == EINTR) {
        }
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(slave);
        execProgram();
      }
      setpgid(child, child);
      tcsetpgrp(slave, child);
      [[maybe_unused]] ssize_t n = write(go[1], "g", 1);
      n = write(report[1], &child, sizeof child);
      int status = 0;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    close(slave);
    close(go[0]);
    close(go[1]);
    close(report[1]);
    ASSERT_EQ(read(report[0], &program_, sizeof program_), static_cast<ssize_t>(sizeof program_));
    close(report[0]);
  }

  // Reads what is there, waiting until `deadline` for something; false when
  // nothing came or the program's side is gone.
  bool readSome(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) return false;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  std::string path_;
  std::vector<std::string> env_;
  std::vector<char*> envp_;
  int master_ = -1;
  pid_t leader_ = -1;
  pid_t program_ = -1;
  bool exited_ = false;
  std::string output_;
  int cols_ = 0;
  int rows_ = 0;
  std::size_t mark_ = 0;
};

// After the last time the program took the screen, it gave everything back.
void ExpectRestored(const PtyProgram& p) {
  const std::string& out = p.output();
  std::size_t enter = out.rfind("\x1b[?1049h");
  ASSERT_NE(enter, std::string::npos) << "never entered the alternate screen";
  std::string tail = out.substr(enter);
  for (std::string_view seq :
       {"\x1b[?1049l", "\x1b[?25h", "\x1b[?1002l", "\x1b[?1006l", "\x1b[?2004l", "\x1b[r"}) {
    EXPECT_NE(tail.find(seq), std::string::npos) << ::testing::PrintToString(std::string(seq));
  }
  struct termios t = p.Settings();
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ECHO);
  EXPECT_TRUE(t.c_lflag & ISIG);
  EXPECT_TRUE(t.c_iflag & ICRNL);
}

TEST(PtyTest, KeysArriveWithTheirTextsAndQuitRestores) {
  PtyProgram p;
  ASSERT_NO_FATAL_FAILURE(p.Start(100, 30));
  ASSERT_TRUE(p.WaitFor("\x1b[?2004h"));  // bracketed paste, before anything is drawn
  ASSERT_TRUE(p.WaitFor("\x1b[?1049h"));
  ASSERT_TRUE(p.WaitFor("\x1b[?1002h\x1b[?1006h"));
  ASSERT_TRUE(p.WaitFor("count: 0"));
  ASSERT_TRUE(p.WaitFor("size: 100x30"));
  ASSERT_TRUE(p.WaitFor("colours: ansi256"));

  struct Step {
    std::string send;
    std::string expect;
  };
  const Step steps[] = {
      {"+", "count: 1"},
      {"+", "count: 2"},
      {"-", "count: 1"},
      {"\x1b[A", "last key: up"},
      {"\x1b[1;5C", "last key: ctrl+right"},
      {" ", "last key: space"},
      {"\x1b[Z", "last key: shift+tab"},
      {"\x1b", "last key: esc"},
      {"\x1bx", "last key: alt+x"},
      {"\x1b[6~", "last key: pgdown"},
      {"\xc3\xa9", "last key: \xc3\xa9"},
      {"\x1b[<0;5;3M", "mouse: press left at 4,2"},
      {"\x1b[<64;7;8M", "mouse: press wheel up at 6,7"},
      {"\x1b]11;rgb:1e1e/1e1e/2828\x1b\\", "background: #1e1e28"},
      // Pasted keys are text, not commands: neither "+" nor "q" acts.
      {"\x1b[200~+q\x1b[201~", "paste: 2 bytes"},
      {"w", "work: done"},
  };
  for (const auto& s : steps) {
    p.Send(s.send);
    EXPECT_TRUE(p.WaitForScreen(s.expect)) << "after sending " << ::testing::PrintToString(s.send);
  }
  // The title is styled in 24-bit colour, reduced for a 256-colour terminal.
  EXPECT_NE(p.output().find("\x1b[1;38;5;214m"), std::string::npos);
  EXPECT_EQ(p.output().find("38;2;"), std::string::npos);

  p.Send("q");
  auto status = p.WaitExit();
  ASSERT_TRUE(status.has_value()) << "still running after q";
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_NE(p.output().find("final count: 1"), std::string::npos);
  ExpectRestored(p);
}

TEST(PtyTest, AsksForTheBackgroundColour) {
  PtyProgram p;
  ASSERT_NO_FATAL_FAILURE(p.Start(80, 24));
  EXPECT_TRUE(p.WaitFor("\x1b]11;?\x07"));
  p.Send("\x03");  // ctrl+c arrives as a key, which the example maps to quit
  auto status = p.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  ExpectRestored(p);
}

// The example's clock ticks first after one second, well after the wait for
// the terminal's answer: by then the stand-in from COLORFGBG has arrived, or
// never will.
std::string BackgroundRowAfterFirstTick(PtyProgram& p) {
  EXPECT_TRUE(p.WaitForScreen("(1 ticks)"));
  std::string row = p.ScreenRow("background: ");
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

TEST(PtyTest, ColorFgBgStandsInForATerminalThatNeverAnswers) {
  struct Case {
    std::vector<std::string> env;
    std::string background;
  };
  const Case cases[] = {
      {{}, "background: unknown"},
      {{"COLORFGBG=15;0"}, "background: #000000"},
      {{"COLORFGBG=0;default;15"}, "background: #ffffff"},
      {{"COLORFGBG=default;default"}, "background: unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env.empty() ? "no COLORFGBG" : c.env.front());
    PtyProgram p;
    ASSERT_NO_FATAL_FAILURE(p.Start(80, 24, false, c.env));
    ASSERT_TRUE(p.WaitFor("\x1b]11;?\x07"));
    EXPECT_EQ(BackgroundRowAfterFirstTick(p), c.background);
    p.Send("q");
    ASSERT_TRUE(p.WaitExit().has_value());
  }
}

TEST(PtyTest, RealBackgroundAnswerWinsOverColorFgBg) {
  {
    SCOPED_TRACE("answered at once: the stand-in never comes");
    PtyProgram p;
    ASSERT_NO_FATAL_FAILURE(p.Start(80, 24, false, {"COLORFGBG=15;0"}));
    ASSERT_TRUE(p.WaitFor("\x1b]11;?\x07"));
    p.Send("\x1b]11;rgb:ffff/ffff/ffff\x1b\\");
    EXPECT_EQ(BackgroundRowAfterFirstTick(p), "background: #ffffff");
    p.Send("q");
    ASSERT_TRUE(p.WaitExit().has_value());
  }
  {
    SCOPED_TRACE("answered late: the answer replaces the stand-in");
    PtyProgram p;
    ASSERT_NO_FATAL_FAILURE(p.Start(80, 24, false, {"COLORFGBG=15;0"}));
    ASSERT_TRUE(p.WaitForScreen("background: #000000"));
    p.Send("\x1b]11;rgb:f0f0/f0f0/f0f0\x1b\\");
    EXPECT_TRUE(p.WaitForScreen("background: #f0f0f0"));
    p.Send("q");
    ASSERT_TRUE(p.WaitExit().has_value());
  }
}

TEST(PtyTest, InsideTmuxNotificationsAlsoGoWrappedForPassthrough) {
  const std::string plain = "\x07\x1b]9;count is 1\x1b\\";
  // Every ESC of the string doubled, between "ESC P tmux;" and ST.
  const std::string wrapped = "\x1bPtmux;\x1b\x1b]9;count is 1\x1b\x1b\\\x1b\\";
  struct Case {
    std::vector<std::string> env;
    bool wrapped;
  };
  const Case cases[] = {
      {{"TMUX=/tmp/tmux-1000/default,4242,0"}, true},
      {{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wrapped ? "inside tmux" : "outside tmux");
    PtyProgram p;
    ASSERT_NO_FATAL_FAILURE(p.Start(80, 24, false, c.env));
    ASSERT_TRUE(p.WaitFor("\x1b]11;?\x07"));
    p.Send("+");
    ASSERT_TRUE(p.WaitForScreen("count: 1"));
    p.Send("n");
    ASSERT_TRUE(p.WaitFor(plain));
    if (c.wrapped) {
      EXPECT_TRUE(p.WaitFor(wrapped));
    }
    p.Send("q");
    ASSERT_TRUE(p.WaitExit().has_value());
    EXPECT_EQ(p.output().find("tmux;") != std::string::npos, c.wrapped);
    ExpectRestored(p);
  }
}

TEST(PtyTest, ResizeDeliversTheNewSizeAndRepaints) {
  PtyProgram p;
  ASSERT_NO_FATAL_FAILURE(p.Start(80, 24));
  ASSERT_TRUE(p.WaitFor("size: 80x24"));
  p.Resize(120, 40);
  EXPECT_TRUE(p.WaitFor("\x1b[2J"));
  EXPECT_TRUE(p.WaitFor("count: 0"));  // all lines again, not just the changed one
  EXPECT_TRUE(p.WaitFor("size: 120x40"));
  p.Send("q");
  ASSERT_TRUE(p.WaitExit().has_value());
}

// How many times each mode the session takes was switched on in `out`.
struct ModeCounts {
  int altScreen, mouse, paste, noWrap, hiddenCursor, clears;
};

ModeCounts CountModes(const std::string& out) {
  auto count = [&out](std::string_view seq) {
    int n = 0;
    for (std::size_t at = out.find(seq); at != std::string::npos; at = out.find(seq, at + 1)) ++n;
    return n;
  };
  return {count("\x1b[?1049h"), count("\x1b[?1002h"), count("\x1b[?2004h"),
          count("\x1b[?7l"),    count("\x1b[?25l"),   count("\x1b[2J")};
}

// Full redraws (a new window size each) repaint the screen but leave the
// terminal's modes as they are: they are sent once at start and again only
// when the terminal was handed away and taken back.
TEST(PtyTest, ModesAreSentAtStartAndAfterAResumeOnly) {
  struct Case {
    const char* name;
    bool stopAndContinue;
    int modesSent;
  };
  const Case cases[] = {
      {"resizes only", false, 1},
      {"resizes, then a stop and continue", true, 2},
  };
  const std::pair<int, int> sizes[] = {{120, 40}, {90, 30}, {100, 35}, {80, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyProgram p;
    ASSERT_NO_FATAL_FAILURE(p.Start(80, 24));
    ASSERT_TRUE(p.WaitFor("size: 80x24"));
    for (const auto& [cols, rows] : sizes) {
      p.Resize(cols, rows);
      ASSERT_TRUE(p.WaitFor("size: " + std::to_string(cols) + "x" + std::to_string(rows)));
    }
    if (c.stopAndContinue) {
      kill(p.pid(), SIGSTOP);
      ASSERT_TRUE(p.WaitForState('T'));
      kill(p.pid(), SIGCONT);
      ASSERT_TRUE(p.WaitFor("\x1b[?1049h"));
      ASSERT_TRUE(p.WaitFor("count: 0"));
    }
    const std::string shown = p.output();
    p.Send("q");
    ASSERT_TRUE(p.WaitExit().has_value());

    const ModeCounts n = CountModes(shown);
    // Each new size was drawn in full, on a cleared screen.
    EXPECT_GE(n.clears, 1 + static_cast<int>(std::size(sizes)));
    EXPECT_EQ(n.altScreen, c.modesSent);
    EXPECT_EQ(n.mouse, c.modesSent);
    EXPECT_EQ(n.paste, c.modesSent);
    EXPECT_EQ(n.noWrap, c.modesSent);
    EXPECT_EQ(n.hiddenCursor, c.modesSent);
  }
}

TEST(PtyTest, TerminationSignalsRestoreAndExitWithAnError) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    PtyProgram p;
    ASSERT_NO_FATAL_FAILURE(p.Start(80, 24));
    ASSERT_TRUE(p.WaitFor("count: 0"));
    kill(p.pid(), sig);
    auto status = p.WaitExit();
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_NE(p.output().find("terminated by SIG"), std::string::npos);
    ExpectRestored(p);
  }
}

TEST(PtyTest, FatalSignalsRestoreAndStillKill) {
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS}) {
    SCOPED_TRACE(strsignal(sig));
    PtyProgram p;
    ASSERT_NO_FATAL_FAILURE(p.Start(80, 24));
    ASSERT_TRUE(p.WaitFor("count: 0"));
    kill(p.pid(), sig);
    auto status = p.WaitExit();
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), sig);
    ExpectRestored(p);
  }
}

TEST(PtyTest, CtrlZStopsTheProgramAndContinueRepaints) {
  PtyProgram p;
  ASSERT_NO_FATAL_FAILURE(p.Start(80, 24, /*jobControl=*/true));
  ASSERT_TRUE(p.WaitFor("count: 0"));
  p.Send("+");
  ASSERT_TRUE(p.WaitForScreen("count: 1"));
  p.Send("\x1a");
  ASSERT_TRUE(p.WaitFor("\x1b[?1049l"));  // the terminal is given back first
  ASSERT_TRUE(p.WaitForState('T')) << "not stopped";
  kill(p.pid(), SIGCONT);
  ASSERT_TRUE(p.WaitFor("\x1b[?1049h"));
  EXPECT_TRUE(p.WaitFor("count: 1"));
  EXPECT_TRUE(p.WaitFor("last key: +"));  // ctrl+z itself never reached the model
  p.Send("q");
  auto status = p.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  ExpectRestored(p);
}

TEST(PtyTest, StopAndContinueFromOutsideRepaints) {
  PtyProgram p;
  ASSERT_NO_FATAL_FAILURE(p.Start(80, 24));
  ASSERT_TRUE(p.WaitFor("count: 0"));
  kill(p.pid(), SIGSTOP);
  ASSERT_TRUE(p.WaitForState('T'));
  kill(p.pid(), SIGCONT);
  ASSERT_TRUE(p.WaitFor("\x1b[?1049h"));
  EXPECT_TRUE(p.WaitFor("count: 0"));
  p.Send("q");
  auto status = p.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

}  // namespace
}  // namespace orvik::tui
