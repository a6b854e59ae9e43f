#pragma once
// A real terminal for end-to-end tests: a tmux server on a private socket
// with one detached window of a fixed size running a shell command. Keys
// and mouse reports go in, captured screens come out; every wait polls with
// a time-out. The server, and with it everything the window runs, is killed
// when the session goes.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/screen.h"
#include "fixtures/state_home.h"

namespace orvik::e2e {

using namespace std::chrono_literals;

// Far beyond anything a loaded two-core machine needs (a hang guard, not a
// timing assertion); waits return as soon as the screen is right, so
// passing runs never pay for it.
inline constexpr std::chrono::milliseconds kWaitTimeout = 60s;
inline constexpr std::chrono::milliseconds kPollInterval = 50ms;

class TmuxSession {
 public:
  // Starts the server and its window, `cols` × `rows` cells, running
  // `command` with /bin/sh. Fails the current test (and returns nullptr)
  // when tmux is missing or does not start.
  static std::unique_ptr<TmuxSession> Start(const std::string& command, int cols, int rows);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Keys by tmux name: "j", "Up", "BTab", "Enter", "C-c", "PPage".
  bool Keys(const std::vector<std::string>& keys);
  // Text typed as it stands ("+", "[", "?").
  bool Type(const std::string& text);
  // Text pasted as a terminal pastes it: inside bracketed-paste markers
  // when the program asked for them, bare otherwise.
  bool Paste(const std::string& text);
  // Raw bytes written to the program's input, as `send-keys -H` does.
  bool Bytes(const std::string& bytes);
  // SGR mouse reports at a cell (0-based, as the screen is addressed).
  bool Click(int col, int row);
  bool Wheel(int col, int row, bool up);
  bool Resize(int cols, int rows);
  // Several resizes in one tmux call, applied back to back.
  bool Resizes(const std::vector<std::pair<int, int>>& sizes);
  // Ends the tmux server: every window's terminal closes (hangs up) under
  // the programs it runs.
  bool KillServer();

  // Appends every byte the program writes to its terminal, from now on, to
  // the file at path: what a screen capture cannot show, such as the bell.
  bool PipeOutput(const std::string& path);

  Screen Capture();
  // The screen's text with the SGR sequences of its colours and attributes,
  // one line per row (capture-pane -e).
  std::string CaptureStyled();
  // A tmux format of the pane, e.g. "#{alternate_on}".
  std::string Format(const std::string& format);

  // Polls until the predicate holds on a captured screen.
  ::testing::AssertionResult WaitUntil(const std::string& what,
                                       const std::function<bool(const Screen&)>& pred,
                                       std::chrono::milliseconds timeout = kWaitTimeout);
  ::testing::AssertionResult WaitForText(const std::string& text,
                                         std::chrono::milliseconds timeout = kWaitTimeout);
  ::testing::AssertionResult WaitForTextGone(const std::string& text,
                                             std::chrono::milliseconds timeout = kWaitTimeout);
  // The screen of the last capture (of a wait or of Capture).
  const Screen& last() const { return last_; }

 private:
  TmuxSession() = default;
  struct Output {
    int exitCode = -1;
    std::string out;
    std::string err;
  };
  Output tmux(const std::vector<std::string>& args);

  std::unique_ptr<orvik::testing::TempDir> dir_;
  std::string tmuxPath_;
  std::string socket_;
  std::vector<int> panePids_;
  int calls_ = 0;
  Screen last_{""};
};

// Quotes a text for /bin/sh.
std::string ShellQuote(const std::string& text);

}  // namespace orvik::e2e
