#pragma once
// The controlling terminal: the check that there is one, raw mode, the
// window size, and handing the terminal back in the state it was found.

#include <termios.h>

#include <string_view>

#include "base/result.h"

namespace orvik::tui {

struct TerminalSize {
  int width = 0;
  int height = 0;
};

// Everything a session may have switched on, switched off again: mouse
// reporting, bracketed paste, a frame left half-written (its synchronized
// update and the scroll region of rows it was moving), styling, autowrap,
// the cursor, and the alternate screen. Written on every way out, signals
// included, so it does not depend on which modes were actually on.
inline constexpr std::string_view kRestoreSequence =
    "\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?2004l\x1b[?2026l\x1b[r\x1b[0m\x1b[?7h\x1b[?25h"
    "\x1b[?1049l";

// Taken while the session runs: cursor hidden, autowrap off so that a line
// wider than the window cannot wrap or scroll the screen, and bracketed
// paste, so that pasted text arrives marked as such and never as keys.
inline constexpr std::string_view kEnterSequence = "\x1b[?25l\x1b[?7l\x1b[?2004h";

// A terminal type that cannot show a full-screen display refused with the
// reason: TERM unset (nullptr), empty, or "dumb".
Status CheckTerminalType(const char* term);

// The Linux console ("linux" and its variants such as "linux-16color"):
// its font has box lines and block elements, but no braille and no rounded
// corners. Nothing else is known to lack them.
bool ConsoleFontType(const char* term);

class Terminal {
 public:
  // Refuses unless both descriptors are terminals. Changes nothing yet.
  static Result<Terminal> Open(int inFd, int outFd);

  // Raw input (no echo, no line editing, no signal keys, no flow control,
  // bytes as typed) and the enter sequence. Registers the saved settings
  // for the emergency restore of the signal handlers.
  Status Enter();
  // Writes the restore sequence and puts the saved settings back. Safe to
  // call when not entered.
  void Leave();

  // The window size; 80 × 24 when the terminal does not say.
  TerminalSize Size() const;

  int inFd() const { return inFd_; }
  int outFd() const { return outFd_; }

 private:
  Terminal(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {}

  int inFd_;
  int outFd_;
  bool entered_ = false;
  struct termios saved_ {};
};

}  // namespace orvik::tui
